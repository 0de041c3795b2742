/*
 * Maps a charging profile of the model to and from its REST object. Writing uses kProfileWriters,
 * one entry per property, through WriteFields. Reading copies the stored profile, or gets a new
 * one from the model, and applies kProfileReaders to it through ReadFields. The two timer lists,
 * charging timers and preferred charging times, each have two readers: one replaces the list and
 * checks its references with the model, and one lets the model apply its shared-list rule.
 * RefuseClear checks a set of properties to be removed before anything changes.
 */
#include "Adapter/naro/charging_management_extended/charging_profile_object.h"

#include "Adapter/naro/charging_management_extended/charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/kept_control_values.h"
#include "Adapter/naro/charging_management_extended/preferred_charging_time_object.h"
#include "Adapter/naro/charging_management_extended/switch_control_object.h"
#include "Adapter/naro/charging_management_extended/value_control_object.h"
#include "Adapter/naro/naro_object_mapping.h"

#include <string>
#include <tuple>

namespace adapter {
namespace naro {
namespace charging_management_extended {

// Classifies all 21 fields: six control fields, two output-only fields and thirteen free fields.
// Only the free fields have readers below.
const ChargingProfileObject::FieldRequirements ChargingProfileObject::m_field_requirements{
    {"autounlockAc", field::kControl},
    {"autounlockDc", field::kControl},
    {"maxChargeCurrent", field::kControl},
    {"minSoc", field::kControl},
    {"profileType", field::kOutputOnly},
    {"restrictionReason", field::kOutputOnly},
    {"targetRange", field::kControl},
    {"targetSoc", field::kControl},
    {"chargingTimer", field::kFree},
    {"customName", field::kFree},
    {"electricityTariffId", field::kFree},
    {"gpsPosition", field::kFree},
    {"gpsRadius", field::kFree},
    {"isChargingTimersTemporarilyDisabled", field::kFree},
    {"isExternalServiceUsed", field::kFree},
    {"isOwnCurrentUsed", field::kFree},
    {"isPreferredChargingUsed", field::kFree},
    {"isProfileToBeActivated", field::kFree},
    {"isSmartChargingUsed", field::kFree},
    {"postalAddress", field::kFree},
    {"preferredChargingTime", field::kFree},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Profile = model::ChargingProfileElement;
using ProfileProperty = Profile::Property;

// Twenty-one writers, one per property, in name order. Linked control objects are written as
// single references, the two timer lists as reference lists, and profileType and restrictionReason
// through their string getters.
const mapping::FieldWriter<Profile> kProfileWriters[] = {
    {ProfileProperty::autounlockAc, mapping::WriteReference<SwitchControlObject, &Profile::GetAutounlockAcElement>},
    {ProfileProperty::autounlockDc, mapping::WriteReference<SwitchControlObject, &Profile::GetAutounlockDcElement>},
    {ProfileProperty::chargingTimer, mapping::WriteReferences<ChargingTimerObject, &Profile::GetChargingTimers>},
    {ProfileProperty::customName, mapping::WriteString<&Profile::GetCustomName>},
    {ProfileProperty::electricityTariffId, mapping::WriteString<&Profile::GetElectricityTariffId>},
    {ProfileProperty::gpsPosition, mapping::WriteString<&Profile::GetGpsPosition>},
    {ProfileProperty::gpsRadius, mapping::WriteInt<&Profile::GetGpsRadius>},
    {ProfileProperty::isChargingTimersTemporarilyDisabled,
     mapping::WriteBool<&Profile::IsChargingTimersTemporarilyDisabled>},
    {ProfileProperty::isExternalServiceUsed, mapping::WriteBool<&Profile::IsExternalServiceUsed>},
    {ProfileProperty::isOwnCurrentUsed, mapping::WriteBool<&Profile::IsOwnCurrentUsed>},
    {ProfileProperty::isPreferredChargingUsed, mapping::WriteBool<&Profile::IsPreferredChargingUsed>},
    {ProfileProperty::isProfileToBeActivated, mapping::WriteBool<&Profile::IsProfileToBeActivated>},
    {ProfileProperty::isSmartChargingUsed, mapping::WriteBool<&Profile::IsSmartChargingUsed>},
    {ProfileProperty::maxChargeCurrent,
     mapping::WriteReference<SwitchControlObject, &Profile::GetMaxChargeCurrentElement>},
    {ProfileProperty::minSoc, mapping::WriteReference<ValueControlObject, &Profile::GetMinSocElement>},
    {ProfileProperty::postalAddress, mapping::WriteString<&Profile::GetPostalAddress>},
    {ProfileProperty::preferredChargingTime,
     mapping::WriteReferences<PreferredChargingTimeObject, &Profile::GetPreferredChargingTimes>},
    {ProfileProperty::profileType, mapping::WriteString<&Profile::GetProfileTypeString>},
    {ProfileProperty::restrictionReason, mapping::WriteString<&Profile::GetRestrictionReasonString>},
    {ProfileProperty::targetRange, mapping::WriteReference<ValueControlObject, &Profile::GetTargetRangeElement>},
    {ProfileProperty::targetSoc, mapping::WriteReference<ValueControlObject, &Profile::GetTargetSocElement>},
};

// A list replaced as the reference list reader does, and refused, as a
// reference the model lacks is, where it names a timer (preferred time) that
// belongs to another profile.
template <typename T, ProfileProperty List, bool (Profile::*Clear)(), bool (Profile::*Add)(const std::string&)>
bool ReadOwnList(Profile& element, const ara::rest::ogm::Object& request, const char* name) {
    // The && stops at a failed list read, so CanRefer is asked only about a list that was
    // replaced, and only the first element of its tuple is used.
    return mapping::ReadReferenceList<model::ChargingManagementExtendedModel, T, Profile, List, Clear, Add>(
               element, request, name) &&
           std::get<0>(model::ChargingManagementExtendedModel::Instance()->CanRefer<T>(element));
}

// After the list's reader: where all profiles share them, a stored profile's
// list names every one of the model or is refused as an invalid value; a new
// profile's is replaced by every one when the model adds it.
template <typename T>
bool TakeSharedList(Profile& element, const ara::rest::ogm::Object& /*request*/, const char* /*name*/) {
    // The request and name are not used: the model decides from the element alone, and only the
    // first tuple element is returned.
    return std::get<0>(model::ChargingManagementExtendedModel::Instance()->TakeSharedList<T>(element));
}

// Fifteen rows for the thirteen free fields, because each list field has two rows. The ownership
// check, paired with ReferenceMissing, comes before the shared-list rule, paired with
// InvalidValue. A control or output-only field in the request has no reader here.
const mapping::FieldReader<Profile> kProfileReaders[] = {
    {"chargingTimer", ProfileProperty::chargingTimer, Reason::ReferenceMissing,
     ReadOwnList<model::ChargingTimerElement, ProfileProperty::chargingTimer, &Profile::ClearChargingTimers,
                 &Profile::AddChargingTimer>},
    {"chargingTimer", ProfileProperty::chargingTimer, Reason::InvalidValue,
     TakeSharedList<model::ChargingTimerElement>},
    {"customName", ProfileProperty::customName, Reason::InvalidValue,
     mapping::ReadString<Profile, &Profile::SetCustomName>},
    {"electricityTariffId", ProfileProperty::electricityTariffId, Reason::InvalidValue,
     mapping::ReadString<Profile, &Profile::SetElectricityTariffId>},
    {"gpsPosition", ProfileProperty::gpsPosition, Reason::InvalidValue,
     mapping::ReadString<Profile, &Profile::SetGpsPosition>},
    {"gpsRadius", ProfileProperty::gpsRadius, Reason::InvalidValue,
     mapping::ReadInt<Profile, long, &Profile::SetGpsRadius>},
    {"isChargingTimersTemporarilyDisabled", ProfileProperty::isChargingTimersTemporarilyDisabled, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsChargingTimersTemporarilyDisabled>},
    {"isExternalServiceUsed", ProfileProperty::isExternalServiceUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsExternalServiceUsed>},
    {"isOwnCurrentUsed", ProfileProperty::isOwnCurrentUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsOwnCurrentUsed>},
    {"isPreferredChargingUsed", ProfileProperty::isPreferredChargingUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsPreferredChargingUsed>},
    {"isProfileToBeActivated", ProfileProperty::isProfileToBeActivated, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsProfileToBeActivated>},
    {"isSmartChargingUsed", ProfileProperty::isSmartChargingUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsSmartChargingUsed>},
    {"postalAddress", ProfileProperty::postalAddress, Reason::InvalidValue,
     mapping::ReadString<Profile, &Profile::SetPostalAddress>},
    {"preferredChargingTime", ProfileProperty::preferredChargingTime, Reason::ReferenceMissing,
     ReadOwnList<model::PreferredChargingTimeElement, ProfileProperty::preferredChargingTime,
                 &Profile::ClearPreferredChargingTimes, &Profile::AddPreferredChargingTime>},
    {"preferredChargingTime", ProfileProperty::preferredChargingTime, Reason::InvalidValue,
     TakeSharedList<model::PreferredChargingTimeElement>},
};

}  // namespace

ChargingProfileObject::~ChargingProfileObject() = default;

// Static, so it needs no ChargingProfileObject; the returned strings come straight from
// WriteFields.
std::vector<std::string> ChargingProfileObject::StaticAssignToOGM(const Profile& element,
                                                                  ara::rest::ogm::Object& object, std::int16_t level) {
    return mapping::WriteFields(element, object, level, kProfileWriters);
}

std::vector<std::string> ChargingProfileObject::AssignToOGM(const Profile& element, ara::rest::ogm::Object& object,
                                                            std::int16_t level) const {
    // Gives the same result as the static form for the same element and level.
    return StaticAssignToOGM(element, object, level);
}

// A new profile starts from the model's template of new profiles.
ChargingProfileObject::RequestElement ChargingProfileObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    // An existing profile is copied, so the request is read into the copy and the stored element
    // stays as it is. Without one, the model creates a profile from this resource's UUID as text.
    const std::shared_ptr<Profile> stored = FindModelElement();
    std::unique_ptr<Profile> element =
        stored ? std::make_unique<Profile>(*stored)
               : model::ChargingManagementExtendedModel::Instance()->Create<Profile>(GetUuid().ToString());
    return mapping::ReadFields(std::move(element), request, kProfileReaders);
}

// Returns 0 when every given property may be removed. Otherwise it returns the code of the first
// refusal, in the order of the properties, and the element itself is never changed.
std::uint32_t ChargingProfileObject::RefuseClear(const Profile& element,
                                                 const std::vector<ProfileProperty>& properties) const {
    const model::ChargingManagementExtendedModel& store = *model::ChargingManagementExtendedModel::Instance();
    for (const ProfileProperty property : properties) {
        // A control value the model keeps cannot be removed, and the refusal code comes from
        // KeptValueRefusal for that property.
        if (store.KeepsControlValue(property)) {
            return KeptValueRefusal<Profile>(property);
        }
        // A list removed is a list written empty: where all profiles share
        // the timers (preferred times), refused unless the model holds none.
        const bool timers = property == ProfileProperty::chargingTimer;
        if (timers || property == ProfileProperty::preferredChargingTime) {
            // The check runs on a copy with the list emptied, so the element passed in is
            // untouched and the model sees what a write of an empty list would give it.
            Profile cleared(element);
            cleared.ClearProperty(property);
            const auto taken = timers ? store.TakeSharedList<model::ChargingTimerElement>(cleared)
                                      : store.TakeSharedList<model::PreferredChargingTimeElement>(cleared);
            if (!std::get<0>(taken)) {
                // The second tuple element is the refusal code returned to the caller.
                return std::get<1>(taken);
            }
        }
    }
    // No property was refused.
    return 0;
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
