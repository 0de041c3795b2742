#ifndef ADAPTER_SOMEIP_SKELETON_ADAPTER_H
#define ADAPTER_SOMEIP_SKELETON_ADAPTER_H

#include "Adapter/someip/generated/Skeleton/skeleton_charging_management_extended_sync_impl.h"

#include <chrono>

namespace adapter {
namespace someip {
namespace skeleton_adapter {

/// Delay of the re-publications after a change.
constexpr std::chrono::milliseconds kRepublishDelay{400};

/// Publishes the sync model's active profile and next timer through
/// `skeleton` on each change, and hands the estimated times the peer writes
/// to the sync model (through the process's `SampleHold`, which keeps the
/// latest one a rebuild of the charging model refuses or drops). Publishes
/// nothing by itself.
void Init(plom::services::ChargingManagementExtendedSync::ChargingManagementExtendedSyncServiceSkeletonImpl* skeleton);

/// From here on nothing is published: pending re-publications end at once
/// (a publication under way finishes first). Call before the skeleton goes.
void Stop();

}  // namespace skeleton_adapter
}  // namespace someip
}  // namespace adapter

#endif  // ADAPTER_SOMEIP_SKELETON_ADAPTER_H
