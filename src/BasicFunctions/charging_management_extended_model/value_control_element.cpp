#include "BasicFunctions/charging_management_extended_model/value_control_element.h"

#include "BasicFunctions/charging_management_extended_model/control_value_range.h"
#include "BasicFunctions/model/element_properties.h"

namespace basic_functions {
namespace charging_management_extended_model {

namespace {

using Property = ValueControlElement::Property;

constexpr std::uint64_t kPropertyCount = 6;

}  // namespace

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

ValueControlElement::ValueControlElement(const std::string& id)
    : Element(id),
      m_current_value(0),
      m_max_value(0),
      m_min_value(0),
      m_resolution(0),
      m_restriction_reason(RestrictionReason::defect),
      m_unit_distance(UnitDistance::km) {}

ValueControlElement::ValueControlElement(const std::string& id, const std::function<bool(ValueControlElement&)>& init)
    : ValueControlElement(id) {
    init(*this);
}

ValueControlElement::ValueControlElement(const ValueControlElement& other)
    : ValueControlElement(other.GetID(), other) {}

ValueControlElement::ValueControlElement(const std::string& id, const ValueControlElement& values)
    : Element(id),
      m_current_value(values.m_current_value),
      m_max_value(values.m_max_value),
      m_min_value(values.m_min_value),
      m_resolution(values.m_resolution),
      m_restriction_reason(values.m_restriction_reason),
      m_unit_distance(values.m_unit_distance) {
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
    switch (property) {
        case Property::currentValue:
            model::ResetProperty(*this, m_current_value, 0L, property);
            break;
        case Property::maxValue:
            model::ResetProperty(*this, m_max_value, 0L, property);
            break;
        case Property::minValue:
            model::ResetProperty(*this, m_min_value, 0L, property);
            break;
        case Property::resolution:
            model::ResetProperty(*this, m_resolution, 0L, property);
            break;
        case Property::restrictionReason:
            model::ResetProperty(*this, m_restriction_reason, RestrictionReason::defect, property);
            break;
        case Property::unitDistance:
            model::ResetProperty(*this, m_unit_distance, UnitDistance::km, property);
            break;
    }
}

bool ValueControlElement::Update(const ValueControlElement& other) {
    return model::UpdateSetProperties<Property>(*this, other, kPropertyCount,
                                                [this, &other](Property property) { CopyProperty(other, property); });
}

void ValueControlElement::CopyProperty(const ValueControlElement& other, Property property) {
    switch (property) {
        case Property::currentValue:
            m_current_value = other.m_current_value;
            break;
        case Property::maxValue:
            m_max_value = other.m_max_value;
            break;
        case Property::minValue:
            m_min_value = other.m_min_value;
            break;
        case Property::resolution:
            m_resolution = other.m_resolution;
            break;
        case Property::restrictionReason:
            m_restriction_reason = other.m_restriction_reason;
            break;
        case Property::unitDistance:
            m_unit_distance = other.m_unit_distance;
            break;
    }
}

bool ValueControlElement::operator==(const ValueControlElement& other) const {
    return model::SamePropertyMarks(*this, other) && m_current_value == other.m_current_value &&
           m_max_value == other.m_max_value && m_min_value == other.m_min_value && m_resolution == other.m_resolution &&
           m_restriction_reason == other.m_restriction_reason && m_unit_distance == other.m_unit_distance;
}

bool ValueControlElement::SetCurrentValue(long value) {
    return control_value_range::StoreValue(*this, m_current_value, value, Property::currentValue);
}

bool ValueControlElement::SetMaxValue(long value) {
    return control_value_range::StoreValue(*this, m_max_value, value, Property::maxValue);
}

bool ValueControlElement::SetMinValue(long value) {
    return control_value_range::StoreValue(*this, m_min_value, value, Property::minValue);
}

bool ValueControlElement::SetResolution(long value) {
    return control_value_range::StoreResolution(*this, m_resolution, value, Property::resolution);
}

const std::string& ValueControlElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_restriction_reason);
}

bool ValueControlElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_restriction_reason, reason, Property::restrictionReason);
}

bool ValueControlElement::SetRestrictionReason(const std::string& name) {
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

const std::string& ValueControlElement::GetUnitDistanceString() const {
    return model::NameOrUnknown(m_unit_distance_map, m_unit_distance);
}

bool ValueControlElement::SetUnitDistance(UnitDistance unit) {
    return model::StoreProperty(*this, m_unit_distance, unit, Property::unitDistance);
}

bool ValueControlElement::SetUnitDistance(const std::string& name) {
    return m_unit_distance_map.Contains(name) && SetUnitDistance(m_unit_distance_map.GetValue(name));
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
