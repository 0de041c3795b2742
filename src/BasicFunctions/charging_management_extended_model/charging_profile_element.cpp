/*
 * Implements a charging profile as a model element that holds its plain values in `m_values` and
 * owns six shared control elements, three switches and three value controls, which it observes
 * through one registration slot each. Most control-related operations run through
 * `ForEachControl`, which pairs each control property with its element member and its registration
 * member. Constructors first create or copy the control elements and then call
 * `RegisterForControlElements`, which marks the control properties and observes the elements.
 * Setters go either through `StoreProperty` or through the control element's own checking setter.
 * `Update` switches the registrations off while it copies, so observers are notified once at the
 * end.
 */
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/control_element_entry.h"
#include "BasicFunctions/charging_management_extended_model/owned_control_elements.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/model/schema.h"

#include <algorithm>
#include <cstdint>

namespace basic_functions {
namespace charging_management_extended_model {

namespace {

using SwitchValue = SwitchControlElement::SwitchValue;

// Built on the first call rather than at program start, so it exists whenever a profile is
// constructed, even during another file's static initialisation.
const std::vector<std::string>& AutounlockValues() {
    static const std::vector<std::string> values{"off", "onPermanent", "onOnce"};
    return values;
}

const std::vector<std::string>& MaxChargeCurrentValues() {
    static const std::vector<std::string> values{"reduced", "max"};
    return values;
}

// The allowed list is handed to the new switch, so its own setter refuses any value outside it.
// That setter is what `SetAutounlockAc(SwitchValue)` and `CopyValues` rely on.
std::shared_ptr<SwitchControlElement> NewSwitch(const std::vector<std::string>& allowed) {
    auto control = std::make_shared<SwitchControlElement>("");
    control->SetSwitchValueConfiguration(allowed);
    return control;
}

// The value of a control element as the profile shows it; the default
// without one. The setters are the control element's own, refused without one.
SwitchValue ValueOf(const std::shared_ptr<SwitchControlElement>& control) {
    // Callers cannot tell an absent element from one holding `reduced`; `HoldsControlValue` and
    // the `Get...Element` getters tell them apart.
    return control ? control->GetSwitchValue() : SwitchValue::reduced;
}

bool SetValueOf(const std::shared_ptr<SwitchControlElement>& control, SwitchValue value) {
    // Short-circuits, so a missing element yields false without any call.
    return control && control->SetSwitchValue(value);
}

int ValueOf(const std::shared_ptr<ValueControlElement>& control) {
    // An absent element reads as 0, which is indistinguishable from a stored 0.
    return control ? static_cast<int>(control->GetCurrentValue()) : 0;
}

bool SetValueOf(const std::shared_ptr<ValueControlElement>& control, int value) {
    return control && control->SetCurrentValue(static_cast<long>(value));
}

// Update copies the control elements' set values through their checking
// setters.
void CopyValues(SwitchControlElement& to, const SwitchControlElement& from) {
    // An unset switch value in `from` leaves `to` unchanged. A value that `to`'s allowed list
    // refuses also leaves it unchanged, since the setter's result is dropped here.
    if (from.IsPropertySet(SwitchControlElement::Property::switchValue)) {
        to.SetSwitchValue(from.GetSwitchValue());
    }
}

void CopyValues(ValueControlElement& to, const ValueControlElement& from) {
    CopyControlValues(to, from);
}

// ClearProperty of a control-element property clears the control's value.
void ClearValue(SwitchControlElement& control) {
    control.ClearProperty(SwitchControlElement::Property::switchValue);
}

void ClearValue(ValueControlElement& control) {
    control.ClearProperty(ValueControlElement::Property::currentValue);
}

bool HoldsValue(const SwitchControlElement& control) {
    return control.IsPropertySet(SwitchControlElement::Property::switchValue);
}

bool HoldsValue(const ValueControlElement& control) {
    return control.IsPropertySet(ValueControlElement::Property::currentValue);
}

// Keeps the list's order and length; each entry becomes a separate copy, so the result shares no
// element objects with `list`.
template <typename T>
std::vector<std::shared_ptr<T>> CopiesUnderNewIds(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> copies;
    copies.reserve(list.size());
    for (const std::shared_ptr<T>& element : list) {
        copies.push_back(CopyUnderNewId(element));
    }
    return copies;
}

}  // namespace

// Built at program start in this order.
const model::EnumMap<ChargingProfileElement::ProfileType> ChargingProfileElement::m_profile_type_map{
    {ProfileType::locationIndependent, "locationIndependent"},
    {ProfileType::locationBased, "locationBased"},
    {ProfileType::navigationBased, "navigationBased"},
};
const model::EnumMap<ChargingProfileElement::RestrictionReason> ChargingProfileElement::m_restriction_reason_map{
    {RestrictionReason::defect, "defect"},
    {RestrictionReason::initializing, "initializing"},
};
// Holds one entry for each of the 21 enum values. `ToString` and `FromString` translate through
// `ElementValues` using this table.
const model::EnumMap<ChargingProfileElement::Property> ChargingProfileElement::m_properties_enum_map{
    {Property::autounlockAc, "autounlockAc"},
    {Property::autounlockDc, "autounlockDc"},
    {Property::chargingTimer, "chargingTimer"},
    {Property::customName, "customName"},
    {Property::electricityTariffId, "electricityTariffId"},
    {Property::gpsPosition, "gpsPosition"},
    {Property::gpsRadius, "gpsRadius"},
    {Property::isChargingTimersTemporarilyDisabled, "isChargingTimersTemporarilyDisabled"},
    {Property::isExternalServiceUsed, "isExternalServiceUsed"},
    {Property::isOwnCurrentUsed, "isOwnCurrentUsed"},
    {Property::isPreferredChargingUsed, "isPreferredChargingUsed"},
    {Property::isProfileToBeActivated, "isProfileToBeActivated"},
    {Property::isSmartChargingUsed, "isSmartChargingUsed"},
    {Property::maxChargeCurrent, "maxChargeCurrent"},
    {Property::minSoc, "minSoc"},
    {Property::postalAddress, "postalAddress"},
    {Property::preferredChargingTime, "preferredChargingTime"},
    {Property::profileType, "profileType"},
    {Property::restrictionReason, "restrictionReason"},
    {Property::targetRange, "targetRange"},
    {Property::targetSoc, "targetSoc"},
};

const std::string& ChargingProfileElement::ToString(Property property) {
    return model::ElementValues<ChargingProfileElement>::ToString(property);
}

ChargingProfileElement::Property ChargingProfileElement::FromString(const std::string& name) {
    return model::ElementValues<ChargingProfileElement>::FromString(name);
}

ChargingProfileElement::Property ChargingProfileElement::FromString(const char* name) {
    return model::ElementValues<ChargingProfileElement>::FromString(name);
}

// Calls visit(property, element member, registration member) for the six
// control elements in property order: the three switches, then the three
// value controls.
template <typename Visit>
void ChargingProfileElement::ForEachControl(Visit&& visit) {
    using P = ChargingProfileElement;
    // Passes member pointers rather than values. This lets one static function serve both const
    // and non-const callers, and lets callers reach both the element and its registration slot
    // through `this->*`.
    visit(Property::autounlockAc, &P::m_autounlock_ac, &P::m_autounlock_ac_observer);
    visit(Property::autounlockDc, &P::m_autounlock_dc, &P::m_autounlock_dc_observer);
    visit(Property::maxChargeCurrent, &P::m_max_charge_current, &P::m_max_charge_current_observer);
    visit(Property::minSoc, &P::m_min_soc, &P::m_min_soc_observer);
    visit(Property::targetRange, &P::m_target_range, &P::m_target_range_observer);
    visit(Property::targetSoc, &P::m_target_soc, &P::m_target_soc_observer);
}

// All six slots are filled before the delegated constructor registers them. Returning true is what
// makes it call `RegisterForControlElements`, which also marks the six properties set.
ChargingProfileElement::ChargingProfileElement(const std::string& id)
    : ChargingProfileElement(id, [](ChargingProfileElement& profile) {
          profile.m_autounlock_ac = NewSwitch(AutounlockValues());
          profile.m_autounlock_dc = NewSwitch(AutounlockValues());
          profile.m_max_charge_current = NewSwitch(MaxChargeCurrentValues());
          profile.m_min_soc = std::make_shared<ValueControlElement>("");
          profile.m_target_range = std::make_shared<ValueControlElement>("");
          profile.m_target_soc = std::make_shared<ValueControlElement>("");
          return true;
      }) {}

ChargingProfileElement::ChargingProfileElement(const std::string& id,
                                               const std::function<bool(ChargingProfileElement&)>& init)
    : Element(id), m_values() {
    // When `init` returns false, any control elements it stored stay unobserved and their
    // properties stay unmarked.
    if (init(*this)) {
        RegisterForControlElements();
    }
}

// Lists are shared, so the copy's timer and preferred-time entries point at the same objects as
// `other`'s. The control elements are copied, so changing one through the copy does not reach
// `other`.
ChargingProfileElement::ChargingProfileElement(const ChargingProfileElement& other)
    : ChargingProfileElement(other.GetID(), other, Lists::shared) {}

// `m_values` is copied whole first, including the list pointers. In copied mode those lists are
// then replaced by per-entry copies.
ChargingProfileElement::ChargingProfileElement(const std::string& id, const ChargingProfileElement& values, Lists lists)
    : Element(id),
      m_values(values.m_values),
      m_autounlock_ac(CopyUnderNewId(values.m_autounlock_ac)),
      m_autounlock_dc(CopyUnderNewId(values.m_autounlock_dc)),
      m_max_charge_current(CopyUnderNewId(values.m_max_charge_current)),
      m_min_soc(CopyUnderNewId(values.m_min_soc)),
      m_target_range(CopyUnderNewId(values.m_target_range)),
      m_target_soc(CopyUnderNewId(values.m_target_soc)) {
    if (lists == Lists::copied) {
        m_values.chargingTimer = CopiesUnderNewIds(values.m_values.chargingTimer);
        m_values.preferredChargingTime = CopiesUnderNewIds(values.m_values.preferredChargingTime);
    }
    // Marks are copied before registration. Registration can only add marks for present control
    // elements, never remove copied ones.
    model::CopyPropertyMarks(values, *this);
    RegisterForControlElements();
}

ChargingProfileElement::~ChargingProfileElement() = default;

const std::string& ChargingProfileElement::GetSpecName() const {
    static const std::string name = "chargingProfiles";
    return name;
}

std::unique_ptr<ChargingProfileElement> ChargingProfileElement::DeepCopy(const std::string& id) const {
    // Plain `new` is used because this constructor is private, and `std::make_unique` could not
    // call it.
    return std::unique_ptr<ChargingProfileElement>(new ChargingProfileElement(id, *this, Lists::copied));
}

// The six entries run between `BeginUpdate` and `FinishUpdate`; `Removed` has no such bracket.
void ChargingProfileElement::Added() {
    BeginUpdate();
    ForEachControl([this](Property, auto element, auto) { EnterControlElement(this->*element); });
    FinishUpdate();
}

void ChargingProfileElement::Removed() {
    ForEachControl([this](Property, auto element, auto) { WithdrawControlElement(this->*element); });
}

void ChargingProfileElement::ClearProperty(Property property) {
    // `Clear` handles the properties listed in `Values::Fields`. Only the six control properties,
    // and numbers that match nothing, fall through to the loop below.
    if (model::ElementValues<ChargingProfileElement>::Clear(*this, property)) {
        return;
    }
    // A control element: the profile's mark stays; it hears of the change
    // through its registration.
    ForEachControl([this, property](Property control_property, auto element, auto) {
        // An absent control element is skipped, so clearing its property then does nothing at all.
        if (control_property == property && this->*element) {
            ClearValue(*(this->*element));
        }
    });
}

bool ChargingProfileElement::HoldsControlValue(Property property) const {
    // Stays false for a plain property, an unknown number, or an empty slot.
    bool holds = false;
    ForEachControl([this, property, &holds](Property control_property, auto element, auto) {
        if (control_property == property && this->*element) {
            holds = HoldsValue(*(this->*element));
        }
    });
    return holds;
}

std::optional<ChargingProfileElement::Property> ChargingProfileElement::ControlPropertyOf(
    const std::string& control_id) const {
    // If two slots held elements with the same id, the later one in property order would win, e.g.
    // `targetSoc` over `minSoc`.
    std::optional<Property> found;
    ForEachControl([this, &control_id, &found](Property control_property, auto element, auto) {
        if (this->*element && (this->*element)->GetID() == control_id) {
            found = control_property;
        }
    });
    return found;
}

bool ChargingProfileElement::Update(const ChargingProfileElement& other) {
    BeginUpdate();
    // Without this, each control value copied below would call `UpdateElementCallback` and notify
    // separately; here observers hear once, at the `NotifyObservers` below.
    SetControlElementsObserverActive(false);
    // The control elements' values and the other properties when set in
    // other, the values each through its checking setter.
    ForEachControl([this, &other](Property, auto element, auto) {
        // A slot empty on either side is skipped, so an update never creates or removes a control
        // element.
        if (this->*element && other.*element) {
            CopyValues(*(this->*element), *(other.*element));
        }
    });
    // Only fields marked set in `other` are copied; unset ones keep this profile's values.
    model::CopySetFields(*this, m_values, other, other.m_values);
    SetControlElementsObserverActive(true);
    NotifyObservers();
    FinishUpdate();
    // Returns true even when a control setter refused a value.
    return true;
}

bool ChargingProfileElement::operator==(const ChargingProfileElement& other) const {
    // Once `same` is false, the `&&` below skips every remaining `SameValue` call.
    bool same = model::ElementValues<ChargingProfileElement>::Equal(*this, other);
    ForEachControl([this, &other, &same](Property, auto element, auto) {
        same = same && SameValue(this->*element, other.*element);
    });
    return same;
}

SwitchValue ChargingProfileElement::GetAutounlockAc() const {
    return ValueOf(m_autounlock_ac);
}
bool ChargingProfileElement::SetAutounlockAc(SwitchValue value) {
    return SetValueOf(m_autounlock_ac, value);
}
bool ChargingProfileElement::SetAutounlockAc(const std::shared_ptr<SwitchControlElement>& element) {
    // Only the element pointer and the mark change. `m_autounlock_ac_observer` keeps watching the
    // previous element until `RegisterForControlElements` runs.
    return model::StoreProperty(*this, m_autounlock_ac, element, Property::autounlockAc);
}

SwitchValue ChargingProfileElement::GetAutounlockDc() const {
    return ValueOf(m_autounlock_dc);
}
bool ChargingProfileElement::SetAutounlockDc(SwitchValue value) {
    return SetValueOf(m_autounlock_dc, value);
}
bool ChargingProfileElement::SetAutounlockDc(const std::shared_ptr<SwitchControlElement>& element) {
    return model::StoreProperty(*this, m_autounlock_dc, element, Property::autounlockDc);
}

SwitchValue ChargingProfileElement::GetMaxChargeCurrent() const {
    return ValueOf(m_max_charge_current);
}
bool ChargingProfileElement::SetMaxChargeCurrent(SwitchValue value) {
    return SetValueOf(m_max_charge_current, value);
}
bool ChargingProfileElement::SetMaxChargeCurrent(const std::shared_ptr<SwitchControlElement>& element) {
    return model::StoreProperty(*this, m_max_charge_current, element, Property::maxChargeCurrent);
}

int ChargingProfileElement::GetMinSoc() const {
    return ValueOf(m_min_soc);
}
bool ChargingProfileElement::SetMinSoc(int value) {
    return SetValueOf(m_min_soc, value);
}
bool ChargingProfileElement::SetMinSoc(const std::shared_ptr<ValueControlElement>& element) {
    return model::StoreProperty(*this, m_min_soc, element, Property::minSoc);
}

int ChargingProfileElement::GetTargetRange() const {
    return ValueOf(m_target_range);
}
bool ChargingProfileElement::SetTargetRange(int value) {
    return SetValueOf(m_target_range, value);
}
bool ChargingProfileElement::SetTargetRange(const std::shared_ptr<ValueControlElement>& element) {
    return model::StoreProperty(*this, m_target_range, element, Property::targetRange);
}

int ChargingProfileElement::GetTargetSoc() const {
    return ValueOf(m_target_soc);
}
bool ChargingProfileElement::SetTargetSoc(int value) {
    return SetValueOf(m_target_soc, value);
}
bool ChargingProfileElement::SetTargetSoc(const std::shared_ptr<ValueControlElement>& element) {
    return model::StoreProperty(*this, m_target_soc, element, Property::targetSoc);
}

template <typename T>
bool ChargingProfileElement::AddReference(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& element,
                                          Property property) {
    // An empty entry could be neither compared nor stored; a 256th entry
    // could not be stored.
    if (!element || list.size() >= model::serialize::Schema::kMaxListLength) {
        return false;
    }
    // Unlike `AddReferenceById`, this does not check for an id already in the list, so the same
    // timer can appear twice.
    list.push_back(element);
    // Marks the list property set on every successful add, e.g. after the first timer goes into an
    // empty list.
    MarkPropertyAsSet(property);
    NotifyObservers();
    return true;
}

template <typename T>
bool ChargingProfileElement::AddReferenceById(std::vector<std::shared_ptr<T>>& list, const std::string& id,
                                              Property property) {
    // Dereferences every entry. This relies on the list holding no empty pointers, which
    // `AddReference` guarantees for entries added through it.
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&id](const std::shared_ptr<T>& element) { return element->GetID() == id; });
    if (listed) {
        return false;
    }
    // Looks the id up in the model singleton's collection for `T`. An unknown id yields an empty
    // pointer and false, leaving the list untouched.
    const std::shared_ptr<T> element = ChargingManagementExtendedModel::Instance()->GetResource<T>().Get(id);
    return element && AddReference(list, element, property);
}

template <typename T>
bool ChargingProfileElement::RemoveReference(std::vector<std::shared_ptr<T>>& list, const std::string& id) {
    // Only the first entry with a matching id is removed, so a duplicate added through the pointer
    // overload stays. Observers are notified only when something was removed.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&id](const std::shared_ptr<T>& element) { return element->GetID() == id; });
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    NotifyObservers();
    return true;
}

bool ChargingProfileElement::AddChargingTimer(const std::shared_ptr<ChargingTimerElement>& timer) {
    return AddReference(m_values.chargingTimer, timer, Property::chargingTimer);
}

bool ChargingProfileElement::AddChargingTimer(const std::string& id) {
    return AddReferenceById(m_values.chargingTimer, id, Property::chargingTimer);
}

bool ChargingProfileElement::RemoveChargingTimer(const std::string& id) {
    return RemoveReference(m_values.chargingTimer, id);
}

// Goes through `ElementValues::Clear`, since `chargingTimer` is one of the plain fields.
bool ChargingProfileElement::ClearChargingTimers() {
    ClearProperty(Property::chargingTimer);
    return true;
}

bool ChargingProfileElement::AddPreferredChargingTime(const std::shared_ptr<PreferredChargingTimeElement>& time) {
    return AddReference(m_values.preferredChargingTime, time, Property::preferredChargingTime);
}

bool ChargingProfileElement::AddPreferredChargingTime(const std::string& id) {
    return AddReferenceById(m_values.preferredChargingTime, id, Property::preferredChargingTime);
}

bool ChargingProfileElement::RemovePreferredChargingTime(const std::string& id) {
    return RemoveReference(m_values.preferredChargingTime, id);
}

bool ChargingProfileElement::ClearPreferredChargingTimes() {
    ClearProperty(Property::preferredChargingTime);
    return true;
}

bool ChargingProfileElement::StoreText(std::string& field, const std::string& text, Property property) {
    // Checks the length first, so text too long for a record leaves both the field and its mark
    // untouched.
    return model::FitsRecord(text) && model::StoreProperty(*this, field, text, property);
}

bool ChargingProfileElement::SetCustomName(const std::string& name) {
    return StoreText(m_values.customName, name, Property::customName);
}

bool ChargingProfileElement::SetElectricityTariffId(const std::string& tariff_id) {
    return StoreText(m_values.electricityTariffId, tariff_id, Property::electricityTariffId);
}

bool ChargingProfileElement::SetGpsPosition(const std::string& position) {
    return StoreText(m_values.gpsPosition, position, Property::gpsPosition);
}

bool ChargingProfileElement::SetPostalAddress(const std::string& address) {
    return StoreText(m_values.postalAddress, address, Property::postalAddress);
}

// For example, -1 cast to `unsigned long` becomes its largest value and fails the comparison. 0
// and 1000 pass, while 1001 fails.
bool ChargingProfileElement::SetGpsRadius(long radius) {
    // Negative radii are refused with the too large ones.
    return static_cast<unsigned long>(radius) <= static_cast<unsigned long>(kMaxGpsRadius) &&
           model::StoreProperty(*this, m_values.gpsRadius, radius, Property::gpsRadius);
}

bool ChargingProfileElement::SetIsChargingTimersTemporarilyDisabled(bool disabled) {
    return model::StoreProperty(*this, m_values.isChargingTimersTemporarilyDisabled, disabled,
                                Property::isChargingTimersTemporarilyDisabled);
}

bool ChargingProfileElement::SetIsExternalServiceUsed(bool used) {
    return model::StoreProperty(*this, m_values.isExternalServiceUsed, used, Property::isExternalServiceUsed);
}

bool ChargingProfileElement::SetIsOwnCurrentUsed(bool used) {
    return model::StoreProperty(*this, m_values.isOwnCurrentUsed, used, Property::isOwnCurrentUsed);
}

bool ChargingProfileElement::SetIsPreferredChargingUsed(bool used) {
    return model::StoreProperty(*this, m_values.isPreferredChargingUsed, used, Property::isPreferredChargingUsed);
}

