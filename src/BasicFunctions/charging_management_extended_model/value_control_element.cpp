#include "BasicFunctions/charging_management_extended_model/value_control_element.h"

#include "BasicFunctions/charging_management_extended_model/control_value_range.h"
#include "BasicFunctions/model/element_properties.h"

namespace basic_functions {
namespace charging_management_extended_model {

// Built at program start in this order.
const model::EnumMap<ValueControlElement::RestrictionReason> ValueControlElement::m_restriction_reason_map{
    {RestrictionReason::defect, "defect"},
    {RestrictionReason::initializing, "initializing"},
    {RestrictionReason::calculating, "calculating"},
};
const model::EnumMap<ValueControlElement::UnitDistance> ValueControlElement::m_unit_distance_map{
    {UnitDistance::km, "km"},
    {UnitDistance::miles, "miles"},
};
const model::EnumMap<ValueControlElement::Property> ValueControlElement::m_properties_enum_map{
    {Property::currentValue, "currentValue"},
    {Property::maxValue, "maxValue"},
    {Property::minValue, "minValue"},
    {Property::resolution, "resolution"},
    {Property::restrictionReason, "restrictionReason"},
    {Property::unitDistance, "unitDistance"},
};

const std::string& ValueControlElement::ToString(Property property) {
    return model::NameOrUnknown(m_properties_enum_map, property);
}

ValueControlElement::Property ValueControlElement::FromString(const std::string& name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

ValueControlElement::Property ValueControlElement::FromString(const char* name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

ValueControlElement::ValueControlElement(const std::string& id) : Element(id), m_values() {}

ValueControlElement::ValueControlElement(const std::string& id, const std::function<bool(ValueControlElement&)>& init)
    : ValueControlElement(id) {
    init(*this);
}

ValueControlElement::ValueControlElement(const ValueControlElement& other)
    : ValueControlElement(other.GetID(), other) {}

ValueControlElement::ValueControlElement(const std::string& id, const ValueControlElement& values)
    : Element(id), m_values(values.m_values) {
    model::CopyPropertyMarks(values, *this);
}

ValueControlElement::~ValueControlElement() = default;

const std::string& ValueControlElement::GetSpecName() const {
    static const std::string name = "valueControls";
    return name;
}

std::unique_ptr<ValueControlElement> ValueControlElement::DeepCopy(const std::string& id) const {
    return std::unique_ptr<ValueControlElement>(new ValueControlElement(id, *this));
}

void ValueControlElement::ClearProperty(Property property) {
    model::ResetField(*this, m_values, property);
}

bool ValueControlElement::Update(const ValueControlElement& other) {
    return model::UpdateSetFields(*this, m_values, other, other.m_values);
}

bool ValueControlElement::operator==(const ValueControlElement& other) const {
    return model::SamePropertyMarks(*this, other) && model::SameFields(m_values, other.m_values);
}

bool ValueControlElement::SetCurrentValue(long value) {
    return control_value_range::StoreValue(*this, m_values.currentValue, value, Property::currentValue);
}

bool ValueControlElement::SetMaxValue(long value) {
    return control_value_range::StoreValue(*this, m_values.maxValue, value, Property::maxValue);
}

bool ValueControlElement::SetMinValue(long value) {
    return control_value_range::StoreValue(*this, m_values.minValue, value, Property::minValue);
}

bool ValueControlElement::SetResolution(long value) {
    return control_value_range::StoreResolution(*this, m_values.resolution, value, Property::resolution);
}

const std::string& ValueControlElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_values.restrictionReason);
}

bool ValueControlElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_values.restrictionReason, reason, Property::restrictionReason);
}

bool ValueControlElement::SetRestrictionReason(const std::string& name) {
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

const std::string& ValueControlElement::GetUnitDistanceString() const {
    return model::NameOrUnknown(m_unit_distance_map, m_values.unitDistance);
}

bool ValueControlElement::SetUnitDistance(UnitDistance unit) {
    return model::StoreProperty(*this, m_values.unitDistance, unit, Property::unitDistance);
}

bool ValueControlElement::SetUnitDistance(const std::string& name) {
    return m_unit_distance_map.Contains(name) && SetUnitDistance(m_unit_distance_map.GetValue(name));
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
