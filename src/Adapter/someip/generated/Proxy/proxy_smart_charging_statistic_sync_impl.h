#ifndef PLOM_SERVICES_SMARTCHARGINGSTATISTICSYNC_PROXY_SMART_CHARGING_STATISTIC_SYNC_IMPL_H
#define PLOM_SERVICES_SMARTCHARGINGSTATISTICSYNC_PROXY_SMART_CHARGING_STATISTIC_SYNC_IMPL_H

#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/proxy.h"

#include <memory>
#include <utility>

namespace plom {
namespace services {
namespace SmartChargingStatisticSync {

using Proxy = qel::services::smartchargingstatisticsync::proxy::SmartChargingStatisticSyncProxy;

using SmartChargingStatisticSyncServiceProxy_Pimpl =
    ServiceProxyAdapter<Proxy, &Proxy::chargingCoreInformations, &Proxy::chargingExtendedInformations>;

class SmartChargingStatisticSyncServiceProxyImpl {
public:
    using Pimpl = SmartChargingStatisticSyncServiceProxy_Pimpl;

    SmartChargingStatisticSyncServiceProxyImpl();
    ~SmartChargingStatisticSyncServiceProxyImpl();
    SmartChargingStatisticSyncServiceProxyImpl(const SmartChargingStatisticSyncServiceProxyImpl&) = delete;
    SmartChargingStatisticSyncServiceProxyImpl& operator=(const SmartChargingStatisticSyncServiceProxyImpl&) = delete;

    /// Installs the user handlers, then starts the search.
    void Init();
    /// The order the handled fields' samples join; before `Init`.
    void SetReceiveOrder(std::shared_ptr<ac::com::runtime::Receive_order> order) {
        m_pimpl->SetReceiveOrder(std::move(order));
    }
    /// User hook: the statistic feed's two handlers.
    void InitUser();
    /// No more deliveries; waits for running handlers.
    void Stop() { m_pimpl->Stop(); }
    bool IsBound() const { return m_pimpl->IsBound(); }

    PLOM_RECEIVED_HANDLER_SETTER(chargingCoreInformations)
    PLOM_RECEIVED_HANDLER_SETTER(chargingExtendedInformations)

    PLOM_FIELD_SET_WRAPPER(chargingCoreInformations)
    PLOM_FIELD_SET_WRAPPER(chargingExtendedInformations)

private:
    std::unique_ptr<Pimpl> m_pimpl;
};

}  // namespace SmartChargingStatisticSync
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_SMARTCHARGINGSTATISTICSYNC_PROXY_SMART_CHARGING_STATISTIC_SYNC_IMPL_H
