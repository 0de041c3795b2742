#ifndef QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_DESCRIPTION_H
#define QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_DESCRIPTION_H

#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/datatypes.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

#include <cstdint>

// Fields in ASCII order: F(name, event, Get) for read-only, W(name, event,
// Get, Set) for writable fields.
#define QEL_CHARGINGMANAGEMENTEXTENDEDSYNC_FIELDS(F, W) \
    F(activeChargingProfiles, 0, 0)                     \
    W(estimatedTimesAndInfos, 1, 1, 2)                  \
    F(nextChargingTimers, 2, 3)                         \
    F(preferredChargingTimes, 3, 4)

namespace qel {
namespace services {
namespace chargingmanagementextendedsync {

struct ChargingManagementExtendedSync {
    static const char* interface_name() {
        return "qel::services::chargingmanagementextendedsync::ChargingManagementExtendedSync";
    }
    static constexpr std::uint32_t k_interface_description = 0x00050004;  // 4 events, 5 methods

    QEL_CHARGINGMANAGEMENTEXTENDEDSYNC_FIELDS(QEL_FIELD_DESCRIPTION, QEL_WRITABLE_FIELD_DESCRIPTION)
};

}  // namespace chargingmanagementextendedsync
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_DESCRIPTION_H
