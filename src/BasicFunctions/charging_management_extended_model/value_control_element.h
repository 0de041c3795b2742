#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_CONTROL_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_CONTROL_ELEMENT_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// An adjustable number with its limits, step, restriction reason and
/// distance unit. Owned by profiles and timers; an element of the model's
/// "valueControls" while its owner is in the model.
///
/// The element does not relate the numbers to each other: minValue may
/// exceed maxValue and currentValue may lie outside them.
class ValueControlElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        currentValue = 1,
        maxValue = 2,
        minValue = 3,
        resolution = 4,
        restrictionReason = 5,
        unitDistance = 6,
    };
    enum class RestrictionReason : int { defect = 0, initializing = 1, calculating = 2 };
    enum class UnitDistance : int { km = 0, miles = 1 };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 7 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::ValueControls; }

    /// Every property at its default and unset; an empty id gives a new UUID.
    explicit ValueControlElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    ValueControlElement(const std::string& id, const std::function<bool(ValueControlElement&)>& init);
    /// Same id, values and property-set flags; no observers.
    ValueControlElement(const ValueControlElement& other);
    ValueControlElement& operator=(const ValueControlElement&) = delete;
    ~ValueControlElement() override;

    const std::string& GetSpecName() const override;

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<ValueControlElement> DeepCopy(const std::string& id) const;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// Back to the default, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies every property set in other, without any range check, and notifies once.
    bool Update(const ValueControlElement& other);
    /// Flags and values; ids are not compared.
    bool operator==(const ValueControlElement& other) const;
    bool operator!=(const ValueControlElement& other) const { return !(*this == other); }

    long GetCurrentValue() const { return m_values.currentValue; }
    long GetMaxValue() const { return m_values.maxValue; }
    long GetMinValue() const { return m_values.minValue; }
    long GetResolution() const { return m_values.resolution; }
    /// 0 to 3000.
    bool SetCurrentValue(long value);
    bool SetMaxValue(long value);
    bool SetMinValue(long value);
    /// 1 to 100.
    bool SetResolution(long value);

    RestrictionReason GetRestrictionReason() const { return m_values.restrictionReason; }
    const std::string& GetRestrictionReasonString() const;
    bool SetRestrictionReason(RestrictionReason reason);
    bool SetRestrictionReason(const std::string& name);

    UnitDistance GetUnitDistance() const { return m_values.unitDistance; }
    const std::string& GetUnitDistanceString() const;
    bool SetUnitDistance(UnitDistance unit);
    bool SetUnitDistance(const std::string& name);

private:
    struct Values {
        long currentValue = 0;
        long maxValue = 0;
        long minValue = 0;
        long resolution = 0;
        RestrictionReason restrictionReason = RestrictionReason::defect;
        UnitDistance unitDistance = UnitDistance::km;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::currentValue, &Values::currentValue),
                                   model::Field(Property::maxValue, &Values::maxValue),
                                   model::Field(Property::minValue, &Values::minValue),
                                   model::Field(Property::resolution, &Values::resolution),
                                   model::Field(Property::restrictionReason, &Values::restrictionReason),
                                   model::Field(Property::unitDistance, &Values::unitDistance));
        }
    };

    ValueControlElement(const std::string& id, const ValueControlElement& values);

    Values m_values;

    static const model::EnumMap<RestrictionReason> m_restriction_reason_map;
    static const model::EnumMap<UnitDistance> m_unit_distance_map;
    static constexpr std::uint64_t kPropertyCount = 6;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_CONTROL_ELEMENT_H
