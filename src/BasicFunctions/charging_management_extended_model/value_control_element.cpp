/*
 * Defines the name tables of value controls and their out-of-line members. The unit table pairs
 * each distance unit with its text, and the property table gives each property number its name for
 * the element's string lookups. The unit's string setter looks the name up in the unit table first
 * and only then calls the typed setter, so an unknown name changes nothing.
 */
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"

#include "BasicFunctions/model/element_properties.h"

namespace basic_functions {
namespace charging_management_extended_model {

// Built at program start in this order.
const model::EnumMap<ValueControlElement::UnitDistance> ValueControlElement::m_unit_distance_map{
    {UnitDistance::km, "km"},
    {UnitDistance::miles, "miles"},
};
// Holds six entries, one for each Property enumerator, matching kPropertyCount in the header.
const model::EnumMap<ValueControlKind::Property> ValueControlKind::m_properties_enum_map{
    {Property::currentValue, "currentValue"},
    {Property::maxValue, "maxValue"},
    {Property::minValue, "minValue"},
    {Property::resolution, "resolution"},
    {Property::restrictionReason, "restrictionReason"},
    {Property::unitDistance, "unitDistance"},
};

ValueControlElement::ValueControlElement(const std::string& id, const std::function<bool(ValueControlElement&)>& init)
    : ValueElement(id) {
    // Runs after ValueElement(id) has put every property at its default, so init works on a
    // complete element and its setters behave as on any other.
    init(*this);
}

const std::string& ValueControlElement::GetUnitDistanceString() const {
    return model::NameOrUnknown(m_unit_distance_map, m_values.own);
}

bool ValueControlElement::SetUnitDistance(const std::string& name) {
    // An unknown name makes Contains fail and returns false without touching the element. A known
    // name such as "miles" becomes UnitDistance::miles, and the result is the typed setter's.
    return m_unit_distance_map.Contains(name) && SetUnitDistance(m_unit_distance_map.GetValue(name));
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
