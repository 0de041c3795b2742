#ifndef PLOM_SERVICES_UNITMASTER_PROXY_UNIT_MASTER_IMPL_H
#define PLOM_SERVICES_UNITMASTER_PROXY_UNIT_MASTER_IMPL_H

#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"
#include "Adapter/someip/generated/interfaces/unitmaster/proxy.h"

#include <memory>

namespace plom {
namespace services {
namespace UnitMaster {

using Proxy = qel::services::unitmaster::proxy::UnitMasterProxy;

using UnitMasterServiceProxy_Pimpl = ServiceProxyAdapter<Proxy, &Proxy::units>;

class UnitMasterServiceProxyImpl {
public:
    using Pimpl = UnitMasterServiceProxy_Pimpl;

    UnitMasterServiceProxyImpl();
    ~UnitMasterServiceProxyImpl();
    UnitMasterServiceProxyImpl(const UnitMasterServiceProxyImpl&) = delete;
    UnitMasterServiceProxyImpl& operator=(const UnitMasterServiceProxyImpl&) = delete;

    /// Starts the search.
    void Init();
    /// User hook: none; notifications are received and dropped.
    void InitUser() {}
    /// No more deliveries; waits for running handlers.
    void Stop() { m_pimpl->Stop(); }
    bool IsBound() const { return m_pimpl->IsBound(); }

    PLOM_RECEIVED_HANDLER_SETTER(units)

    PLOM_FIELD_SET_WRAPPER(units)

private:
    std::unique_ptr<Pimpl> m_pimpl;
};

}  // namespace UnitMaster
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_UNITMASTER_PROXY_UNIT_MASTER_IMPL_H
