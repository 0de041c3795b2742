#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_INDICATION_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_INDICATION_ELEMENT_H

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

/// A displayed number or date-time with limits, step and restriction reason.
/// Owned by the next charging timer; an element of the model's
/// "valueIndications" while its owner is in the model.
class ValueIndicationElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        currentValue = 1,
        dateTimeValue = 2,
        maxValue = 3,
        minValue = 4,
        resolution = 5,
        restrictionReason = 6,
    };
    enum class RestrictionReason : int { defect = 0, initializing = 1, calculating = 2 };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 7 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::ValueIndications; }

    /// Every property at its default and unset; an empty id gives a new UUID.
    explicit ValueIndicationElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    ValueIndicationElement(const std::string& id, const std::function<bool(ValueIndicationElement&)>& init);
    /// Same id, values and property-set flags; no observers.
    ValueIndicationElement(const ValueIndicationElement& other);
    ValueIndicationElement& operator=(const ValueIndicationElement&) = delete;
    ~ValueIndicationElement() override;

    const std::string& GetSpecName() const override;

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<ValueIndicationElement> DeepCopy(const std::string& id) const;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// Back to the default, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies every property set in other, without any check, and notifies once.
    bool Update(const ValueIndicationElement& other);
    /// Flags and values; ids are not compared.
    bool operator==(const ValueIndicationElement& other) const;
    bool operator!=(const ValueIndicationElement& other) const { return !(*this == other); }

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

    const std::string& GetDateTimeValue() const { return m_values.dateTimeValue; }
    /// A date "T" a time of day, optionally with milliseconds and zone;
    /// stored as given.
    bool SetDateTimeValue(const std::string& value);

    RestrictionReason GetRestrictionReason() const { return m_values.restrictionReason; }
    const std::string& GetRestrictionReasonString() const;
    bool SetRestrictionReason(RestrictionReason reason);
    bool SetRestrictionReason(const std::string& name);

private:
    ValueIndicationElement(const std::string& id, const ValueIndicationElement& values);

    struct Values {
        long currentValue = 0;
        std::string dateTimeValue{};
        long maxValue = 0;
        long minValue = 0;
        long resolution = 0;
        RestrictionReason restrictionReason = RestrictionReason::defect;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::currentValue, &Values::currentValue),
                                   model::Field(Property::dateTimeValue, &Values::dateTimeValue),
                                   model::Field(Property::maxValue, &Values::maxValue),
                                   model::Field(Property::minValue, &Values::minValue),
                                   model::Field(Property::resolution, &Values::resolution),
                                   model::Field(Property::restrictionReason, &Values::restrictionReason));
        }
    };

    Values m_values;

    static const model::EnumMap<RestrictionReason> m_restriction_reason_map;
    static constexpr std::uint64_t kPropertyCount = 6;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_INDICATION_ELEMENT_H
