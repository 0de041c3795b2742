#include "BasicFunctions/charging_management_extended_sync_model/active_charging_profile_element.h"

namespace basic_functions {
namespace charging_management_extended_sync_model {

ActiveChargingProfileElement::ActiveChargingProfileElement() : Element(""), m_values() {}

const std::string& ActiveChargingProfileElement::GetSpecName() const {
    static const std::string name = "ActiveChargingProfileElement";
    return name;
}

bool ActiveChargingProfileElement::SetPreferredChargingTimes(const std::vector<PreferredChargingTimeElement>& times) {
    // The elements cannot be assigned (their ids are fixed): swap in a copy.
    std::vector<PreferredChargingTimeElement> copy(times);
    m_values.preferredChargingTimes.swap(copy);
    NotifyObservers();
    return true;
}

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions
