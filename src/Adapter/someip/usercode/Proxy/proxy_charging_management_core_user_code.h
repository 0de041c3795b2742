#ifndef PLOM_SERVICES_CHARGINGMANAGEMENTCORE_USER_CODE_H
#define PLOM_SERVICES_CHARGINGMANAGEMENTCORE_USER_CODE_H

#include "Adapter/someip/generated/chargingmanagementcore/datatypes.h"

#include <functional>
#include <vector>

namespace basic_functions {
namespace ecs {
class ECS;
}  // namespace ecs
}  // namespace basic_functions

namespace plom {
namespace services {
namespace ChargingManagementCore {

using ChargingPlugs = std::vector<qel::services::chargingmanagementcore::datatypes::DT_chargingPlugs_struct>;

/// Gives the plug-state jobs the session recorder of the moment; a job
/// that gets none does nothing. Called on the queue's worker.
using RecorderSource = std::function<basic_functions::ecs::ECS*()>;
void SetRecorderSource(RecorderSource source);

/// True when the first entry's plugConnectionState is present and 1.
bool IsPlugConnected(const ChargingPlugs& value);

/// The chargingPlugs user handler: posts the plug flag to the shared queue
/// through the process's `SampleHold`, which keeps the changes that a
/// rebuild of the charging model refuses or drops, in their order, until the
/// queue runs again.
void OnChargingPlugs(const ChargingPlugs& value);

}  // namespace ChargingManagementCore
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_CHARGINGMANAGEMENTCORE_USER_CODE_H
