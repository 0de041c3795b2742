#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_ELEMENT_VALUES_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_ELEMENT_VALUES_H

// The parts that the four statistic element classes share beyond the
// element class pattern of model/element_properties.h: their plain values
// live in one `Values` struct listed in `Values::Fields()`, and these
// helpers build on it.

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/time_model/time_checks.h"

#include <cstdint>
#include <limits>
#include <memory>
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

/// Name lookups, copies and the update of a statistic element class X
/// over its `Values`; X names this a friend.
template <typename X>
struct ElementValues {
    using Property = typename X::Property;

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property) {
        return model::NameOrUnknown(X::m_properties_enum_map, property);
    }

    /// The property of that exact name; one past the last for any other text.
    template <typename Text>
    static Property FromString(const Text& name) {
        return model::ValueOr(X::m_properties_enum_map, name, Property{X::kPropertyCount + 1});
    }

    /// A new element with the given id (empty: new UUID) and the values and
    /// flags of from; no observers.
    static std::unique_ptr<X> Copy(const X& from, const std::string& id) {
        std::unique_ptr<X> copy(new X(id, from.m_values));
        model::CopyPropertyMarks(from, *copy);
        return copy;
    }

    /// Copies every property set in other, without a check, and marks it;
    /// then notifies once, also when nothing was copied. Opens no batch of
    /// its own: inside a caller's batch it only leaves the notification
    /// pending. True.
    static bool Update(X& element, const X& other) {
        model::CopySetFields(element, element.m_values, other, other.m_values);
        element.NotifyObservers();
        return true;
    }
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_ELEMENT_VALUES_H