bool ChargingProfileElement::SetIsProfileToBeActivated(bool activated) {
    return model::StoreProperty(*this, m_values.isProfileToBeActivated, activated, Property::isProfileToBeActivated);
}

bool ChargingProfileElement::SetIsSmartChargingUsed(bool used) {
    return model::StoreProperty(*this, m_values.isSmartChargingUsed, used, Property::isSmartChargingUsed);
}

const std::string& ChargingProfileElement::GetProfileTypeString() const {
    // A value that is not in the table yields the shared unknown name rather than failing.
    return model::NameOrUnknown(m_profile_type_map, m_values.profileType);
}

bool ChargingProfileElement::SetProfileType(ProfileType type) {
    // A value cast from an integer outside the table, such as 3, is refused, and the stored type
    // is left unchanged.
    return m_profile_type_map.Contains(type) &&
           model::StoreProperty(*this, m_values.profileType, type, Property::profileType);
}

bool ChargingProfileElement::SetProfileType(const std::string& name) {
    // The name must match a table entry exactly, e.g. "locationBased" maps to 1 and then still
    // passes the enum check above.
    return m_profile_type_map.Contains(name) && SetProfileType(m_profile_type_map.GetValue(name));
}

const std::string& ChargingProfileElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_values.restrictionReason);
}

bool ChargingProfileElement::SetRestrictionReason(RestrictionReason reason) {
    // Unlike `SetProfileType`, this has no table check, so an out-of-table reason is stored and
    // later reads back as unknown.
    return model::StoreProperty(*this, m_values.restrictionReason, reason, Property::restrictionReason);
}

bool ChargingProfileElement::SetRestrictionReason(const std::string& name) {
    // An unknown name is refused before any value is stored.
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

void ChargingProfileElement::RegisterForControlElements() {
    ForEachControl([this](Property property, auto element, auto registration) {
        // The property is marked only when `RegisterOwner` returns true. Marks are never cleared
        // here, so a control property marked earlier stays marked.
        if (RegisterOwner(*this, this->*element, this->*registration)) {
            MarkPropertyAsSet(property);
        }
    });
}

void ChargingProfileElement::SetControlElementsObserverActive(bool active) {
    // Only the registrations are touched; the control elements and their values stay as they are.
    ForEachControl(
        [this, active](Property, auto, auto registration) { SetRegistrationActive(this->*registration, active); });
}

void ChargingProfileElement::UpdateElementCallback(const std::string& /*id*/) {
    // The control element's id is ignored, so a change in any of the six produces the same
    // notification from the profile.
    NotifyObservers();
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
