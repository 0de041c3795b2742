/*
 * Binds the generic resource manager to the six element types that the charging model keeps as
 * collections. Next charging timer, reset to factory data and setting are left out here, although
 * the observer manager lists them. Like the observer manager, the class adds nothing of its own
 * and serves only as a base.
 */
#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_RESOURCE_MANAGER_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_RESOURCE_MANAGER_H

#include "BasicFunctions/model/resource_manager.h"

namespace basic_functions {
namespace charging_management_extended_model {

class ChargingProfileElement;
class ChargingTimerElement;
class PreferredChargingTimeElement;
class SwitchControlElement;
class ValueControlElement;
class ValueIndicationElement;

/// The six collections of the charging model.
class ChargingManagementExtendedResourceManager
    : public model::ResourceManager<ChargingProfileElement, ChargingTimerElement, PreferredChargingTimeElement,
                                    SwitchControlElement, ValueControlElement, ValueIndicationElement> {
protected:
    // Protected and non-virtual, so the manager is destroyed only as part of a derived class and
    // never through a pointer to this type.
    ~ChargingManagementExtendedResourceManager() = default;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_RESOURCE_MANAGER_H
