/*
 * Implements the element that describes the upcoming timer: which ChargingTimerElement comes next
 * and whether its target is reachable, held in Values, plus three owned controls. Two value
 * indications carry the estimated start and finish date-times, and a switch control carries the
 * skip state. The element observes all three, so a change in any of them reaches its own
 * observers, and Added and Removed move them into and out of the model's control collections.
 * Setters taking text or a switch value go through the owned control, while those taking an
 * element only replace the pointer, and RegisterForControlElements must follow. Update copies the
 * control values before the plain fields, with delivery paused, then notifies once.
 */
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/control_element_entry.h"
#include "BasicFunctions/charging_management_extended_model/owned_control_elements.h"
#include "BasicFunctions/model/element_properties.h"

#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {

namespace {

// A function-local static, so the getters can return a reference that stays valid when a control
// is missing; returning a temporary string would leave the reference dangling.
const std::string& EmptyText() noexcept {
    static const std::string empty;
    return empty;
}

}  // namespace

// Built at program start in this order.
const model::EnumMap<NextChargingTimerElement::TargetReachable> NextChargingTimerElement::m_target_reachable_map{
    {TargetReachable::calculating, "calculating"},
    {TargetReachable::reachable, "reachable"},
    {TargetReachable::notReachable, "notReachable"},
};
// Three of these five names belong to owned controls rather than Values fields; only
// nextChargingTimer and targetReachable are plain fields.
const model::EnumMap<NextChargingTimerElement::Property> NextChargingTimerElement::m_properties_enum_map{
    {Property::estimatedFinishTimeDate, "estimatedFinishTimeDate"},
    {Property::estimatedStartTimeDate, "estimatedStartTimeDate"},
    {Property::nextChargingTimer, "nextChargingTimer"},
    {Property::skipTimerState, "skipTimerState"},
    {Property::targetReachable, "targetReachable"},
};

const std::string& NextChargingTimerElement::ToString(Property property) {
    return model::ElementValues<NextChargingTimerElement>::ToString(property);
}

NextChargingTimerElement::Property NextChargingTimerElement::FromString(const std::string& name) {
    return model::ElementValues<NextChargingTimerElement>::FromString(name);
}

NextChargingTimerElement::Property NextChargingTimerElement::FromString(const char* name) {
    return model::ElementValues<NextChargingTimerElement>::FromString(name);
}

// Each of the three controls gets a fresh id; the timer's own properties stay unset until a setter
// runs.
NextChargingTimerElement::NextChargingTimerElement(const std::string& id)
    : NextChargingTimerElement(id, [](NextChargingTimerElement& next) {
          next.m_estimated_finish_time_date = std::make_shared<ValueIndicationElement>("");
          next.m_estimated_start_time_date = std::make_shared<ValueIndicationElement>("");
          next.m_skip_timer_state = std::make_shared<SwitchControlElement>("");
          // The switch is configured inside init, before RegisterForControlElements runs, so
          // configuring it does not reach this element as a change.
          next.m_skip_timer_state->SetSwitchValueConfiguration(std::vector<std::string>{"timerSkipped", "timerActive"});
          return true;
      }) {}

// If init returns false, none of the controls is observed and none of their properties is marked.
NextChargingTimerElement::NextChargingTimerElement(const std::string& id,
                                                   const std::function<bool(NextChargingTimerElement&)>& init)
    : Element(id), m_values() {
    if (init(*this)) {
        RegisterForControlElements();
    }
}

// Each control is cloned under a new id, so the copy and other never share a control; the Values
// struct is copied member by member, so the next-timer reference points at the same timer as in
// other.
NextChargingTimerElement::NextChargingTimerElement(const NextChargingTimerElement& other)
    : Element(other.GetID()),
      m_values(other.m_values),
      m_estimated_finish_time_date(CopyUnderNewId(other.m_estimated_finish_time_date)),
      m_estimated_start_time_date(CopyUnderNewId(other.m_estimated_start_time_date)),
      m_skip_timer_state(CopyUnderNewId(other.m_skip_timer_state)) {
    // After the marks are copied, registration marks the property of each control clone that
    // exists.
    model::CopyPropertyMarks(other, *this);
    RegisterForControlElements();
}

NextChargingTimerElement::~NextChargingTimerElement() = default;

