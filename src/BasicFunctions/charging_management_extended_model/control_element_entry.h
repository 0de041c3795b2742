#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CONTROL_ELEMENT_ENTRY_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CONTROL_ELEMENT_ENTRY_H

// How an owner (profile, timer, next charging timer) brings its control
// elements into the model's collections when it enters the model, and takes
// them out when it leaves. Control elements have no add or remove operation
// of their own in the model.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/model/observer_callback.h"

#include <memory>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// Adds the control element to the model's collection of its type (its
/// `Added` hook runs) and reports it as added. An element whose id the
/// collection already holds, or a missing one, is skipped without report.
template <typename Control>
void EnterControlElement(const std::shared_ptr<Control>& control) {
    if (!control) {
        return;
    }
    ChargingManagementExtendedModel& store = *ChargingManagementExtendedModel::Instance();
    model::Resource<Control>& collection = store.GetResource<Control>();
    if (collection.GetElements().count(control->GetID()) != 0) {
        return;
    }
    collection.Add(control);
    store.NotifyObservers<Control>(model::ObserverCallback::Add, control->GetID());
}

/// Takes the control element's id out of the model's collection of its type
/// (its `Removed` hook runs) and reports it as removed. An id the collection
/// does not hold, or a missing element, is skipped without report.
template <typename Control>
void WithdrawControlElement(const std::shared_ptr<Control>& control) {
    if (!control) {
        return;
    }
    ChargingManagementExtendedModel& store = *ChargingManagementExtendedModel::Instance();
    model::Resource<Control>& collection = store.GetResource<Control>();
    if (collection.GetElements().count(control->GetID()) == 0) {
        return;
    }
    collection.Remove(control);
    store.NotifyObservers<Control>(model::ObserverCallback::Remove, control->GetID());
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CONTROL_ELEMENT_ENTRY_H
