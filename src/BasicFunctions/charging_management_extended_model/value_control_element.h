#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_CONTROL_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_CONTROL_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/value_element.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// The numbering and names of value controls; their own property is the
/// distance unit.
struct ValueControlKind {
    enum class Property : std::uint64_t {
        currentValue = 1,
        maxValue = 2,
        minValue = 3,
        resolution = 4,
        restrictionReason = 5,
        unitDistance = 6,
    };
    enum class UnitDistance : int { km = 0, miles = 1 };

    using Own = UnitDistance;
    static constexpr Property kOwnProperty = Property::unitDistance;
    static constexpr std::uint64_t kPropertyCount = 6;
    static constexpr error_code::Resource kErrorType = error_code::Resource::ValueControls;
    static constexpr const char* kSpecName = "valueControls";
    static const model::EnumMap<Property> m_properties_enum_map;
};

/// An adjustable number with its limits, step, restriction reason and
/// distance unit. Owned by profiles and timers; an element of the model's
/// "valueControls" while its owner is in the model.
class ValueControlElement : public ValueElement<ValueControlElement, ValueControlKind> {
public:
    using UnitDistance = ValueControlKind::UnitDistance;

    /// Every property at its default and unset; an empty id gives a new UUID.
    explicit ValueControlElement(const std::string& id) : ValueElement(id) {}
    /// As by id, then init(*this); its result is not used.
    ValueControlElement(const std::string& id, const std::function<bool(ValueControlElement&)>& init);

    UnitDistance GetUnitDistance() const { return m_values.own; }
    const std::string& GetUnitDistanceString() const;
    bool SetUnitDistance(UnitDistance unit) { return StoreOwn(unit); }
    bool SetUnitDistance(const std::string& name);

private:
    static const model::EnumMap<UnitDistance> m_unit_distance_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_CONTROL_ELEMENT_H