const std::string& NextChargingTimerElement::GetSpecName() const {
    static const std::string name = "nextChargingTimers";
    return name;
}

// Entered in the same order as they are withdrawn below; a control whose id the collection already
// holds is skipped without a report.
void NextChargingTimerElement::Added() {
    BeginUpdate();
    EnterControlElement(m_estimated_finish_time_date);
    EnterControlElement(m_estimated_start_time_date);
    EnterControlElement(m_skip_timer_state);
    FinishUpdate();
}

void NextChargingTimerElement::Removed() {
    WithdrawControlElement(m_estimated_finish_time_date);
    WithdrawControlElement(m_estimated_start_time_date);
    WithdrawControlElement(m_skip_timer_state);
}

void NextChargingTimerElement::ClearProperty(Property property) {
    // Clear returns false for the control-backed properties and for unknown numbers; an unknown
    // number matches no case below and does nothing.
    if (model::ElementValues<NextChargingTimerElement>::Clear(*this, property)) {
        return;
    }
    // The control-element rows keep this element's mark; it hears of the
    // change through its registration.
    switch (property) {
        case Property::estimatedFinishTimeDate:
            if (m_estimated_finish_time_date) {
                m_estimated_finish_time_date->ClearProperty(ValueIndicationElement::Property::dateTimeValue);
            }
            break;
        case Property::estimatedStartTimeDate:
            if (m_estimated_start_time_date) {
                m_estimated_start_time_date->ClearProperty(ValueIndicationElement::Property::dateTimeValue);
            }
            break;
        case Property::skipTimerState:
            if (m_skip_timer_state) {
                m_skip_timer_state->ClearProperty(SwitchControlElement::Property::switchValue);
            }
            break;
        case Property::nextChargingTimer:
        case Property::targetReachable:
            break;  // fields, reset above
    }
}

bool NextChargingTimerElement::Update(const NextChargingTimerElement& other) {
    BeginUpdate();
    // With delivery paused, the three control setters below do not each trigger
    // UpdateElementCallback.
    SetControlElementsObserverActive(false);
    // A date-time never set is the empty text, which the setter refuses: an
    // update can change the estimated times but never clear them.
    if (other.m_estimated_finish_time_date) {
        // The return values are ignored: a value that the control's setter refuses leaves the
        // current estimate in place.
        SetEstimatedFinishTimeDate(other.m_estimated_finish_time_date->GetDateTimeValue());
    }
    if (other.m_estimated_start_time_date) {
        SetEstimatedStartTimeDate(other.m_estimated_start_time_date->GetDateTimeValue());
    }
    if (other.m_skip_timer_state) {
        // Unlike the date-times, the switch value is copied whether or not other ever set it.
        SetSkipTimerState(other.m_skip_timer_state->GetSwitchValue());
    }
    // The plain fields are copied after the controls; only the fields set in other are copied.
    model::CopySetFields(*this, m_values, other, other.m_values);
    SetControlElementsObserverActive(true);
    NotifyObservers();
    FinishUpdate();
    // Returns true even when some values were refused.
    return true;
}

bool NextChargingTimerElement::operator==(const NextChargingTimerElement& other) const {
    // All three controls are compared by value, so copies with different control ids can still be
    // equal.
    return model::ElementValues<NextChargingTimerElement>::Equal(*this, other) &&
           SameValue(m_estimated_finish_time_date, other.m_estimated_finish_time_date) &&
           SameValue(m_estimated_start_time_date, other.m_estimated_start_time_date) &&
           SameValue(m_skip_timer_state, other.m_skip_timer_state);
}

const std::string& NextChargingTimerElement::GetEstimatedFinishTimeDate() const {
    // Returns the shared empty text when the control is missing, the same result as a control that
    // was never set.
    return m_estimated_finish_time_date ? m_estimated_finish_time_date->GetDateTimeValue() : EmptyText();
}

bool NextChargingTimerElement::SetEstimatedFinishTimeDate(const std::string& date_time) {
    // Returns false without a control; otherwise the result comes from the control's own check.
    return m_estimated_finish_time_date && m_estimated_finish_time_date->SetDateTimeValue(date_time);
}

