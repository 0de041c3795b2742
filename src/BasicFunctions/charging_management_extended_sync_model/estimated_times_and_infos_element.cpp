/*
 * Defines the estimated-times element's constructor and its fixed spec name. The name string is
 * built once, on the first call, and returned by reference after that.
 */
#include "BasicFunctions/charging_management_extended_sync_model/estimated_times_and_infos_element.h"

namespace basic_functions {
namespace charging_management_extended_sync_model {

EstimatedTimesAndInfosElement::EstimatedTimesAndInfosElement() : Element(""), m_values() {}

const std::string& EstimatedTimesAndInfosElement::GetSpecName() const {
    static const std::string name = "EstimatedTimesAndInfosElement";
    return name;
}

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions
