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

using Property = ChargingProfileElement::Property;
using SwitchValue = SwitchControlElement::SwitchValue;

constexpr std::uint64_t kPropertyCount = 21;

const std::vector<std::string>& AutounlockValues() {
    static const std::vector<std::string> values{"off", "onPermanent", "onOnce"};
    return values;
}

const std::vector<std::string>& MaxChargeCurrentValues() {
    static const std::vector<std::string> values{"reduced", "max"};
    return values;
}

std::shared_ptr<SwitchControlElement> NewSwitch(const std::vector<std::string>& allowed) {
    auto control = std::make_shared<SwitchControlElement>("");
    control->SetSwitchValueConfiguration(allowed);
    return control;
}

// The value of a control element as the profile shows it; the default
// without one. The setters are the control element's own, refused without one.
SwitchValue ValueOf(const std::shared_ptr<SwitchControlElement>& control) {
    return control ? control->GetSwitchValue() : SwitchValue::reduced;
}

bool SetValueOf(const std::shared_ptr<SwitchControlElement>& control, SwitchValue value) {
    return control && control->SetSwitchValue(value);
}

int ValueOf(const std::shared_ptr<ValueControlElement>& control) {
    return control ? static_cast<int>(control->GetCurrentValue()) : 0;
}

bool SetValueOf(const std::shared_ptr<ValueControlElement>& control, int value) {
    return control && control->SetCurrentValue(static_cast<long>(value));
}

// Update copies the control elements' values through their checking setters.
void CopyValues(SwitchControlElement& to, const SwitchControlElement& from) {
    to.SetSwitchValue(from.GetSwitchValue());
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

template <typename T>
bool SameList(const std::vector<std::shared_ptr<T>>& a, const std::vector<std::shared_ptr<T>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::shared_ptr<T>& x, const std::shared_ptr<T>& y) { return SameValue(x, y); });
}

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
    return model::NameOrUnknown(m_properties_enum_map, property);
}

ChargingProfileElement::Property ChargingProfileElement::FromString(const std::string& name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

ChargingProfileElement::Property ChargingProfileElement::FromString(const char* name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

// Calls visit(property, element member, registration member) for the six
// control elements in property order: the three switches, then the three
// value controls.
template <typename Visit>
void ChargingProfileElement::ForEachControl(Visit&& visit) {
    using P = ChargingProfileElement;
    visit(Property::autounlockAc, &P::m_autounlock_ac, &P::m_autounlock_ac_observer);
    visit(Property::autounlockDc, &P::m_autounlock_dc, &P::m_autounlock_dc_observer);
    visit(Property::maxChargeCurrent, &P::m_max_charge_current, &P::m_max_charge_current_observer);
    visit(Property::minSoc, &P::m_min_soc, &P::m_min_soc_observer);
    visit(Property::targetRange, &P::m_target_range, &P::m_target_range_observer);
    visit(Property::targetSoc, &P::m_target_soc, &P::m_target_soc_observer);
}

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
    : Element(id),
      m_gps_radius(0),
      m_is_charging_timers_temporarily_disabled(false),
      m_is_external_service_used(false),
      m_is_own_current_used(false),
      m_is_preferred_charging_used(false),
      m_is_profile_to_be_activated(false),
      m_is_smart_charging_used(false),
      m_profile_type(ProfileType::locationIndependent),
      m_restriction_reason(RestrictionReason::defect) {
    if (init(*this)) {
        RegisterForControlElements();
    }
}

ChargingProfileElement::ChargingProfileElement(const ChargingProfileElement& other)
    : ChargingProfileElement(other.GetID(), other, Lists::shared) {}

ChargingProfileElement::ChargingProfileElement(const std::string& id, const ChargingProfileElement& values, Lists lists)
    : Element(id),
      m_autounlock_ac(CopyUnderNewId(values.m_autounlock_ac)),
      m_autounlock_dc(CopyUnderNewId(values.m_autounlock_dc)),
      m_charging_timer(lists == Lists::shared ? values.m_charging_timer : CopiesUnderNewIds(values.m_charging_timer)),
      m_custom_name(values.m_custom_name),
      m_electricity_tariff_id(values.m_electricity_tariff_id),
      m_gps_position(values.m_gps_position),
      m_gps_radius(values.m_gps_radius),
      m_is_charging_timers_temporarily_disabled(values.m_is_charging_timers_temporarily_disabled),
      m_is_external_service_used(values.m_is_external_service_used),
      m_is_own_current_used(values.m_is_own_current_used),
      m_is_preferred_charging_used(values.m_is_preferred_charging_used),
      m_is_profile_to_be_activated(values.m_is_profile_to_be_activated),
      m_is_smart_charging_used(values.m_is_smart_charging_used),
      m_max_charge_current(CopyUnderNewId(values.m_max_charge_current)),
      m_min_soc(CopyUnderNewId(values.m_min_soc)),
      m_postal_address(values.m_postal_address),
      m_preferred_charging_time(lists == Lists::shared ? values.m_preferred_charging_time
                                                       : CopiesUnderNewIds(values.m_preferred_charging_time)),
      m_profile_type(values.m_profile_type),
      m_restriction_reason(values.m_restriction_reason),
      m_target_range(CopyUnderNewId(values.m_target_range)),
      m_target_soc(CopyUnderNewId(values.m_target_soc)) {
    model::CopyPropertyMarks(values, *this);
    RegisterForControlElements();
}

ChargingProfileElement::~ChargingProfileElement() = default;

const std::string& ChargingProfileElement::GetSpecName() const {
    static const std::string name = "chargingProfiles";
    return name;
}

std::unique_ptr<ChargingProfileElement> ChargingProfileElement::DeepCopy(const std::string& id) const {
    return std::unique_ptr<ChargingProfileElement>(new ChargingProfileElement(id, *this, Lists::copied));
}

void ChargingProfileElement::Added() {
    BeginUpdate();
    ForEachControl([this](Property, auto element, auto) { EnterControlElement(this->*element); });
    FinishUpdate();
}

void ChargingProfileElement::Removed() {
    ForEachControl([this](Property, auto element, auto) { WithdrawControlElement(this->*element); });
}

void ChargingProfileElement::ClearProperty(Property property) {
    switch (property) {
        case Property::chargingTimer:
            model::ResetProperty(*this, m_charging_timer, {}, property);
            break;
        case Property::customName:
            model::ResetProperty(*this, m_custom_name, {}, property);
            break;
        case Property::electricityTariffId:
            model::ResetProperty(*this, m_electricity_tariff_id, {}, property);
            break;
        case Property::gpsPosition:
            model::ResetProperty(*this, m_gps_position, {}, property);
            break;
        case Property::gpsRadius:
            model::ResetProperty(*this, m_gps_radius, 0L, property);
            break;
        case Property::isChargingTimersTemporarilyDisabled:
            model::ResetProperty(*this, m_is_charging_timers_temporarily_disabled, false, property);
            break;
        case Property::isExternalServiceUsed:
            model::ResetProperty(*this, m_is_external_service_used, false, property);
            break;
        case Property::isOwnCurrentUsed:
            model::ResetProperty(*this, m_is_own_current_used, false, property);
            break;
        case Property::isPreferredChargingUsed:
            model::ResetProperty(*this, m_is_preferred_charging_used, false, property);
            break;
        case Property::isProfileToBeActivated:
            model::ResetProperty(*this, m_is_profile_to_be_activated, false, property);
            break;
        case Property::isSmartChargingUsed:
            model::ResetProperty(*this, m_is_smart_charging_used, false, property);
            break;
        case Property::postalAddress:
            model::ResetProperty(*this, m_postal_address, {}, property);
            break;
        case Property::preferredChargingTime:
            model::ResetProperty(*this, m_preferred_charging_time, {}, property);
            break;
        case Property::profileType:
            model::ResetProperty(*this, m_profile_type, ProfileType::locationIndependent, property);
            break;
        case Property::restrictionReason:
            model::ResetProperty(*this, m_restriction_reason, RestrictionReason::defect, property);
            break;
        case Property::autounlockAc:
        case Property::autounlockDc:
        case Property::maxChargeCurrent:
        case Property::minSoc:
        case Property::targetRange:
        case Property::targetSoc:
            // The profile's mark stays; it hears of the change through its registration.
            ForEachControl([this, property](Property control_property, auto element, auto) {
                if (control_property == property && this->*element) {
                    ClearValue(*(this->*element));
                }
            });
            break;
    }
}

bool ChargingProfileElement::Update(const ChargingProfileElement& other) {
    BeginUpdate();
    SetControlElementsObserverActive(false);
    // In property order: the control elements' values always, each through
    // its checking setter; the other properties when set in other.
    for (std::uint64_t number = 1; number <= kPropertyCount; ++number) {
        const auto property = static_cast<Property>(number);
        bool control = false;
        ForEachControl([this, &other, property, &control](Property control_property, auto element, auto) {
            if (control_property == property) {
                control = true;
                if (this->*element && other.*element) {
                    CopyValues(*(this->*element), *(other.*element));
                }
            }
        });
        if (!control && other.IsPropertySet(property)) {
            MarkPropertyAsSet(property);
            CopyProperty(other, property);
        }
    }
    SetControlElementsObserverActive(true);
    NotifyObservers();
    FinishUpdate();
    return true;
}

void ChargingProfileElement::CopyProperty(const ChargingProfileElement& other, Property property) {
    switch (property) {
        case Property::chargingTimer:
            m_charging_timer = other.m_charging_timer;
            break;
        case Property::customName:
            m_custom_name = other.m_custom_name;
            break;
        case Property::electricityTariffId:
            m_electricity_tariff_id = other.m_electricity_tariff_id;
            break;
        case Property::gpsPosition:
            m_gps_position = other.m_gps_position;
            break;
        case Property::gpsRadius:
            m_gps_radius = other.m_gps_radius;
            break;
        case Property::isChargingTimersTemporarilyDisabled:
            m_is_charging_timers_temporarily_disabled = other.m_is_charging_timers_temporarily_disabled;
            break;
        case Property::isExternalServiceUsed:
            m_is_external_service_used = other.m_is_external_service_used;
            break;
        case Property::isOwnCurrentUsed:
            m_is_own_current_used = other.m_is_own_current_used;
            break;
        case Property::isPreferredChargingUsed:
            m_is_preferred_charging_used = other.m_is_preferred_charging_used;
            break;
        case Property::isProfileToBeActivated:
            m_is_profile_to_be_activated = other.m_is_profile_to_be_activated;
            break;
        case Property::isSmartChargingUsed:
            m_is_smart_charging_used = other.m_is_smart_charging_used;
            break;
        case Property::postalAddress:
            m_postal_address = other.m_postal_address;
            break;
        case Property::preferredChargingTime:
            m_preferred_charging_time = other.m_preferred_charging_time;
            break;
        case Property::profileType:
            m_profile_type = other.m_profile_type;
            break;
        case Property::restrictionReason:
            m_restriction_reason = other.m_restriction_reason;
            break;
        case Property::autounlockAc:
        case Property::autounlockDc:
        case Property::maxChargeCurrent:
        case Property::minSoc:
        case Property::targetRange:
        case Property::targetSoc:
            break;  // control elements: their values, not the elements
    }
}

bool ChargingProfileElement::operator==(const ChargingProfileElement& other) const {
    return model::SamePropertyMarks(*this, other) && SameValue(m_autounlock_ac, other.m_autounlock_ac) &&
           SameValue(m_autounlock_dc, other.m_autounlock_dc) && SameList(m_charging_timer, other.m_charging_timer) &&
           m_custom_name == other.m_custom_name && m_electricity_tariff_id == other.m_electricity_tariff_id &&
           m_gps_position == other.m_gps_position && m_gps_radius == other.m_gps_radius &&
           m_is_charging_timers_temporarily_disabled == other.m_is_charging_timers_temporarily_disabled &&
           m_is_external_service_used == other.m_is_external_service_used &&
           m_is_own_current_used == other.m_is_own_current_used &&
           m_is_preferred_charging_used == other.m_is_preferred_charging_used &&
           m_is_profile_to_be_activated == other.m_is_profile_to_be_activated &&
           m_is_smart_charging_used == other.m_is_smart_charging_used &&
           SameValue(m_max_charge_current, other.m_max_charge_current) && SameValue(m_min_soc, other.m_min_soc) &&
           m_postal_address == other.m_postal_address &&
           SameList(m_preferred_charging_time, other.m_preferred_charging_time) &&
           m_profile_type == other.m_profile_type && m_restriction_reason == other.m_restriction_reason &&
           SameValue(m_target_range, other.m_target_range) && SameValue(m_target_soc, other.m_target_soc);
}

SwitchValue ChargingProfileElement::GetAutounlockAc() const {
    return ValueOf(m_autounlock_ac);
}
bool ChargingProfileElement::SetAutounlockAc(SwitchValue value) {
    return SetValueOf(m_autounlock_ac, value);
}
bool ChargingProfileElement::SetAutounlockAc(const std::shared_ptr<SwitchControlElement>& element) {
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
    list.push_back(element);
    MarkPropertyAsSet(property);
    NotifyObservers();
    return true;
}

template <typename T>
bool ChargingProfileElement::AddReferenceById(std::vector<std::shared_ptr<T>>& list, const std::string& id,
                                              Property property) {
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&id](const std::shared_ptr<T>& element) { return element->GetID() == id; });
    if (listed) {
        return false;
    }
    const std::shared_ptr<T> element = ChargingManagementExtendedModel::Instance()->GetResource<T>().Get(id);
    return element && AddReference(list, element, property);
}

template <typename T>
bool ChargingProfileElement::RemoveReference(std::vector<std::shared_ptr<T>>& list, const std::string& id) {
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
    return AddReference(m_charging_timer, timer, Property::chargingTimer);
}

bool ChargingProfileElement::AddChargingTimer(const std::string& id) {
    return AddReferenceById(m_charging_timer, id, Property::chargingTimer);
}

bool ChargingProfileElement::RemoveChargingTimer(const std::string& id) {
    return RemoveReference(m_charging_timer, id);
}

bool ChargingProfileElement::ClearChargingTimers() {
    ClearProperty(Property::chargingTimer);
    return true;
}

bool ChargingProfileElement::AddPreferredChargingTime(const std::shared_ptr<PreferredChargingTimeElement>& time) {
    return AddReference(m_preferred_charging_time, time, Property::preferredChargingTime);
}

bool ChargingProfileElement::AddPreferredChargingTime(const std::string& id) {
    return AddReferenceById(m_preferred_charging_time, id, Property::preferredChargingTime);
}

bool ChargingProfileElement::RemovePreferredChargingTime(const std::string& id) {
    return RemoveReference(m_preferred_charging_time, id);
}

bool ChargingProfileElement::ClearPreferredChargingTimes() {
    ClearProperty(Property::preferredChargingTime);
    return true;
}

