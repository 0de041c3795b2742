#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_ELEMENT_VALUES_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_ELEMENT_VALUES_H

// The checks that the four statistic element classes share beyond the
// element class pattern of model/element_properties.h and
// model/element_values.h.

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/element_values.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/time_model/time_checks.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace basic_functions {
namespace smart_charging_statistic_model {

/// Inclusive range check; NaN is refused.
template <typename T>
constexpr bool InRange(T value, T min, T max) noexcept {
    return min <= value && value <= max;
}

/// Every item inclusive in range.
template <typename T>
bool AllInRange(const std::vector<T>& values, T min, T max) noexcept {
    for (const T& value : values) {
        if (!InRange(value, min, max)) {
            return false;
        }
    }
    return true;
}

/// A date-time text as `CheckDateTime` accepts it; an over-long text is
/// refused before the pattern runs over it.
inline bool IsDateTimeText(const std::string& text) {
    return model::FitsRecord(text) && model::CheckDateTime(text);
}

/// Enumeration values are stored as one byte: a value outside 0-255 would
/// come back as another value.
template <typename E>
constexpr bool FitsEnumByte(E value) noexcept {
    return InRange(static_cast<long long>(value), 0LL,
                   static_cast<long long>(std::numeric_limits<unsigned char>::max()));
}

/// Name lookups, copies and the update of the statistic element classes;
/// their `Update` opens no batch of its own (`ElementValues::Update`).
using model::ElementValues;

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_ELEMENT_VALUES_H
