#ifndef QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_SKELETON_H
#define QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_SKELETON_H

#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

namespace qel {
namespace services {
namespace chargingmanagementextendedsync {
namespace skeleton {

/// Offered on "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance"
/// with processing mode 1; every field needs a first Update and
/// estimatedTimesAndInfos its Set handler before the offer.
QEL_SERVICE_SKELETON(ChargingManagementExtendedSyncSkeleton, ChargingManagementExtendedSync,
                     QEL_CHARGINGMANAGEMENTEXTENDEDSYNC_FIELDS)

}  // namespace skeleton
}  // namespace chargingmanagementextendedsync
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_SKELETON_H
