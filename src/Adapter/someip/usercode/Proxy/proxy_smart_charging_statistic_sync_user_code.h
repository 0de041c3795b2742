#ifndef PLOM_SERVICES_SMARTCHARGINGSTATISTICSYNC_USER_CODE_H
#define PLOM_SERVICES_SMARTCHARGINGSTATISTICSYNC_USER_CODE_H

#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/datatypes.h"

#include <functional>
#include <vector>

namespace basic_functions {
namespace ecs {
class ECS;
}  // namespace ecs
namespace smart_charging_statistic_model {
class ChargingHistorieElement;
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

namespace plom {
namespace services {
namespace SmartChargingStatisticSync {

using CoreInformation = qel::services::smartchargingstatisticsync::datatypes::DT_chargingCoreInformations_struct;
using ExtendedInformation =
    qel::services::smartchargingstatisticsync::datatypes::DT_chargingExtendedInformations_struct;
using basic_functions::smart_charging_statistic_model::ChargingHistorieElement;

/// Gives the statistic-feed jobs the session recorder of the moment; a job
/// that gets none does nothing. Called on the queue's worker.
using RecorderSource = std::function<basic_functions::ecs::ECS*()>;
void SetRecorderSource(RecorderSource source);

/// Charging type, battery energy and comfort energy into the running
/// session's entry, each when present; a value the entry refuses leaves
/// the property as it was.
void FillCoreInformation(const CoreInformation& information, ChargingHistorieElement& entry);

/// endSoc follows the state of charge; startSoc takes it while unset. A
/// state of charge the entry refuses changes neither.
void FillStateOfCharge(const ExtendedInformation& information, ChargingHistorieElement& entry);

/// The user handlers: each posts the first entry to the shared queue, where
/// it fills the session recorder's running entry; through the process's
/// `SampleHold`.
void OnChargingCoreInformations(const std::vector<CoreInformation>& value);
void OnChargingExtendedInformations(const std::vector<ExtendedInformation>& value);

}  // namespace SmartChargingStatisticSync
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_SMARTCHARGINGSTATISTICSYNC_USER_CODE_H
