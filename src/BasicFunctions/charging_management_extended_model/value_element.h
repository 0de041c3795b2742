#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/control_value_range.h"
#include "BasicFunctions/charging_management_extended_model/restriction_reason.h"
#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/element_values.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace basic_functions {
namespace charging_management_extended_model {

/// A number with its limits, step and restriction reason, and one property
/// of the kind's own: what value controls and value indications share.
/// Derived is the element class; Kind gives its numbering and names:
///
///     struct Kind {
///         enum class Property : std::uint64_t { ... };  // currentValue ... restrictionReason, own
///         using Own = ...;                              // the own property's value, default Own{}
///         static constexpr Property kOwnProperty = ...;
///         static constexpr std::uint64_t kPropertyCount = ...;
///         static constexpr error_code::Resource kErrorType = ...;
///         static constexpr const char* kSpecName = ...;
///         static const model::EnumMap<Property> m_properties_enum_map;
///     };
///
/// Derived adds its constructors and the getters and setters of the own
/// property. The element does not relate the numbers to each other:
/// minValue may exceed maxValue and currentValue may lie outside them.
template <typename Derived, typename Kind>
class ValueElement : public model::Element {
public:
    using Property = typename Kind::Property;
    using RestrictionReason = ControlRestrictionReason;

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property) { return model::ElementValues<Kind>::ToString(property); }
    /// The property of that exact name; one past the last for any other text.
    static Property FromString(const std::string& name) { return model::ElementValues<Kind>::FromString(name); }
    static Property FromString(const char* name) { return model::ElementValues<Kind>::FromString(name); }
    static error_code::Resource ErrorType() { return Kind::kErrorType; }

    ValueElement& operator=(const ValueElement&) = delete;
    ~ValueElement() override = default;

    const std::string& GetSpecName() const override {
        static const std::string name = Kind::kSpecName;
        return name;
    }

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<Derived> DeepCopy(const std::string& id) const {
        auto copy = std::make_unique<Derived>(id);
        copy->m_values = m_values;
        model::CopyPropertyMarks(*this, *copy);
        return copy;
    }

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(model::PropertyBit(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(model::PropertyBit(property)); }
    /// Back to the default, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property) { model::ResetField(*this, m_values, property); }

    /// Copies every property set in other, without any check, and notifies once.
    bool Update(const Derived& other) { return model::UpdateSetFields(*this, m_values, other, other.m_values); }
    /// Flags and values; ids are not compared.
    bool operator==(const Derived& other) const {
        return model::SamePropertyMarks(*this, other) && model::SameFields(m_values, other.m_values);
    }
    bool operator!=(const Derived& other) const { return !(*this == other); }

    long GetCurrentValue() const { return m_values.currentValue; }
    long GetMaxValue() const { return m_values.maxValue; }
    long GetMinValue() const { return m_values.minValue; }
    long GetResolution() const { return m_values.resolution; }
    /// 0 to 3000.
    bool SetCurrentValue(long value) {
        return control_value_range::StoreValue(*this, m_values.currentValue, value, Property::currentValue);
    }
    bool SetMaxValue(long value) {
        return control_value_range::StoreValue(*this, m_values.maxValue, value, Property::maxValue);
    }
    bool SetMinValue(long value) {
        return control_value_range::StoreValue(*this, m_values.minValue, value, Property::minValue);
    }
    /// 1 to 100.
    bool SetResolution(long value) {
        return control_value_range::StoreResolution(*this, m_values.resolution, value, Property::resolution);
    }

    RestrictionReason GetRestrictionReason() const { return m_values.restrictionReason; }
    const std::string& GetRestrictionReasonString() const {
        return model::NameOrUnknown(kControlRestrictionReasonNames, m_values.restrictionReason);
    }
    bool SetRestrictionReason(RestrictionReason reason) {
        return model::StoreProperty(*this, m_values.restrictionReason, reason, Property::restrictionReason);
    }
    bool SetRestrictionReason(const std::string& name) {
        return kControlRestrictionReasonNames.Contains(name) &&
               SetRestrictionReason(kControlRestrictionReasonNames.GetValue(name));
    }

protected:
    using Own = typename Kind::Own;

    struct Values {
        long currentValue = 0;
        long maxValue = 0;
        long minValue = 0;
        long resolution = 0;
        RestrictionReason restrictionReason = RestrictionReason::defect;
        Own own{};

        static auto Fields() {
            return std::make_tuple(model::Field(Property::currentValue, &Values::currentValue),
                                   model::Field(Property::maxValue, &Values::maxValue),
                                   model::Field(Property::minValue, &Values::minValue),
                                   model::Field(Property::resolution, &Values::resolution),
                                   model::Field(Property::restrictionReason, &Values::restrictionReason),
                                   model::Field(Kind::kOwnProperty, &Values::own));
        }
    };

    /// Every property at its default and unset; an empty id gives a new UUID.
    explicit ValueElement(const std::string& id) : Element(id), m_values() {}
    /// Same id, values and property-set flags; no observers.
    ValueElement(const ValueElement& other) : Element(other.GetID()), m_values(other.m_values) {
        model::CopyPropertyMarks(other, *this);
    }

    /// The setter of the own property.
    bool StoreOwn(Own value) { return model::StoreProperty(*this, m_values.own, std::move(value), Kind::kOwnProperty); }

    Values m_values;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALUE_ELEMENT_H
