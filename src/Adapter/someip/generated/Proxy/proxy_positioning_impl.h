#ifndef PLOM_SERVICES_POSITIONING_PROXY_POSITIONING_IMPL_H
#define PLOM_SERVICES_POSITIONING_PROXY_POSITIONING_IMPL_H

#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"
#include "Adapter/someip/generated/interfaces/positioning/proxy.h"

#include <memory>
#include <utility>

namespace plom {
namespace services {
namespace Positioning {

using Proxy = qel::services::positioning::proxy::PositioningProxy;

using PositioningServiceProxy_Pimpl = ServiceProxyAdapter<Proxy, &Proxy::positions, &Proxy::posMapInfo>;

class PositioningServiceProxyImpl {
public:
    using Pimpl = PositioningServiceProxy_Pimpl;

    PositioningServiceProxyImpl();
    ~PositioningServiceProxyImpl();
    PositioningServiceProxyImpl(const PositioningServiceProxyImpl&) = delete;
    PositioningServiceProxyImpl& operator=(const PositioningServiceProxyImpl&) = delete;

    /// Installs the user handlers, then starts the search.
    void Init();
    /// The order the handled fields' samples join; before `Init`.
    void SetReceiveOrder(std::shared_ptr<ac::com::runtime::Receive_order> order) {
        m_pimpl->SetReceiveOrder(std::move(order));
    }
    /// User hook: the positions handler.
    void InitUser();
    /// No more deliveries; waits for running handlers.
    void Stop() { m_pimpl->Stop(); }
    bool IsBound() const { return m_pimpl->IsBound(); }

    PLOM_RECEIVED_HANDLER_SETTER(positions)
    PLOM_RECEIVED_HANDLER_SETTER(posMapInfo)

private:
    std::unique_ptr<Pimpl> m_pimpl;
};

}  // namespace Positioning
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_POSITIONING_PROXY_POSITIONING_IMPL_H
