#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CONTROL_VALUE_RANGE_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CONTROL_VALUE_RANGE_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"

#include <cstdint>

namespace basic_functions {
namespace charging_management_extended_model {

// Ranges of the numbers of value controls and value indications. The bounds
// apply to the number read as unsigned 64-bit, so every negative number is
// refused.
namespace control_value_range {

constexpr std::uint64_t kMaxValue = 3000;
constexpr std::uint64_t kMinResolution = 1;
constexpr std::uint64_t kMaxResolution = 100;

/// currentValue, maxValue, minValue: 0 to 3000.
constexpr bool IsValue(long value) noexcept {
    return static_cast<std::uint64_t>(value) <= kMaxValue;
}

/// resolution (the step): 1 to 100.
constexpr bool IsResolution(long value) noexcept {
    return static_cast<std::uint64_t>(value) >= kMinResolution && static_cast<std::uint64_t>(value) <= kMaxResolution;
}

/// The setter of currentValue, maxValue or minValue of element.
template <typename Property>
bool StoreValue(model::Element& element, long& field, long value, Property property) {
    return IsValue(value) && model::StoreProperty(element, field, value, property);
}

/// The setter of the resolution of element.
template <typename Property>
bool StoreResolution(model::Element& element, long& field, long value, Property property) {
    return IsResolution(value) && model::StoreProperty(element, field, value, property);
}

}  // namespace control_value_range
}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CONTROL_VALUE_RANGE_H
