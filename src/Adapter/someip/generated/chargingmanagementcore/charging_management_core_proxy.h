#ifndef QEL_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_PROXY_H
#define QEL_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_PROXY_H

#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "com/runtime/proxy.h"

namespace qel {
namespace services {
namespace chargingmanagementcore {
namespace proxy {

/// Fields in ASCII order of their names; event index = that position;
/// accessor method indices in the same order, Get before Set.
class ChargingManagementCoreProxy : public ara::com::internal::proxy::Proxy<ChargingManagementCore> {
public:
    template <typename F>
    using Field = ara::com::internal::proxy::Field<F>;

    explicit ChargingManagementCoreProxy(const Handle_type& handle)
        : Proxy(handle, ChargingManagementCore::k_interface_description),
          chargingPlugs(handle, 0, 0),
          chargingProcessInformation(handle, 1, 1),
          immediateActions(handle, 2, 2),
          immediateChargingOptions(handle, 3, 3),
          notificationMarkers(handle, 4, 4),
          notifications(handle, 5, 5),
          oruUpdateApprovals(handle, 6, 6),
          pastErrorInformation(handle, 7, 7, 8),
          resetToFactoryData(handle, 8, 9, 10),
          switchControls(handle, 9, 11, 12),
          valueControls(handle, 10, 13, 14),
          valueIndications(handle, 11, 15),
          views(handle, 12, 16, 17) {}
    ~ChargingManagementCoreProxy() override = default;

    Field<ChargingManagementCore::chargingPlugs> chargingPlugs;
    Field<ChargingManagementCore::chargingProcessInformation> chargingProcessInformation;
    Field<ChargingManagementCore::immediateActions> immediateActions;
    Field<ChargingManagementCore::immediateChargingOptions> immediateChargingOptions;
    Field<ChargingManagementCore::notificationMarkers> notificationMarkers;
    Field<ChargingManagementCore::notifications> notifications;
    Field<ChargingManagementCore::oruUpdateApprovals> oruUpdateApprovals;
    Field<ChargingManagementCore::pastErrorInformation> pastErrorInformation;
    Field<ChargingManagementCore::resetToFactoryData> resetToFactoryData;
    Field<ChargingManagementCore::switchControls> switchControls;
    Field<ChargingManagementCore::valueControls> valueControls;
    Field<ChargingManagementCore::valueIndications> valueIndications;
    Field<ChargingManagementCore::views> views;
};

}  // namespace proxy
}  // namespace chargingmanagementcore
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_PROXY_H
