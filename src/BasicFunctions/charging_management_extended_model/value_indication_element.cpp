#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"

#include "BasicFunctions/charging_management_extended_model/control_value_range.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/time_model/time_checks.h"

namespace basic_functions {
namespace charging_management_extended_model {

namespace {

using Property = ValueIndicationElement::Property;

constexpr std::uint64_t kPropertyCount = 6;

}  // namespace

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

ValueIndicationElement::ValueIndicationElement(const std::string& id)
    : Element(id),
      m_current_value(0),
      m_date_time_value(),
      m_max_value(0),
      m_min_value(0),
      m_resolution(0),
      m_restriction_reason(RestrictionReason::defect) {}

ValueIndicationElement::ValueIndicationElement(const std::string& id,
                                               const std::function<bool(ValueIndicationElement&)>& init)
    : ValueIndicationElement(id) {
    init(*this);
}

ValueIndicationElement::ValueIndicationElement(const ValueIndicationElement& other)
    : ValueIndicationElement(other.GetID(), other) {}

ValueIndicationElement::ValueIndicationElement(const std::string& id, const ValueIndicationElement& values)
    : Element(id),
      m_current_value(values.m_current_value),
      m_date_time_value(values.m_date_time_value),
      m_max_value(values.m_max_value),
      m_min_value(values.m_min_value),
      m_resolution(values.m_resolution),
      m_restriction_reason(values.m_restriction_reason) {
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
    switch (property) {
        case Property::currentValue:
            model::ResetProperty(*this, m_current_value, 0L, property);
            break;
        case Property::dateTimeValue:
            model::ResetProperty(*this, m_date_time_value, {}, property);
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
    }
}

bool ValueIndicationElement::Update(const ValueIndicationElement& other) {
    return model::UpdateSetProperties<Property>(*this, other, kPropertyCount,
                                                [this, &other](Property property) { CopyProperty(other, property); });
}

void ValueIndicationElement::CopyProperty(const ValueIndicationElement& other, Property property) {
    switch (property) {
        case Property::currentValue:
            m_current_value = other.m_current_value;
            break;
        case Property::dateTimeValue:
            m_date_time_value = other.m_date_time_value;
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
    }
}

bool ValueIndicationElement::operator==(const ValueIndicationElement& other) const {
    return model::SamePropertyMarks(*this, other) && m_current_value == other.m_current_value &&
           m_date_time_value == other.m_date_time_value && m_max_value == other.m_max_value &&
           m_min_value == other.m_min_value && m_resolution == other.m_resolution &&
           m_restriction_reason == other.m_restriction_reason;
}

bool ValueIndicationElement::SetCurrentValue(long value) {
    return control_value_range::StoreValue(*this, m_current_value, value, Property::currentValue);
}

bool ValueIndicationElement::SetMaxValue(long value) {
    return control_value_range::StoreValue(*this, m_max_value, value, Property::maxValue);
}

bool ValueIndicationElement::SetMinValue(long value) {
    return control_value_range::StoreValue(*this, m_min_value, value, Property::minValue);
}

bool ValueIndicationElement::SetResolution(long value) {
    return control_value_range::StoreResolution(*this, m_resolution, value, Property::resolution);
}

bool ValueIndicationElement::SetDateTimeValue(const std::string& value) {
    return model::FitsRecord(value) && model::CheckDateTime(value) &&
           model::StoreProperty(*this, m_date_time_value, value, Property::dateTimeValue);
}

const std::string& ValueIndicationElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_restriction_reason);
}

bool ValueIndicationElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_restriction_reason, reason, Property::restrictionReason);
}

bool ValueIndicationElement::SetRestrictionReason(const std::string& name) {
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
