/*
 * Binds the generic observer manager of the model library to the nine element types of the
 * extended charging model, so that one class carries the observer support for all of them. The
 * element classes are only forward-declared here. The class adds no members of its own and is
 * meant to serve as a base, as its protected destructor shows.
 */
#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_OBSERVER_MANAGER_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_OBSERVER_MANAGER_H

#include "BasicFunctions/model/observer_manager.h"

namespace basic_functions {
namespace charging_management_extended_model {

class ChargingProfileElement;
class ChargingTimerElement;
class NextChargingTimerElement;
class PreferredChargingTimeElement;
class ResetToFactoryDataElement;
class SettingElement;
class SwitchControlElement;
class ValueControlElement;
class ValueIndicationElement;

/// The model-wide observers of the nine element types of the charging model
/// and its one generic change callback.
class ChargingManagementExtendedObserverManager
    : public model::ObserverManager<ChargingProfileElement, ChargingTimerElement, NextChargingTimerElement,
                                    PreferredChargingTimeElement, ResetToFactoryDataElement, SettingElement,
                                    SwitchControlElement, ValueControlElement, ValueIndicationElement> {
protected:
    // Protected and non-virtual: outside derived classes no standalone object of this type can be
    // destroyed, and an object cannot be deleted through a pointer to this class.
    ~ChargingManagementExtendedObserverManager() = default;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_OBSERVER_MANAGER_H
