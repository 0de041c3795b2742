/*
 * Implements the constructors and spec name of a preferred-charging-time element holding five time
 * fields.
 */
#include "BasicFunctions/charging_management_extended_sync_model/preferred_charging_time_element.h"

namespace basic_functions {
namespace charging_management_extended_sync_model {

PreferredChargingTimeElement::PreferredChargingTimeElement() : Element(""), m_values() {}

// The base is built from the id alone, so only the id and the values carry over.
PreferredChargingTimeElement::PreferredChargingTimeElement(const PreferredChargingTimeElement& other)
    : Element(other.GetID()), m_values(other.m_values) {}

const std::string& PreferredChargingTimeElement::GetSpecName() const {
    // Built once, so the returned reference stays valid.
    static const std::string name = "PreferredChargingTimeElement";
    return name;
}

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions
