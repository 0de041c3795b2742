#ifndef PLOM_SERVICES_TIME_PROXY_TIME_IMPL_H
#define PLOM_SERVICES_TIME_PROXY_TIME_IMPL_H

#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"
#include "Adapter/someip/generated/interfaces/time/proxy.h"

#include <memory>
#include <utility>

namespace plom {
namespace services {
namespace Time {

using Proxy = qel::services::time::proxy::TimeProxy;

using TimeServiceProxy_Pimpl = ServiceProxyAdapter<Proxy, &Proxy::timeSettings, &Proxy::times>;

class TimeServiceProxyImpl {
public:
    using Pimpl = TimeServiceProxy_Pimpl;

    TimeServiceProxyImpl();
    ~TimeServiceProxyImpl();
    TimeServiceProxyImpl(const TimeServiceProxyImpl&) = delete;
    TimeServiceProxyImpl& operator=(const TimeServiceProxyImpl&) = delete;

    /// Installs the user handlers, then starts the search.
    void Init();
    /// The order the handled fields' samples join; before `Init`.
    void SetReceiveOrder(std::shared_ptr<ac::com::runtime::Receive_order> order) {
        m_pimpl->SetReceiveOrder(std::move(order));
    }
    /// User hook: the times handler.
    void InitUser();
    /// No more deliveries; waits for running handlers.
    void Stop() { m_pimpl->Stop(); }
    bool IsBound() const { return m_pimpl->IsBound(); }

    PLOM_RECEIVED_HANDLER_SETTER(timeSettings)
    PLOM_RECEIVED_HANDLER_SETTER(times)

    PLOM_FIELD_SET_WRAPPER(timeSettings)
    PLOM_FIELD_SET_WRAPPER(times)

private:
    std::unique_ptr<Pimpl> m_pimpl;
};

}  // namespace Time
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_TIME_PROXY_TIME_IMPL_H
