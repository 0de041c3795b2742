#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_TIME_OF_DAY_PROPERTY_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_TIME_OF_DAY_PROPERTY_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/time_model/time_checks.h"

#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// The setter of a stored time of day (timer departure, preferred-time start
/// and end). The text is checked as given, then stored as its hh:mm:ss with
/// the vehicle's current zone offset, or "Z" while none is known: the text's
/// own milliseconds and zone are dropped, not converted.
template <typename Property>
bool StoreTimeOfDay(model::Element& element, std::string& field, const std::string& time, Property property) {
    if (!model::CheckTime(time)) {
        return false;
    }
    return model::StoreProperty(element, field, model::PatchZTime(time), property);
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_TIME_OF_DAY_PROPERTY_H
