#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_OBSERVER_MANAGER_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_OBSERVER_MANAGER_H

#include "BasicFunctions/model/observer_manager.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

class ChargingHistorieElement;
class PowerCurveElement;
class PowerPlanElement;
class ResetToFactoryDataElement;

/// The model-wide observers of the four statistic element types and the
/// statistic's generic change callback.
class SmartChargingStatisticObserverManager
    : public model::ObserverManager<ChargingHistorieElement, PowerCurveElement, PowerPlanElement,
                                    ResetToFactoryDataElement> {
protected:
    ~SmartChargingStatisticObserverManager() = default;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_OBSERVER_MANAGER_H
