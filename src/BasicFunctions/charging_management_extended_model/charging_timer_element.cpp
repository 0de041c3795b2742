/*
 * Implements a departure timer whose plain properties sit in a Values struct handled generically
 * by model::ElementValues, while its target state of charge lives in a separately owned
 * ValueControlElement that the timer observes. The constructors fill the fields first and then
 * register the timer on that value control; copies clone the value control under a new id. Added
 * and Removed move the value control into and out of the model's value-control collection, so they
 * must bracket the timer's stay in the model. Update pauses the registration while copying, so the
 * caller gets one notification at the end.
 */
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"

#include "BasicFunctions/charging_management_extended_model/control_element_entry.h"
#include "BasicFunctions/charging_management_extended_model/owned_control_elements.h"
#include "BasicFunctions/charging_management_extended_model/time_of_day_property.h"
#include "BasicFunctions/charging_management_extended_model/updater.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/time_model/time_checks.h"

namespace basic_functions {
namespace charging_management_extended_model {

// Built at program start in this order.
const model::EnumMap<ChargingTimerElement::CyclicWeekdays> ChargingTimerElement::m_cyclic_weekdays_map{
    {CyclicWeekdays::monday, "monday"},       {CyclicWeekdays::tuesday, "tuesday"},
    {CyclicWeekdays::wednesday, "wednesday"}, {CyclicWeekdays::thursday, "thursday"},
    {CyclicWeekdays::friday, "friday"},       {CyclicWeekdays::saturday, "saturday"},
    {CyclicWeekdays::sunday, "sunday"},
};
// A name outside this table is refused by the text setter and shown as "unknown" by the string
// getter.
const model::EnumMap<ChargingTimerElement::RestrictionReason> ChargingTimerElement::m_restriction_reason_map{
    {RestrictionReason::defect, "defect"},
    {RestrictionReason::initializing, "initializing"},
};
// Names all nine properties, targetSoc included, although targetSoc is not one of the Values
// fields listed in Fields().
const model::EnumMap<ChargingTimerElement::Property> ChargingTimerElement::m_properties_enum_map{
    {Property::cyclicWeekdays, "cyclicWeekdays"},
    {Property::departureDate, "departureDate"},
    {Property::departureTime, "departureTime"},
    {Property::isChargingOptionActivated, "isChargingOptionActivated"},
    {Property::isClimatingOptionActivated, "isClimatingOptionActivated"},
    {Property::isCyclic, "isCyclic"},
    {Property::isTimerActivated, "isTimerActivated"},
    {Property::restrictionReason, "restrictionReason"},
    {Property::targetSoc, "targetSoc"},
};

const std::string& ChargingTimerElement::ToString(Property property) {
    return model::ElementValues<ChargingTimerElement>::ToString(property);
}

ChargingTimerElement::Property ChargingTimerElement::FromString(const std::string& name) {
    return model::ElementValues<ChargingTimerElement>::FromString(name);
}

ChargingTimerElement::Property ChargingTimerElement::FromString(const char* name) {
    return model::ElementValues<ChargingTimerElement>::FromString(name);
}

// The init lambda gives the timer a fresh value control with an empty id and returns true, so the
// delegating constructor registers the timer on it.
ChargingTimerElement::ChargingTimerElement(const std::string& id)
    : ChargingTimerElement(id, [](ChargingTimerElement& timer) {
          timer.m_target_soc = std::make_shared<ValueControlElement>("");
          return true;
      }) {}

// init runs after Element and m_values exist, so it may use the setters; if init returns false,
// the timer is neither registered nor marked for targetSoc, even if init assigned one.
ChargingTimerElement::ChargingTimerElement(const std::string& id,
                                           const std::function<bool(ChargingTimerElement&)>& init)
    : Element(id), m_values() {
    if (init(*this)) {
        RegisterForControlElements();
    }
}

ChargingTimerElement::ChargingTimerElement(const ChargingTimerElement& other)
    : ChargingTimerElement(other.GetID(), other) {}

// The marks are copied before RegisterForControlElements, which marks targetSoc again when the
// cloned value control exists.
ChargingTimerElement::ChargingTimerElement(const std::string& id, const ChargingTimerElement& values)
    : Element(id), m_values(values.m_values), m_target_soc(CopyUnderNewId(values.m_target_soc)) {
    model::CopyPropertyMarks(values, *this);
    RegisterForControlElements();
}

ChargingTimerElement::~ChargingTimerElement() = default;

const std::string& ChargingTimerElement::GetSpecName() const {
    static const std::string name = "chargingTimers";
    return name;
}

std::unique_ptr<ChargingTimerElement> ChargingTimerElement::DeepCopy(const std::string& id) const {
    // Uses new rather than std::make_unique because this constructor is private and make_unique
    // cannot reach it.
    return std::unique_ptr<ChargingTimerElement>(new ChargingTimerElement(id, *this));
}

void ChargingTimerElement::Added() {
    // BeginUpdate and FinishUpdate group the setter calls made by Updater::AfterAdd; the value
    // control is entered first, so it is already in the collection when AfterAdd runs.
    BeginUpdate();
    EnterControlElement(m_target_soc);
    Updater::AfterAdd(*this);
    FinishUpdate();
}

void ChargingTimerElement::Removed() {
    // Not bracketed: withdrawing touches only the value-control collection, not the timer's own
    // properties.
    WithdrawControlElement(m_target_soc);
}

void ChargingTimerElement::ClearProperty(Property property) {
    // Clear reports true when the property is a Values field; targetSoc and unknown numbers fall
    // through.
    if (model::ElementValues<ChargingTimerElement>::Clear(*this, property)) {
        return;
    }
    // targetSoc: the timer hears of it through its registration; its own mark stays.
    if (property == Property::targetSoc && m_target_soc) {
        m_target_soc->ClearProperty(ValueControlElement::Property::currentValue);
    }
}

bool ChargingTimerElement::Update(const ChargingTimerElement& other) {
    BeginUpdate();
    // With delivery paused, the changes that CopyControlValues makes on the value control do not
    // each call UpdateElementCallback; NotifyObservers below reports them once.
    SetControlElementsObserverActive(false);
    model::CopySetFields(*this, m_values, other, other.m_values);
    // The targetSoc's numbers as the other properties: those set in other.
    if (m_target_soc && other.m_target_soc) {
        CopyControlValues(*m_target_soc, *other.m_target_soc);
    }
    SetControlElementsObserverActive(true);
    Updater::AfterAdd(*this);
    NotifyObservers();
    FinishUpdate();
    // Returns true even when a setter refused one of other's values.
    return true;
}

bool ChargingTimerElement::operator==(const ChargingTimerElement& other) const {
    return model::ElementValues<ChargingTimerElement>::Equal(*this, other) &&
           SameValue(m_target_soc, other.m_target_soc);
}

bool ChargingTimerElement::SetCyclicWeekdays(const std::vector<std::string>& names) {
    // The && chain stops at the first failed check, so StoreProperty runs only for a list that
    // passes all of them; for example, {"monday", "Friday"} is refused on "Friday" and the old
    // list stays.
    return model::FitsRecord(names) && model::AllNamed(m_cyclic_weekdays_map, names) &&
           model::StoreProperty(*this, m_values.cyclicWeekdays, names, Property::cyclicWeekdays);
}

bool ChargingTimerElement::SetCyclicWeekdays(const std::vector<CyclicWeekdays>& days) {
    std::vector<std::string> names;
    // NamesOf fills names; names is moved into storage only after every day has been translated.
    return model::FitsRecord(days) && model::NamesOf(m_cyclic_weekdays_map, days, names) &&
           model::StoreProperty(*this, m_values.cyclicWeekdays, std::move(names), Property::cyclicWeekdays);
}

bool ChargingTimerElement::SetDepartureDate(const std::string& date) {
    // A date that fails CheckDate never reaches StoreProperty and leaves the old date.
    return model::CheckDate(date) && model::StoreProperty(*this, m_values.departureDate, date, Property::departureDate);
}

bool ChargingTimerElement::SetDepartureTime(const std::string& time) {
    return StoreTimeOfDay(*this, m_values.departureTime, time, Property::departureTime);
}

bool ChargingTimerElement::SetIsChargingOptionActivated(bool activated) {
    return model::StoreProperty(*this, m_values.isChargingOptionActivated, activated,
                                Property::isChargingOptionActivated);
}

bool ChargingTimerElement::SetIsClimatingOptionActivated(bool activated) {
    return model::StoreProperty(*this, m_values.isClimatingOptionActivated, activated,
                                Property::isClimatingOptionActivated);
}

bool ChargingTimerElement::SetIsCyclic(bool cyclic) {
    return model::StoreProperty(*this, m_values.isCyclic, cyclic, Property::isCyclic);
}

bool ChargingTimerElement::SetIsTimerActivated(bool activated) {
    return model::StoreProperty(*this, m_values.isTimerActivated, activated, Property::isTimerActivated);
}

const std::string& ChargingTimerElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_values.restrictionReason);
}

