/*
 * Wraps a ServiceProxyAdapter over twelve fields of the charging-management-core proxy and holds
 * it through a pointer, so the class exposes only search, stop, binding state and per-field
 * setters. SetReceiveOrder and every SetRecived…Handler call belong before Init, because the
 * adapter's handlers read receivers without a lock. Init then runs InitUser and starts the search.
 * Stop must not be called from one of this adapter's receive handlers, and destruction stops the
 * same way. Set…Vector wrappers exist for only four fields, and each sends nothing while no proxy
 * is bound.
 */
#ifndef PLOM_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_IMPL_H
#define PLOM_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_IMPL_H

#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"
#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core_proxy.h"

#include <memory>
#include <utility>

namespace plom {
namespace services {
namespace ChargingManagementCore {

using Proxy = qel::services::chargingmanagementcore::proxy::ChargingManagementCoreProxy;

/// Twelve of the thirteen fields; resetToFactoryData is neither handled nor subscribed.
using ChargingManagementCoreServiceProxy_Pimpl =
    ServiceProxyAdapter<Proxy, &Proxy::immediateChargingOptions, &Proxy::chargingProcessInformation,
                        &Proxy::chargingPlugs, &Proxy::immediateActions, &Proxy::notificationMarkers,
                        &Proxy::notifications, &Proxy::pastErrorInformation, &Proxy::views, &Proxy::oruUpdateApprovals,
                        &Proxy::switchControls, &Proxy::valueControls, &Proxy::valueIndications>;

class ChargingManagementCoreServiceProxyImpl {
public:
    using Pimpl = ChargingManagementCoreServiceProxy_Pimpl;

    ChargingManagementCoreServiceProxyImpl();
    ~ChargingManagementCoreServiceProxyImpl();
    ChargingManagementCoreServiceProxyImpl(const ChargingManagementCoreServiceProxyImpl&) = delete;
    ChargingManagementCoreServiceProxyImpl& operator=(const ChargingManagementCoreServiceProxyImpl&) = delete;

    /// Installs the user handlers, then starts the search.
    void Init();
    /// The order the handled fields' samples join; before `Init`.
    void SetReceiveOrder(std::shared_ptr<ac::com::runtime::Receive_order> order) {
        m_pimpl->SetReceiveOrder(std::move(order));
    }
    /// User hook: the plug-state handler.
    void InitUser();
    /// No more deliveries; waits for running handlers.
    void Stop() { m_pimpl->Stop(); }
    bool IsBound() const { return m_pimpl->IsBound(); }

    // Each handler gets only the first cached sample's value, and only when that value holds at
    // least one entry, so an empty notification never reaches it.
    PLOM_RECEIVED_HANDLER_SETTER(immediateChargingOptions)
    PLOM_RECEIVED_HANDLER_SETTER(chargingProcessInformation)
    PLOM_RECEIVED_HANDLER_SETTER(chargingPlugs)
    PLOM_RECEIVED_HANDLER_SETTER(immediateActions)
    PLOM_RECEIVED_HANDLER_SETTER(notificationMarkers)
    PLOM_RECEIVED_HANDLER_SETTER(notifications)
    PLOM_RECEIVED_HANDLER_SETTER(pastErrorInformation)
    PLOM_RECEIVED_HANDLER_SETTER(views)
    PLOM_RECEIVED_HANDLER_SETTER(oruUpdateApprovals)
    PLOM_RECEIVED_HANDLER_SETTER(switchControls)
    PLOM_RECEIVED_HANDLER_SETTER(valueControls)
    PLOM_RECEIVED_HANDLER_SETTER(valueIndications)

    PLOM_FIELD_SET_WRAPPER(pastErrorInformation)
    PLOM_FIELD_SET_WRAPPER(views)
    PLOM_FIELD_SET_WRAPPER(switchControls)
    PLOM_FIELD_SET_WRAPPER(valueControls)

private:
    // The adapter's find handler holds its address and its receive handlers point into its
    // receivers, so it must stay in one place for as long as the search runs.
    std::unique_ptr<Pimpl> m_pimpl;
};

}  // namespace ChargingManagementCore
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_IMPL_H
