#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_INDICATION_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_INDICATION_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/value_element.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// The numbering and names of value indications; their own property is a
/// date-time.
struct ValueIndicationKind {
    enum class Property : std::uint64_t {
        currentValue = 1,
        dateTimeValue = 2,
        maxValue = 3,
        minValue = 4,
        resolution = 5,
        restrictionReason = 6,
    };

    using Own = std::string;
    static constexpr Property kOwnProperty = Property::dateTimeValue;
    static constexpr std::uint64_t kPropertyCount = 6;
    static constexpr error_code::Resource kErrorType = error_code::Resource::ValueIndications;
    static constexpr const char* kSpecName = "valueIndications";
    static const model::EnumMap<Property> m_properties_enum_map;
};

/// A displayed number or date-time with limits, step and restriction reason.
/// Owned by the next charging timer; an element of the model's
/// "valueIndications" while its owner is in the model.
class ValueIndicationElement : public ValueElement<ValueIndicationElement, ValueIndicationKind> {
public:
    /// Every property at its default and unset; an empty id gives a new UUID.
    explicit ValueIndicationElement(const std::string& id) : ValueElement(id) {}
    /// As by id, then init(*this); its result is not used.
    ValueIndicationElement(const std::string& id, const std::function<bool(ValueIndicationElement&)>& init);

    const std::string& GetDateTimeValue() const { return m_values.own; }
    /// A date "T" a time of day, optionally with milliseconds and zone;
    /// stored as given.
    bool SetDateTimeValue(const std::string& value);
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_INDICATION_ELEMENT_H