bool ChargingProfileElement::StoreText(std::string& field, const std::string& text, Property property) {
    return model::FitsRecord(text) && model::StoreProperty(*this, field, text, property);
}

bool ChargingProfileElement::SetCustomName(const std::string& name) {
    return StoreText(m_custom_name, name, Property::customName);
}

bool ChargingProfileElement::SetElectricityTariffId(const std::string& tariff_id) {
    return StoreText(m_electricity_tariff_id, tariff_id, Property::electricityTariffId);
}

bool ChargingProfileElement::SetGpsPosition(const std::string& position) {
    return StoreText(m_gps_position, position, Property::gpsPosition);
}

bool ChargingProfileElement::SetPostalAddress(const std::string& address) {
    return StoreText(m_postal_address, address, Property::postalAddress);
}

bool ChargingProfileElement::SetGpsRadius(long radius) {
    // Negative radii are refused with the too large ones.
    return static_cast<unsigned long>(radius) <= static_cast<unsigned long>(kMaxGpsRadius) &&
           model::StoreProperty(*this, m_gps_radius, radius, Property::gpsRadius);
}

bool ChargingProfileElement::SetIsChargingTimersTemporarilyDisabled(bool disabled) {
    return model::StoreProperty(*this, m_is_charging_timers_temporarily_disabled, disabled,
                                Property::isChargingTimersTemporarilyDisabled);
}

bool ChargingProfileElement::SetIsExternalServiceUsed(bool used) {
    return model::StoreProperty(*this, m_is_external_service_used, used, Property::isExternalServiceUsed);
}

bool ChargingProfileElement::SetIsOwnCurrentUsed(bool used) {
    return model::StoreProperty(*this, m_is_own_current_used, used, Property::isOwnCurrentUsed);
}

bool ChargingProfileElement::SetIsPreferredChargingUsed(bool used) {
    return model::StoreProperty(*this, m_is_preferred_charging_used, used, Property::isPreferredChargingUsed);
}

bool ChargingProfileElement::SetIsProfileToBeActivated(bool activated) {
    return model::StoreProperty(*this, m_is_profile_to_be_activated, activated, Property::isProfileToBeActivated);
}

bool ChargingProfileElement::SetIsSmartChargingUsed(bool used) {
    return model::StoreProperty(*this, m_is_smart_charging_used, used, Property::isSmartChargingUsed);
}

const std::string& ChargingProfileElement::GetProfileTypeString() const {
    return model::NameOrUnknown(m_profile_type_map, m_profile_type);
}

bool ChargingProfileElement::SetProfileType(ProfileType type) {
    return m_profile_type_map.Contains(type) &&
           model::StoreProperty(*this, m_profile_type, type, Property::profileType);
}

bool ChargingProfileElement::SetProfileType(const std::string& name) {
    return m_profile_type_map.Contains(name) && SetProfileType(m_profile_type_map.GetValue(name));
}

const std::string& ChargingProfileElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_restriction_reason);
}

bool ChargingProfileElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_restriction_reason, reason, Property::restrictionReason);
}

bool ChargingProfileElement::SetRestrictionReason(const std::string& name) {
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

void ChargingProfileElement::RegisterForControlElements() {
    ForEachControl([this](Property property, auto element, auto registration) {
        if (RegisterOwner(*this, this->*element, this->*registration)) {
            MarkPropertyAsSet(property);
        }
    });
}

void ChargingProfileElement::SetControlElementsObserverActive(bool active) {
    ForEachControl(
        [this, active](Property, auto, auto registration) { SetRegistrationActive(this->*registration, active); });
}

void ChargingProfileElement::UpdateElementCallback(const std::string& /*id*/) {
    NotifyObservers();
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
