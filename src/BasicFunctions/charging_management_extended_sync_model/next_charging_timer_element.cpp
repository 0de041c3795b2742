/*
 * Defines the next-charging-timer element's constructor and its spec name. The constructor passes
 * an empty id so that Element gives it a fresh one. The name is built once and returned by
 * reference.
 */
#include "BasicFunctions/charging_management_extended_sync_model/next_charging_timer_element.h"

namespace basic_functions {
namespace charging_management_extended_sync_model {

NextChargingTimerElement::NextChargingTimerElement() : Element(""), m_values() {}

const std::string& NextChargingTimerElement::GetSpecName() const {
    static const std::string name = "NextChargingTimerElement";
    return name;
}

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions
