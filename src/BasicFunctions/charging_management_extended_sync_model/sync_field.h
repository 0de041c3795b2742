#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_SYNC_FIELD_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_SYNC_FIELD_H

#include "BasicFunctions/model/element.h"

#include <utility>

namespace basic_functions {
namespace charging_management_extended_sync_model {

/// The one setter of every field of the sync elements: stores the value and
/// notifies, also when it did not change; true.
template <typename Value>
bool StoreField(model::Element& element, Value& field, Value value) {
    field = std::move(value);
    element.NotifyObservers();
    return true;
}

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_SYNC_FIELD_H
