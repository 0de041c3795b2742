/*
 * Holds the charging-management model: collections of profiles, charging timers, preferred
 * charging times and control elements, plus three single elements (next charging timer, settings,
 * reset to factory data) held directly. Every add and remove consults the coding data set from
 * ltpv::CurrentParameter, which decides whether timers and preferred times belong to one profile
 * each or are shared by all profiles; the Attached traits let both kinds follow one set of rules.
 * Each change notifies the observers of its element type, and the single elements' own changes are
 * forwarded as updates. ExportResources and ImportResources move the whole model through the
 * registered serializer, and CanImport refuses data the model could not hold.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_schema.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/validator.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "BasicFunctions/model/error_code.h"
#include "BasicFunctions/model/serializer.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_set>

namespace basic_functions {
namespace charging_management_extended_model {

namespace {

using error_code::Reason;
using Result = ChargingManagementExtendedModel::Result;
using ProfileType = ChargingProfileElement::ProfileType;

// A success carries error code 0.
Result Succeeded() {
    return {true, 0u};
}

// Packs resource, reason and property into the code a client receives; property names the
// offending list and is 0 when no list is meant.
Result Failed(error_code::Resource resource, Reason reason, std::uint8_t property = 0) {
    error_code::Builder code;
    code << resource << reason << property;
    return {false, code.GetCode()};
}

// How profiles refer to timers and to preferred times, and the parameters
// and codes of each.
template <typename T>
struct Attached;

// Charging timers take their limits and fix flag from the coding data set, are refused with
// TooManyTimers or NumberOfTimersFix, and are listed in the profile's chargingTimer property.
template <>
struct Attached<ChargingTimerElement> {
    using T = ChargingTimerElement;
    static constexpr Reason kTooMany = Reason::TooManyTimers;
    static constexpr Reason kFix = Reason::NumberOfTimersFix;
    static constexpr auto kList = ChargingProfileElement::Property::chargingTimer;
    static bool PerProfile(const ltpv::Parameter& p) { return p.p_blChargingTimersPerProfile; }
    static unsigned Max(const ltpv::Parameter& p) { return p.p_u8MaxChargingTimers; }
    static bool Fix(const ltpv::Parameter& p) { return p.p_blNumberOfTimersFix; }
    static Result Validate(const T& timer) { return Validator::Add(timer); }
    static Result CanAdd(const ChargingProfileElement& profile) { return Validator::CanAddChargingTimer(profile); }
    static std::vector<std::shared_ptr<T>> Of(const ChargingProfileElement& profile) {
        return profile.GetChargingTimers();
    }
    static void Attach(ChargingProfileElement& profile, const std::string& id) { profile.AddChargingTimer(id); }
    static void Attach(ChargingProfileElement& profile, const std::shared_ptr<T>& timer) {
        profile.AddChargingTimer(timer);
    }
    static void Detach(ChargingProfileElement& profile, const std::string& id) { profile.RemoveChargingTimer(id); }
    static void DetachAll(ChargingProfileElement& profile) { profile.ClearChargingTimers(); }
};

// The same rules for preferred charging times, listed in the profile's preferredChargingTime
// property.
template <>
struct Attached<PreferredChargingTimeElement> {
    using T = PreferredChargingTimeElement;
    static constexpr Reason kTooMany = Reason::TooManyPreferredTimes;
    static constexpr Reason kFix = Reason::NumberOfPreferredTimesFix;
    static constexpr auto kList = ChargingProfileElement::Property::preferredChargingTime;
    static bool PerProfile(const ltpv::Parameter& p) { return p.p_blPreferredChargingTimesPerProfile; }
    static unsigned Max(const ltpv::Parameter& p) { return p.p_u8MaxPreferredChargingTimes; }
    static bool Fix(const ltpv::Parameter& p) { return p.p_blNumberOfPreferredTimesFix; }
    static Result Validate(const T& time) { return Validator::Add(time); }
    static Result CanAdd(const ChargingProfileElement& profile) {
        return Validator::CanAddPreferredChargingTime(profile);
    }
    static std::vector<std::shared_ptr<T>> Of(const ChargingProfileElement& profile) {
        return profile.GetPreferredChargingTimes();
    }
    static void Attach(ChargingProfileElement& profile, const std::string& id) { profile.AddPreferredChargingTime(id); }
    static void Attach(ChargingProfileElement& profile, const std::shared_ptr<T>& time) {
        profile.AddPreferredChargingTime(time);
    }
    static void Detach(ChargingProfileElement& profile, const std::string& id) {
        profile.RemovePreferredChargingTime(id);
    }
    static void DetachAll(ChargingProfileElement& profile) { profile.ClearPreferredChargingTimes(); }
};

// Whether the profile's list names the timer (preferred time) of this id.
template <typename T>
bool Refers(const ChargingProfileElement& profile, const std::string& id) {
    // Of returns a copy of the list; a null entry never counts as a reference.
    const auto list = Attached<T>::Of(profile);
    return std::any_of(list.begin(), list.end(),
                       [&id](const std::shared_ptr<T>& element) { return element && element->GetID() == id; });
}

// Whether a profile of the collection other than the one of `owner`'s id
// names the timer (preferred time) of this id.
template <typename T>
bool HeldByAnother(const model::Resource<ChargingProfileElement>& profiles, const std::string& owner,
                   const std::string& id) {
    // Only ids are compared, so a profile with a different object under the same id still counts
    // as holding it.
    for (const auto& [other_id, other] : profiles.GetElements()) {
        if (other_id != owner && Refers<T>(*other, id)) {
            return true;
        }
    }
    return false;
}

// How many timers (preferred times) the model holds at most: the parameter
// set's count per profile when each profile has its own.
template <typename T>
unsigned Limit(const ltpv::Parameter& parameter) {
    // For example, 4 timers per profile and 3 profiles allow 12 timers; in shared mode the limit
    // is 4. Both factors are 8-bit, so the product fits in unsigned.
    return Attached<T>::PerProfile(parameter) ? Attached<T>::Max(parameter) * parameter.p_u8MaxChargingProfiles
                                              : Attached<T>::Max(parameter);
}

// Why `count` elements (named `what`) exceed `limit`, with the reason a
// client's add would have been refused with.
std::optional<std::string> Excess(std::size_t count, unsigned limit, const char* what, const char* reason) {
    // A count equal to the limit is allowed.
    if (count <= limit) {
        return std::nullopt;
    }
    // For example: "13 charging timers, more than the 12 the coding data set allows
    // (TooManyTimers)".
    return std::to_string(count) + " " + what + ", more than the " + std::to_string(limit) +
           " the coding data set allows (" + reason + ")";
}

// Replaces the profile's references by references to every element of the
// collection, in insertion order (shared mode).
template <typename T>
void AttachAll(ChargingProfileElement& profile, const model::Resource<T>& collection) {
    // Clears the list first, so no reference to an element outside the collection survives.
    Attached<T>::DetachAll(profile);
    for (const std::shared_ptr<T>& element : collection.GetAll()) {
        Attached<T>::Attach(profile, element);
    }
}

}  // namespace

// Coding values up to navigationBased map to the enumerator of the same number; any higher value
// falls back to locationBased.
ChargingProfileElement::ProfileType ProfileTypeOfCoding(std::uint8_t value) {
    return value <= static_cast<std::uint8_t>(ProfileType::navigationBased) ? static_cast<ProfileType>(value)
                                                                            : ProfileType::locationBased;
}

// The single model, created by Instance and destroyed by Reset.
ChargingManagementExtendedModel* ChargingManagementExtendedModel::m_instance = nullptr;

// Init runs exactly once per created model: on the first call, and on the first call after a
// Reset.
ChargingManagementExtendedModel* ChargingManagementExtendedModel::Instance() {
    if (m_instance == nullptr) {
        m_instance = new ChargingManagementExtendedModel();
        m_instance->Init();
    }
    return m_instance;
}

void ChargingManagementExtendedModel::Reset() {
    // Deleting the model drops all of its elements; pointers obtained before a Reset must not be
    // used afterwards.
    delete m_instance;
    m_instance = nullptr;
}

ChargingManagementExtendedModel::ChargingManagementExtendedModel() = default;

ChargingManagementExtendedModel::~ChargingManagementExtendedModel() = default;

void ChargingManagementExtendedModel::Init() {
    m_serializer = std::make_unique<model::serialize::Serializer>();
    // Only schema v1 is registered, so both import and export go through it.
    m_serializer->RegisterSchema(std::make_unique<v1::ChargingManagementExtendedSchema>());

    // Each single element starts with the empty id; Get returns it only for the id it currently
    // has.
    m_next_charging_timer = std::make_shared<NextChargingTimerElement>("");
    // A new next charging timer starts with its skip state set to timerActive.
    m_next_charging_timer->SetSkipTimerState(SwitchControlElement::SwitchValue::timerActive);
    m_next_charging_timer->Added();
    // From here on, changes to the element reach the model's observers as updates of its type.
    m_next_charging_timer_observer = Forward(*m_next_charging_timer);

    m_settings = std::make_shared<SettingElement>("");
    m_settings->Added();
    m_settings_observer = Forward(*m_settings);

    m_reset_to_factory_data = std::make_shared<ResetToFactoryDataElement>("");
    m_reset_to_factory_data->Added();
    m_reset_to_factory_data_observer = Forward(*m_reset_to_factory_data);
}

template <typename T>
std::unique_ptr<model::ElementObserverReference> ChargingManagementExtendedModel::Forward(T& element) {
    // The returned reference holds the registration; ReplaceSingleElement resets it before it
    // swaps in a new element.
    return element.RegisterObserver(
        [this](const std::string& id) { NotifyObservers<T>(model::ObserverCallback::Update, id); });
}

template <typename T>
const std::shared_ptr<T>* ChargingManagementExtendedModel::SingleElement() const noexcept {
    // Chosen at compile time; any other type yields nullptr, which Get and EachElement never
    // dereference because they test kIsSingleElement first.
    if constexpr (std::is_same_v<T, NextChargingTimerElement>) {
        return &m_next_charging_timer;
    } else if constexpr (std::is_same_v<T, SettingElement>) {
        return &m_settings;
    } else if constexpr (std::is_same_v<T, ResetToFactoryDataElement>) {
        return &m_reset_to_factory_data;
    } else {
        return nullptr;
    }
}

template <typename T>
std::shared_ptr<T> ChargingManagementExtendedModel::Get(const std::string& id) const {
    if constexpr (kIsSingleElement<T>) {
        const std::shared_ptr<T>& element = *SingleElement<T>();
        // A single element answers only to its current id.
        return element && element->GetID() == id ? element : nullptr;
    } else {
        return GetResource<T>().Get(id);
    }
}

template <typename T>
void ChargingManagementExtendedModel::EachElement(const std::function<void(const T&)>& fn) const {
    if constexpr (kIsSingleElement<T>) {
        // Held for the call: fn may replace the element.
        const std::shared_ptr<T> element = *SingleElement<T>();
        if (element) {
            fn(*element);
        }
    } else {
        // A copy: fn may change the collection.
        for (const std::shared_ptr<T>& element : GetResource<T>().GetAll()) {
            fn(*element);
        }
    }
}

bool ChargingManagementExtendedModel::KeepsControlValue(ChargingProfileElement::Property property) const {
    using Property = ChargingProfileElement::Property;
    // When a basic profile exists, it alone decides which control values are kept.
    if (m_basic_profile) {
        return m_basic_profile->HoldsControlValue(property);
    }
    // Without a basic profile, exactly these five properties keep their control values.
    return property == Property::targetSoc || property == Property::minSoc || property == Property::maxChargeCurrent ||
           property == Property::autounlockAc || property == Property::autounlockDc;
}

// The first profile that owns a control with this id decides; an id that no profile controls is
// not kept.
bool ChargingManagementExtendedModel::KeepsControlValue(const std::string& control_id) const {
    for (const std::shared_ptr<ChargingProfileElement>& profile : GetResource<ChargingProfileElement>().GetAll()) {
        if (const auto property = profile->ControlPropertyOf(control_id)) {
            return KeepsControlValue(*property);
        }
    }
    return false;
}

template <>
std::unique_ptr<ChargingProfileElement> ChargingManagementExtendedModel::Create<ChargingProfileElement>(
    const std::string& id) const {
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    std::unique_ptr<ChargingProfileElement> profile;
    // With a basic profile, a new profile is a deep copy of it, typed by the coded profile type;
    // without one, it starts empty.
    if (m_basic_profile) {
        profile = m_basic_profile->DeepCopy(id);
        profile->SetProfileType(ProfileTypeOfCoding(parameter.p_u8ProfileType));
        // The template lies outside the model, where the vehicle's zone
        // offsets do not reach its times of day: the copies take the one in
        // force now, as a write does.
        for (const auto& timer : profile->GetChargingTimers()) {
            timer->SetDepartureTime(timer->GetDepartureTime());
        }
        for (const auto& time : profile->GetPreferredChargingTimes()) {
            time->SetStartTime(time->GetStartTime());
            time->SetEndTime(time->GetEndTime());
        }
    } else {
        profile = std::make_unique<ChargingProfileElement>(id);
    }
    // In shared mode, the copy's own lists are replaced by the model's whole collection.
    if (!parameter.p_blChargingTimersPerProfile) {
        AttachAll(*profile, GetResource<ChargingTimerElement>());
    }
    if (!parameter.p_blPreferredChargingTimesPerProfile) {
        AttachAll(*profile, GetResource<PreferredChargingTimeElement>());
    }
    return profile;
}

template <>
Result ChargingManagementExtendedModel::Add<ChargingProfileElement>(const ChargingProfileElement& element) {
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    const auto resource = ChargingProfileElement::ErrorType();
    model::Resource<ChargingProfileElement>& profiles = GetResource<ChargingProfileElement>();
    // The id is checked before the limit, so an existing id is reported as ElementAlreadyExists
    // even when the model is full.
    if (profiles.Get(element.GetID())) {
        return Failed(resource, Reason::ElementAlreadyExists);
    }
    // Checked before validation: with 3 profiles allowed and 3 stored, a fourth fails with
    // TooManyProfiles whatever its content.
    if (profiles.GetElements().size() >= parameter.p_u8MaxChargingProfiles) {
        return Failed(resource, Reason::TooManyProfiles);
    }
    const Result valid = Validator::Add(element);
    if (!std::get<0>(valid)) {
        return valid;
    }
    // All four checks are evaluated before the loop; the first failure in list order is returned,
    // so a reference owned by another profile is reported before a limit.
    for (const Result& own : {CanRefer<ChargingTimerElement>(element), CanRefer<PreferredChargingTimeElement>(element),
                              Fits<ChargingTimerElement>(element), Fits<PreferredChargingTimeElement>(element)}) {
        if (!std::get<0>(own)) {
            return own;
        }
    }
    // The model stores a copy; the caller's element stays unchanged.
    const auto profile = std::make_shared<ChargingProfileElement>(element);
    // In per-profile mode, the profile's own timers join the collection, and each is announced as
    // added before the profile is.
    if (parameter.p_blChargingTimersPerProfile) {
        for (const auto& timer : profile->GetChargingTimers()) {
            GetResource<ChargingTimerElement>().Add(timer);
            NotifyObservers<ChargingTimerElement>(model::ObserverCallback::Add, timer->GetID());
        }
    } else {
        // In shared mode, any timers the element named are replaced by the whole collection.
        AttachAll(*profile, GetResource<ChargingTimerElement>());
    }
    if (parameter.p_blPreferredChargingTimesPerProfile) {
        for (const auto& time : profile->GetPreferredChargingTimes()) {
            GetResource<PreferredChargingTimeElement>().Add(time);
            NotifyObservers<PreferredChargingTimeElement>(model::ObserverCallback::Add, time->GetID());
        }
    } else {
        AttachAll(*profile, GetResource<PreferredChargingTimeElement>());
    }
    // The profile is added after its timers and times, so observers told of the profile already
    // find them.
    profiles.Add(profile);
    NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Add, profile->GetID());
    return Succeeded();
}

template <>
Result ChargingManagementExtendedModel::Add<ChargingTimerElement>(const ChargingTimerElement& element) {
    return AddAttached(element);
}

template <>
Result ChargingManagementExtendedModel::Add<PreferredChargingTimeElement>(const PreferredChargingTimeElement& element) {
    return AddAttached(element);
}

template <typename T>
Result ChargingManagementExtendedModel::AddAttached(const T& element) {
    using Rules = Attached<T>;
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    const auto resource = T::ErrorType();
    model::Resource<T>& collection = GetResource<T>();
    if (collection.Get(element.GetID())) {
        return Failed(resource, Reason::ElementAlreadyExists);
    }
    const bool per_profile = Rules::PerProfile(parameter);
    // The limit counts the whole collection across all profiles, not the active profile's list.
    if (collection.GetElements().size() >= Limit<T>(parameter)) {
        return Failed(resource, Rules::kTooMany);
    }
    // With the fix flag set, clients can still add only when the coding sets p_blGrundprofil.
    if (Rules::Fix(parameter) && !parameter.p_blGrundprofil) {
        return Failed(resource, Rules::kFix);
    }
    const Result valid = Rules::Validate(element);
    if (!std::get<0>(valid)) {
        return valid;
    }

    const auto copy = std::make_shared<T>(element);
    const std::string id = copy->GetID();
    // In shared mode, the element is stored and attached by id to every profile, and each profile
    // is announced as updated.
    if (!per_profile) {
        collection.Add(copy);
        for (const auto& profile : GetResource<ChargingProfileElement>().GetAll()) {
            Rules::Attach(*profile, id);
            NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Update, profile->GetID());
        }
    } else if (const auto active = m_settings->GetActiveProfile()) {
        const Result fits = Rules::CanAdd(*active);
        if (!std::get<0>(fits)) {
            return fits;
        }
        collection.Add(copy);
        Rules::Attach(*active, id);
        NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Update, active->GetID());
    } else {
        // In per-profile mode with no active profile, the element is stored but no profile names
        // it.
        collection.Add(copy);
    }
    // The element itself is announced after the profiles that now name it.
    NotifyObservers<T>(model::ObserverCallback::Add, id);
    return Succeeded();
}

template <>
Result ChargingManagementExtendedModel::Remove<ChargingProfileElement>(const std::string& id) {
    model::Resource<ChargingProfileElement>& profiles = GetResource<ChargingProfileElement>();
    const auto profile = profiles.Get(id);
    if (!profile) {
        return Failed(ChargingProfileElement::ErrorType(), Reason::ElementNotFound);
    }
    // The location-independent profile can never be removed.
    if (profile->GetProfileType() == ProfileType::locationIndependent) {
        return Failed(ChargingProfileElement::ErrorType(), Reason::BaseprofileDeletionForbidden);
    }
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    // In per-profile mode, the profile's elements leave with it unless another profile also names
    // them; shared collections stay as they are.
    if (parameter.p_blChargingTimersPerProfile) {
        RemoveOwned<ChargingTimerElement>(profile);
    }
    if (parameter.p_blPreferredChargingTimesPerProfile) {
        RemoveOwned<PreferredChargingTimeElement>(profile);
    }
    // Removed after RemoveOwned, which leaves this profile's own list alone.
    profiles.Remove(profile);
    // IsPropertySet is tested first, so an unset active profile is never compared.
    if (m_settings->IsPropertySet(SettingElement::Property::activeProfile) &&
        m_settings->GetActiveProfile() == profile) {
        // The setting's own notification is forwarded as an update; one more follows.
        m_settings->SetActiveProfile(nullptr);
        NotifyObservers<SettingElement>(model::ObserverCallback::Update, m_settings->GetID());
    }
    // The profile's removal is announced after the settings update.
    NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Remove, id);
    // Clears the next charging timer if its timer has just left the collection.
    DropRemovedNextTimer();
    return Succeeded();
}

template <>
Result ChargingManagementExtendedModel::Remove<ChargingTimerElement>(const std::string& id) {
    return RemoveAttached<ChargingTimerElement>(id);
}

template <>
Result ChargingManagementExtendedModel::Remove<PreferredChargingTimeElement>(const std::string& id) {
    return RemoveAttached<PreferredChargingTimeElement>(id);
}

template <typename T>
Result ChargingManagementExtendedModel::RemoveAttached(const std::string& id) {
    const auto element = GetResource<T>().Get(id);
    if (!element) {
        return Failed(T::ErrorType(), Reason::ElementNotFound);
    }
    // The fix flag forbids every removal, with no p_blGrundprofil exception as AddAttached has.
    if (Attached<T>::Fix(ltpv::CurrentParameter())) {
        return Failed(T::ErrorType(), Attached<T>::kFix);
    }
    // With no exception, the element is detached from every profile.
    Leave(element, nullptr);
    NotifyObservers<T>(model::ObserverCallback::Remove, element->GetID());
    // Only a charging timer can be the next charging timer.
    if constexpr (std::is_same_v<T, ChargingTimerElement>) {
        DropRemovedNextTimer();
    }
    return Succeeded();
}

// Applies only in per-profile mode: refuses a profile that names an element another profile
// already names, with ReferenceMissing and the list's property. Example: profile A holds t1;
// writing B with t1 fails, while writing A with t1 passes through the stored check.
template <typename T>
Result ChargingManagementExtendedModel::CanRefer(const ChargingProfileElement& profile) const {
    if (!Attached<T>::PerProfile(ltpv::CurrentParameter())) {
        return Succeeded();
    }
    const model::Resource<ChargingProfileElement>& profiles = GetResource<ChargingProfileElement>();
    const auto stored = profiles.Get(profile.GetID());
    for (const std::shared_ptr<T>& element : Attached<T>::Of(profile)) {
        const std::string& id = element->GetID();
        if (stored && Refers<T>(*stored, id)) {
            continue;  // shared already, as an earlier build let it be
        }
        if (HeldByAnother<T>(profiles, profile.GetID(), id)) {
            return Failed(ChargingProfileElement::ErrorType(), Reason::ReferenceMissing,
                          static_cast<std::uint8_t>(Attached<T>::kList));
        }
    }
    return Succeeded();
}

// Explicitly instantiated here, so other translation units can link to them.
template Result ChargingManagementExtendedModel::CanRefer<ChargingTimerElement>(const ChargingProfileElement&) const;
template Result ChargingManagementExtendedModel::CanRefer<PreferredChargingTimeElement>(
    const ChargingProfileElement&) const;

// In shared mode, a write to a stored profile must name exactly the collection's elements; the
// list is then rebuilt in collection order. Example: with 3 timers stored, a list naming 2 fails
// with InvalidValue and the list's property.
template <typename T>
Result ChargingManagementExtendedModel::TakeSharedList(ChargingProfileElement& profile) const {
    if (Attached<T>::PerProfile(ltpv::CurrentParameter())) {
        return Succeeded();
    }
    if (!GetResource<ChargingProfileElement>().Get(profile.GetID())) {
        // Returns success at once in per-profile mode or for an unstored profile.
        return Succeeded();  // a new profile: its Add gives it every one
    }
    const model::Resource<T>& collection = GetResource<T>();
    const std::vector<std::shared_ptr<T>> named = Attached<T>::Of(profile);
    const bool names_all = named.size() == collection.GetElements().size() &&
                           std::all_of(named.begin(), named.end(), [&collection](const std::shared_ptr<T>& element) {
                               // Objects are compared, not ids, so a different object with a
                               // stored id does not count.
                               return element && collection.Get(element->GetID()) == element;
                           });
    if (!names_all) {
        return Failed(ChargingProfileElement::ErrorType(), Reason::InvalidValue,
                      static_cast<std::uint8_t>(Attached<T>::kList));
    }
    AttachAll(profile, collection);
    return Succeeded();
}

template Result ChargingManagementExtendedModel::TakeSharedList<ChargingTimerElement>(ChargingProfileElement&) const;
template Result ChargingManagementExtendedModel::TakeSharedList<PreferredChargingTimeElement>(
    ChargingProfileElement&) const;

template <typename T>
Result ChargingManagementExtendedModel::Fits(const ChargingProfileElement& profile) const {
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    if (!Attached<T>::PerProfile(parameter)) {
        return Succeeded();  // shared: the profile brings none of its own
    }
    const model::Resource<T>& collection = GetResource<T>();
    const std::vector<std::shared_ptr<T>> named = Attached<T>::Of(profile);
    // Only elements not yet in the collection count as arriving.
    const std::size_t arriving = static_cast<std::size_t>(
        std::count_if(named.begin(), named.end(),
                      [&collection](const std::shared_ptr<T>& element) { return !collection.Get(element->GetID()); }));
    // Example: with a limit of 12 and 10 stored, a profile naming 2 stored and 3 new timers gives
    // 13 and is refused. A profile bringing nothing new passes even when the collection is already
    // over the limit.
    if (arriving > 0 && collection.GetElements().size() + arriving > Limit<T>(parameter)) {
        return Failed(ChargingProfileElement::ErrorType(), Attached<T>::kTooMany,
                      static_cast<std::uint8_t>(Attached<T>::kList));
    }
    return Succeeded();
}

template <typename T>
void ChargingManagementExtendedModel::RemoveOwned(const std::shared_ptr<ChargingProfileElement>& profile) {
    for (const std::shared_ptr<T>& element : Attached<T>::Of(*profile)) {
        if (HeldByAnother<T>(GetResource<ChargingProfileElement>(), profile->GetID(), element->GetID())) {
            continue;  // still another profile's: it stays with that one
        }
        // Only an element still stored leaves the collection, but the Remove notice is sent either
        // way.
        if (const auto stored = GetResource<T>().Get(element->GetID())) {
            // The departing profile is excepted, so its own list is left untouched.
            Leave(stored, profile.get());
        }
        NotifyObservers<T>(model::ObserverCallback::Remove, element->GetID());
    }
}

template <typename T>
void ChargingManagementExtendedModel::Leave(const std::shared_ptr<T>& element, const ChargingProfileElement* except) {
    // Leaves the collection first, then every other profile's list.
    GetResource<T>().Remove(element);
    const std::string& id = element->GetID();
    // No profile may keep a reference that an export could not resolve.
    for (const auto& profile : GetResource<ChargingProfileElement>().GetAll()) {
        if (profile.get() != except) {
            Attached<T>::Detach(*profile, id);
        }
    }
}

// Compared by object: a timer replaced under the same id also clears the reference. Nothing
// happens when no next timer is set.
void ChargingManagementExtendedModel::DropRemovedNextTimer() {
    const auto timer = m_next_charging_timer->GetNextChargingTimer();
    if (timer && GetResource<ChargingTimerElement>().Get(timer->GetID()) != timer) {
        m_next_charging_timer->ClearProperty(NextChargingTimerElement::Property::nextChargingTimer);
    }
}

// Referenced elements come before the ones that name them: controls, then times, timers, profiles,
// and last the three single elements. The flag returned is the serializer's.
std::pair<std::string, bool> ChargingManagementExtendedModel::ExportResources() const {
    model::serialize::Serializer::Elements elements;
    const auto gather = [&elements](const auto& collection) {
        for (const auto& element : collection.GetAll()) {
            elements.push_back(element);
        }
    };
    gather(GetResource<ValueIndicationElement>());
    gather(GetResource<ValueControlElement>());
    gather(GetResource<SwitchControlElement>());
    gather(GetResource<PreferredChargingTimeElement>());
    gather(GetResource<ChargingTimerElement>());
    gather(GetResource<ChargingProfileElement>());
    elements.push_back(m_settings);
    elements.push_back(m_next_charging_timer);
    elements.push_back(m_reset_to_factory_data);
    return m_serializer->Serialize(elements);
}

// Reports the first breach found, checking in order the profile count, the timer count and the
// preferred-time count, then each profile's validation; returns nullopt when the model fits the
// coding.
std::optional<std::string> ChargingManagementExtendedModel::BreachOfParameterSet() const {
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    const auto profiles = GetResource<ChargingProfileElement>().GetAll();
    // All three counts are evaluated before the loop, and the first excess found wins.
    for (auto breach :
         {Excess(profiles.size(), parameter.p_u8MaxChargingProfiles, "charging profiles", "TooManyProfiles"),
          Excess(GetResource<ChargingTimerElement>().GetElements().size(), Limit<ChargingTimerElement>(parameter),
                 "charging timers", "TooManyTimers"),
          Excess(GetResource<PreferredChargingTimeElement>().GetElements().size(),
                 Limit<PreferredChargingTimeElement>(parameter), "preferred charging times",
                 "TooManyPreferredTimes")}) {
        if (breach) {
            return breach;
        }
    }
    for (const auto& profile : profiles) {
        const Result valid = Validator::Add(*profile);
        if (!std::get<0>(valid)) {
            // The error code is written in decimal.
            return "charging profile " + profile->GetID() +
                   " refused by the rules of the coding data set (error code " + std::to_string(std::get<1>(valid)) +
                   ")";
        }
    }
    return std::nullopt;
}

bool ChargingManagementExtendedModel::ImportResources(const std::string& data) {
    const auto read = m_serializer->DeSerialize(data);
    // A refused read leaves the model untouched; from the Clear on, the import always returns
    // true.
    if (!read.second || !CanImport(read.first)) {
        return false;
    }
    Clear();
    bool next_timer_read = false;
    bool setting_read = false;
    for (const std::shared_ptr<model::Element>& element : read.first) {
        const std::string& name = element->GetSpecName();
        // An element whose spec name matches none of these is skipped.
        if (name == "chargingProfiles") {
            GetResource<ChargingProfileElement>().Add(std::static_pointer_cast<ChargingProfileElement>(element));
        } else if (name == "chargingTimers") {
            // The stored date stays, a skipped one too: the seeding object
            // dates the timers by the vehicle's time, which may not be known yet.
            const auto timer = std::static_pointer_cast<ChargingTimerElement>(element);
            const std::string date = timer->GetDepartureDate();
            const bool dated = timer->IsPropertySet(ChargingTimerElement::Property::departureDate);
            GetResource<ChargingTimerElement>().Add(timer);
            // The date is written back after Add only when the element that was read had one set.
            if (dated) {
                timer->SetDepartureDate(date);
            }
        } else if (name == "preferredChargingTimes") {
            GetResource<PreferredChargingTimeElement>().Add(
                std::static_pointer_cast<PreferredChargingTimeElement>(element));
        } else if (name == "switchControls") {
            GetResource<SwitchControlElement>().Add(std::static_pointer_cast<SwitchControlElement>(element));
        } else if (name == "valueControls") {
            GetResource<ValueControlElement>().Add(std::static_pointer_cast<ValueControlElement>(element));
        } else if (name == "valueIndications") {
            GetResource<ValueIndicationElement>().Add(std::static_pointer_cast<ValueIndicationElement>(element));
        } else if (name == "nextChargingTimers") {
            // A single element that is read replaces the held one; when several are read, the last
            // one wins, as CanImport also assumes.
            ReplaceSingleElement(std::static_pointer_cast<NextChargingTimerElement>(element));
            next_timer_read = true;
        } else if (name == "settings") {
            ReplaceSingleElement(std::static_pointer_cast<SettingElement>(element));
            setting_read = true;
        } else if (name == "resetToFactoryData") {
            ReplaceSingleElement(std::static_pointer_cast<ResetToFactoryDataElement>(element));
        }
    }
    // Single elements not found in the data are kept, but reconciled with the collections just
    // read.
    KeepSingleElements(next_timer_read, setting_read);
    return true;
}

template <typename T>
void ChargingManagementExtendedModel::ReplaceSingleElement(const std::shared_ptr<T>& element) {
    const auto replace = [this, &element](std::shared_ptr<T>& held,
                                          std::unique_ptr<model::ElementObserverReference>& registration) {
        // The old registration is dropped first, so the old element stops forwarding to the
        // observers.
        registration.reset();
        held = element;
        registration = Forward(*held);
    };
    if constexpr (std::is_same_v<T, NextChargingTimerElement>) {
        replace(m_next_charging_timer, m_next_charging_timer_observer);
    } else if constexpr (std::is_same_v<T, SettingElement>) {
        replace(m_settings, m_settings_observer);
    } else {
        // Every other type reaching this template is the reset to factory data element.
        replace(m_reset_to_factory_data, m_reset_to_factory_data_observer);
    }
}

void ChargingManagementExtendedModel::KeepSingleElements(bool next_timer_read, bool setting_read) {
    if (!next_timer_read) {
        // Its control elements were emptied out with the collections.
        const auto enter = [](auto& collection, const auto& control) {
            if (control && !collection.Get(control->GetID())) {
                collection.Add(control);
            }
        };
        // The kept next timer's controls are entered again unless the import brought an element
        // with the same id.
        enter(GetResource<ValueIndicationElement>(), m_next_charging_timer->GetEstimatedFinishTimeDateElement());
        enter(GetResource<ValueIndicationElement>(), m_next_charging_timer->GetEstimatedStartTimeDateElement());
        enter(GetResource<SwitchControlElement>(), m_next_charging_timer->GetSkipTimerStateElement());
        // Then its timer reference is checked against the imported timers.
        DropRemovedNextTimer();
    }
    if (!setting_read) {
        const auto profile = m_settings->GetActiveProfile();
        // Compared by object: a kept setting loses any active profile that is not the stored
        // object under its id.
        if (profile && GetResource<ChargingProfileElement>().Get(profile->GetID()) != profile) {
            m_settings->ClearProperty(SettingElement::Property::activeProfile);
        }
    }
}

bool ChargingManagementExtendedModel::CanImport(const std::vector<std::shared_ptr<model::Element>>& elements) const {
    // Ids per collection (by spec name) and control elements already held by an owner.
    std::set<std::pair<std::string, std::string>> ids;
    std::unordered_set<const model::Element*> held;
    const auto hold = [&held](const std::shared_ptr<model::Element>& control) {
        // A null control passes; a control already held by another owner fails, since two owners
        // would share one element.
        return !control || held.insert(control.get()).second;
    };
    bool next_timer_read = false;
    for (const std::shared_ptr<model::Element>& element : elements) {
        const std::string& name = element->GetSpecName();
        if (name == "chargingProfiles") {
            const auto& profile = static_cast<const ChargingProfileElement&>(*element);
            // An out-of-range profile type is refused here, whereas ProfileTypeOfCoding maps
            // out-of-range coding values.
            if (static_cast<int>(profile.GetProfileType()) > static_cast<int>(ProfileType::navigationBased)) {
                return false;
            }
            if (!(hold(profile.GetAutounlockAcElement()) && hold(profile.GetAutounlockDcElement()) &&
                  hold(profile.GetMaxChargeCurrentElement()) && hold(profile.GetMinSocElement()) &&
                  hold(profile.GetTargetRangeElement()) && hold(profile.GetTargetSocElement()))) {
                return false;
            }
        } else if (name == "chargingTimers") {
            if (!hold(static_cast<const ChargingTimerElement&>(*element).GetTargetSocElement())) {
                return false;
            }
        } else if (name == "nextChargingTimers") {
            // Single elements skip the id check, so several of them may be read.
            next_timer_read = true;
            continue;
        } else if (name == "settings" || name == "resetToFactoryData") {
            continue;
        }
        // An id repeated within one spec name refuses the whole import.
        if (!ids.emplace(name, element->GetID()).second) {
            return false;  // a second element under one id would be out of the model's reach
        }
    }
    // The control elements of the next charging timer that the model ends with.
    std::shared_ptr<NextChargingTimerElement> next = m_next_charging_timer;
    if (next_timer_read) {
        // Searching from the end finds the last next charging timer read, the one ImportResources
        // ends with.
        for (auto found = elements.rbegin(); found != elements.rend(); ++found) {
            if ((*found)->GetSpecName() == "nextChargingTimers") {
                next = std::static_pointer_cast<NextChargingTimerElement>(*found);
                break;
            }
        }
    } else {
        // When it is kept, its controls are entered into the collections after the import, so
        // their ids must not clash with imported ids.
        for (const auto& control : {std::static_pointer_cast<model::Element>(next->GetEstimatedFinishTimeDateElement()),
                                    std::static_pointer_cast<model::Element>(next->GetEstimatedStartTimeDateElement()),
                                    std::static_pointer_cast<model::Element>(next->GetSkipTimerStateElement())}) {
            if (control && !ids.emplace(control->GetSpecName(), control->GetID()).second) {
                return false;
            }
        }
    }
    // Last, the final next timer's controls must not already be held by an imported profile or
    // timer.
    return hold(next->GetEstimatedFinishTimeDateElement()) && hold(next->GetEstimatedStartTimeDateElement()) &&
           hold(next->GetSkipTimerStateElement());
}

// Instantiates Get and EachElement for each listed element type, so other translation units can
// link to them.
#define ZUL_CME_MODEL_ACCESS(T)                                                                    \
    template std::shared_ptr<T> ChargingManagementExtendedModel::Get<T>(const std::string&) const; \
    template void ChargingManagementExtendedModel::EachElement<T>(const std::function<void(const T&)>&) const;

ZUL_CME_MODEL_ACCESS(ChargingProfileElement)
ZUL_CME_MODEL_ACCESS(ChargingTimerElement)
ZUL_CME_MODEL_ACCESS(NextChargingTimerElement)
ZUL_CME_MODEL_ACCESS(PreferredChargingTimeElement)
ZUL_CME_MODEL_ACCESS(ResetToFactoryDataElement)
ZUL_CME_MODEL_ACCESS(SettingElement)
ZUL_CME_MODEL_ACCESS(SwitchControlElement)
ZUL_CME_MODEL_ACCESS(ValueControlElement)
ZUL_CME_MODEL_ACCESS(ValueIndicationElement)

#undef ZUL_CME_MODEL_ACCESS

}  // namespace charging_management_extended_model
}  // namespace basic_functions
