#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"

#include "BasicFunctions/charging_management_extended_model/control_value_range.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/time_model/time_checks.h"

namespace basic_functions {
namespace charging_management_extended_model {

// Built at program start in this order.
const model::EnumMap<ValueIndicationElement::RestrictionReason> ValueIndicationElement::m_restriction_reason_map{
    {RestrictionReason::defect, "defect"},
    {RestrictionReason::initializing, "initializing"},
    {RestrictionReason::calculating, "calculating"},
};
const model::EnumMap<ValueIndicationElement::Property> ValueIndicationElement::m_properties_enum_map{
    {Property::currentValue, "currentValue"}, {Property::dateTimeValue, "dateTimeValue"},
    {Property::maxValue, "maxValue"},         {Property::minValue, "minValue"},
    {Property::resolution, "resolution"},     {Property::restrictionReason, "restrictionReason"},
};

const std::string& ValueIndicationElement::ToString(Property property) {
    return model::NameOrUnknown(m_properties_enum_map, property);
}

ValueIndicationElement::Property ValueIndicationElement::FromString(const std::string& name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

ValueIndicationElement::Property ValueIndicationElement::FromString(const char* name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

ValueIndicationElement::ValueIndicationElement(const std::string& id) : Element(id), m_values() {}

ValueIndicationElement::ValueIndicationElement(const std::string& id,
                                               const std::function<bool(ValueIndicationElement&)>& init)
    : ValueIndicationElement(id) {
    init(*this);
}

ValueIndicationElement::ValueIndicationElement(const ValueIndicationElement& other)
    : ValueIndicationElement(other.GetID(), other) {}

ValueIndicationElement::ValueIndicationElement(const std::string& id, const ValueIndicationElement& values)
    : Element(id), m_values(values.m_values) {
    model::CopyPropertyMarks(values, *this);
}

ValueIndicationElement::~ValueIndicationElement() = default;

const std::string& ValueIndicationElement::GetSpecName() const {
    static const std::string name = "valueIndications";
    return name;
}

std::unique_ptr<ValueIndicationElement> ValueIndicationElement::DeepCopy(const std::string& id) const {
    return std::unique_ptr<ValueIndicationElement>(new ValueIndicationElement(id, *this));
}

void ValueIndicationElement::ClearProperty(Property property) {
    model::ResetField(*this, m_values, property);
}

bool ValueIndicationElement::Update(const ValueIndicationElement& other) {
    return model::UpdateSetFields(*this, m_values, other, other.m_values);
}

bool ValueIndicationElement::operator==(const ValueIndicationElement& other) const {
    return model::SamePropertyMarks(*this, other) && model::SameFields(m_values, other.m_values);
}

bool ValueIndicationElement::SetCurrentValue(long value) {
    return control_value_range::StoreValue(*this, m_values.currentValue, value, Property::currentValue);
}

bool ValueIndicationElement::SetMaxValue(long value) {
    return control_value_range::StoreValue(*this, m_values.maxValue, value, Property::maxValue);
}

bool ValueIndicationElement::SetMinValue(long value) {
    return control_value_range::StoreValue(*this, m_values.minValue, value, Property::minValue);
}

bool ValueIndicationElement::SetResolution(long value) {
    return control_value_range::StoreResolution(*this, m_values.resolution, value, Property::resolution);
}

bool ValueIndicationElement::SetDateTimeValue(const std::string& value) {
    return model::FitsRecord(value) && model::CheckDateTime(value) &&
           model::StoreProperty(*this, m_values.dateTimeValue, value, Property::dateTimeValue);
}

const std::string& ValueIndicationElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_values.restrictionReason);
}

bool ValueIndicationElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_values.restrictionReason, reason, Property::restrictionReason);
}

bool ValueIndicationElement::SetRestrictionReason(const std::string& name) {
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
