#ifndef QEL_SERVICES_CHARGINGMANAGEMENTCORE_CHARGING_MANAGEMENT_CORE_H
#define QEL_SERVICES_CHARGINGMANAGEMENTCORE_CHARGING_MANAGEMENT_CORE_H

#include "Adapter/someip/generated/chargingmanagementcore/datatypes.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

#include <cstdint>

// Fields in ASCII order: F(name, event, Get) for read-only, W(name, event,
// Get, Set) for writable fields.
#define QEL_CHARGINGMANAGEMENTCORE_FIELDS(F, W) \
    F(chargingPlugs, 0, 0)                      \
    F(chargingProcessInformation, 1, 1)         \
    F(immediateActions, 2, 2)                   \
    F(immediateChargingOptions, 3, 3)           \
    F(notificationMarkers, 4, 4)                \
    F(notifications, 5, 5)                      \
    F(oruUpdateApprovals, 6, 6)                 \
    W(pastErrorInformation, 7, 7, 8)            \
    W(resetToFactoryData, 8, 9, 10)             \
    W(switchControls, 9, 11, 12)                \
    W(valueControls, 10, 13, 14)                \
    F(valueIndications, 11, 15)                 \
    W(views, 12, 16, 17)

namespace qel {
namespace services {
namespace chargingmanagementcore {

/// The service description: one nested type per field with its Notify, Get
/// and (writable fields) Set. No application errors are defined.
struct ChargingManagementCore {
    static const char* interface_name() { return "qel::services::chargingmanagementcore::ChargingManagementCore"; }
    static constexpr std::uint32_t k_interface_description = 0x0012000D;  // 13 events, 18 methods

    QEL_CHARGINGMANAGEMENTCORE_FIELDS(QEL_FIELD_DESCRIPTION, QEL_WRITABLE_FIELD_DESCRIPTION)
};

}  // namespace chargingmanagementcore
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTCORE_CHARGING_MANAGEMENT_CORE_H
