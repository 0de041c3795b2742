#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_OWNED_CONTROL_ELEMENTS_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_OWNED_CONTROL_ELEMENTS_H

// What the owners of control elements (profiles, timers, the next charging
// timer) do alike with them: register as their observer, copy them, copy
// their values; `model::SameValue` compares them.
//
// An owner may lack a control element: a stored record can name none. Every
// helper takes a missing element as one more state, never as an error.

#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_observer.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/model/element_properties.h"

#include <memory>

namespace basic_functions {
namespace charging_management_extended_model {

/// Registers observer on the control element and keeps the registration in
/// slot, destroying (and so taking off its element) the one that stood
/// there. A missing element leaves the slot alone. True when registered.
template <typename Control>
bool RegisterOwner(model::ElementObserver& observer, const std::shared_ptr<Control>& control,
                   std::unique_ptr<model::ElementObserverReference>& slot) {
    if (!control) {
        return false;
    }
    slot = control->RegisterObserver(&observer);
    return true;
}

/// Switches delivery through a registration on or off; none: nothing.
inline void SetRegistrationActive(const std::unique_ptr<model::ElementObserverReference>& slot, bool active) noexcept {
    if (slot) {
        slot->SetActive(active);
    }
}

/// A copy of the control element under a new id, or none for none.
template <typename Control>
std::shared_ptr<Control> CopyUnderNewId(const std::shared_ptr<Control>& control) {
    return control ? std::shared_ptr<Control>(control->DeepCopy("")) : nullptr;
}

using model::SameValue;

/// Gives `to` the current, minimum and maximum value and the resolution of
/// `from` that are set there, in that order, each through its checking
/// setter: a value that `to` refuses leaves its own. One not set in `from`
/// leaves `to`'s as it is, so an unset value is never read as 0. Reason and
/// unit are not copied.
inline void CopyControlValues(ValueControlElement& to, const ValueControlElement& from) {
    using Property = ValueControlElement::Property;
    if (from.IsPropertySet(Property::currentValue)) {
        to.SetCurrentValue(from.GetCurrentValue());
    }
    if (from.IsPropertySet(Property::minValue)) {
        to.SetMinValue(from.GetMinValue());
    }
    if (from.IsPropertySet(Property::maxValue)) {
        to.SetMaxValue(from.GetMaxValue());
    }
    if (from.IsPropertySet(Property::resolution)) {
        to.SetResolution(from.GetResolution());
    }
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_OWNED_CONTROL_ELEMENTS_H