bool ChargingTimerElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_values.restrictionReason, reason, Property::restrictionReason);
}

bool ChargingTimerElement::SetRestrictionReason(const std::string& name) {
    // Contains guards GetValue, so an unknown name such as "Defect" returns false without a store.
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

long ChargingTimerElement::GetTargetSoc() const {
    // A missing value control and a stored 0 both give 0.
    return m_target_soc ? m_target_soc->GetCurrentValue() : 0;
}

bool ChargingTimerElement::SetTargetSoc(int value) {
    // The int is widened to long, and the range check is done by the value control's setter, so
    // for -1 or 3001 the call returns false and nothing changes.
    return m_target_soc && m_target_soc->SetCurrentValue(static_cast<long>(value));
}

bool ChargingTimerElement::SetTargetSoc(const std::shared_ptr<ValueControlElement>& target_soc) {
    // Only the pointer is replaced; until RegisterForControlElements is called, the timer still
    // observes the previous value control.
    return model::StoreProperty(*this, m_target_soc, target_soc, Property::targetSoc);
}

void ChargingTimerElement::RegisterForControlElements() {
    // The targetSoc mark is set only when RegisterOwner reports a registration, so no value
    // control means no mark.
    if (RegisterOwner(*this, m_target_soc, m_target_soc_observer)) {
        MarkPropertyAsSet(Property::targetSoc);
    }
}

void ChargingTimerElement::SetControlElementsObserverActive(bool active) {
    SetRegistrationActive(m_target_soc_observer, active);
}

void ChargingTimerElement::UpdateElementCallback(const std::string& /*id*/) {
    // The id of the value control is ignored; observers hear of the change as a change of the
    // timer itself.
    NotifyObservers();
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
