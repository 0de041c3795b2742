#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_RESOURCE_MANAGER_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_RESOURCE_MANAGER_H

#include "BasicFunctions/model/resource_manager.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

class ChargingHistorieElement;
class PowerCurveElement;
class PowerPlanElement;

/// The three collections of the statistic: histories, power curves, power plans.
class SmartChargingStatisticResourceManager
    : public model::ResourceManager<ChargingHistorieElement, PowerCurveElement, PowerPlanElement> {
protected:
    ~SmartChargingStatisticResourceManager() = default;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_RESOURCE_MANAGER_H