bool NextChargingTimerElement::SetEstimatedFinishTimeDate(const std::shared_ptr<ValueIndicationElement>& element) {
    // Only the pointer changes; the old control stays observed until RegisterForControlElements
    // runs.
    return model::StoreProperty(*this, m_estimated_finish_time_date, element, Property::estimatedFinishTimeDate);
}

const std::string& NextChargingTimerElement::GetEstimatedStartTimeDate() const {
    return m_estimated_start_time_date ? m_estimated_start_time_date->GetDateTimeValue() : EmptyText();
}

bool NextChargingTimerElement::SetEstimatedStartTimeDate(const std::string& date_time) {
    return m_estimated_start_time_date && m_estimated_start_time_date->SetDateTimeValue(date_time);
}

bool NextChargingTimerElement::SetEstimatedStartTimeDate(const std::shared_ptr<ValueIndicationElement>& element) {
    return model::StoreProperty(*this, m_estimated_start_time_date, element, Property::estimatedStartTimeDate);
}

bool NextChargingTimerElement::SetNextChargingTimer(const std::shared_ptr<ChargingTimerElement>& timer) {
    return model::StoreProperty(*this, m_values.nextChargingTimer, timer, Property::nextChargingTimer);
}

bool NextChargingTimerElement::SetNextChargingTimerByID(const std::string& id) {
    // Only a timer already in the model's charging-timer collection can be found; for an unknown
    // id Get gives nothing, and the call returns false without storing.
    const std::shared_ptr<ChargingTimerElement> timer =
        ChargingManagementExtendedModel::Instance()->GetResource<ChargingTimerElement>().Get(id);
    return timer && SetNextChargingTimer(timer);
}

SwitchControlElement::SwitchValue NextChargingTimerElement::GetSkipTimerState() const {
    // Gives reduced when there is no switch control, which callers cannot tell apart from a switch
    // that holds reduced.
    return m_skip_timer_state ? m_skip_timer_state->GetSwitchValue() : SwitchControlElement::SwitchValue::reduced;
}

bool NextChargingTimerElement::SetSkipTimerState(SwitchControlElement::SwitchValue state) {
    return m_skip_timer_state && m_skip_timer_state->SetSwitchValue(state);
}

bool NextChargingTimerElement::SetSkipTimerState(const std::shared_ptr<SwitchControlElement>& element) {
    return model::StoreProperty(*this, m_skip_timer_state, element, Property::skipTimerState);
}

const std::string& NextChargingTimerElement::GetTargetReachableString() const {
    return model::NameOrUnknown(m_target_reachable_map, m_values.targetReachable);
}

bool NextChargingTimerElement::SetTargetReachable(TargetReachable reachable) {
    return model::StoreProperty(*this, m_values.targetReachable, reachable, Property::targetReachable);
}

bool NextChargingTimerElement::SetTargetReachable(const std::string& name) {
    // Contains guards GetValue, so an unknown name returns false without a store.
    return m_target_reachable_map.Contains(name) && SetTargetReachable(m_target_reachable_map.GetValue(name));
}

void NextChargingTimerElement::RegisterForControlElements() {
    // Each control registers on its own, so a missing one leaves only its property unmarked.
    if (RegisterOwner(*this, m_estimated_finish_time_date, m_estimated_finish_time_date_observer)) {
        MarkPropertyAsSet(Property::estimatedFinishTimeDate);
    }
    if (RegisterOwner(*this, m_estimated_start_time_date, m_estimated_start_time_date_observer)) {
        MarkPropertyAsSet(Property::estimatedStartTimeDate);
    }
    if (RegisterOwner(*this, m_skip_timer_state, m_skip_timer_state_observer)) {
        MarkPropertyAsSet(Property::skipTimerState);
    }
}

void NextChargingTimerElement::SetControlElementsObserverActive(bool active) {
    // All three registrations are switched together, so Update pauses every control at once.
    SetRegistrationActive(m_estimated_finish_time_date_observer, active);
    SetRegistrationActive(m_estimated_start_time_date_observer, active);
    SetRegistrationActive(m_skip_timer_state_observer, active);
}

void NextChargingTimerElement::UpdateElementCallback(const std::string& /*id*/) {
    // The control's id is ignored, so a change in any of the three controls gives the same
    // notification carrying this element's id.
    NotifyObservers();
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
