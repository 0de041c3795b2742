#include "Adapter/naro/charging_management_extended/charging_profile_object.h"

#include "Adapter/naro/charging_management_extended/charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/kept_control_values.h"
#include "Adapter/naro/charging_management_extended/preferred_charging_time_object.h"
#include "Adapter/naro/charging_management_extended/switch_control_object.h"
#include "Adapter/naro/charging_management_extended/value_control_object.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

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
using Property = Profile::Property;

const mapping::FieldWriter<Profile> kWriters[] = {
    {Property::autounlockAc, mapping::WriteReference<SwitchControlObject, &Profile::GetAutounlockAcElement>},
    {Property::autounlockDc, mapping::WriteReference<SwitchControlObject, &Profile::GetAutounlockDcElement>},
    {Property::chargingTimer, mapping::WriteReferences<ChargingTimerObject, &Profile::GetChargingTimers>},
    {Property::customName, mapping::WriteString<&Profile::GetCustomName>},
    {Property::electricityTariffId, mapping::WriteString<&Profile::GetElectricityTariffId>},
    {Property::gpsPosition, mapping::WriteString<&Profile::GetGpsPosition>},
    {Property::gpsRadius, mapping::WriteInt<&Profile::GetGpsRadius>},
    {Property::isChargingTimersTemporarilyDisabled, mapping::WriteBool<&Profile::IsChargingTimersTemporarilyDisabled>},
    {Property::isExternalServiceUsed, mapping::WriteBool<&Profile::IsExternalServiceUsed>},
    {Property::isOwnCurrentUsed, mapping::WriteBool<&Profile::IsOwnCurrentUsed>},
    {Property::isPreferredChargingUsed, mapping::WriteBool<&Profile::IsPreferredChargingUsed>},
    {Property::isProfileToBeActivated, mapping::WriteBool<&Profile::IsProfileToBeActivated>},
    {Property::isSmartChargingUsed, mapping::WriteBool<&Profile::IsSmartChargingUsed>},
    {Property::maxChargeCurrent, mapping::WriteReference<SwitchControlObject, &Profile::GetMaxChargeCurrentElement>},
    {Property::minSoc, mapping::WriteReference<ValueControlObject, &Profile::GetMinSocElement>},
    {Property::postalAddress, mapping::WriteString<&Profile::GetPostalAddress>},
    {Property::preferredChargingTime,
     mapping::WriteReferences<PreferredChargingTimeObject, &Profile::GetPreferredChargingTimes>},
    {Property::profileType, mapping::WriteString<&Profile::GetProfileTypeString>},
    {Property::restrictionReason, mapping::WriteString<&Profile::GetRestrictionReasonString>},
    {Property::targetRange, mapping::WriteReference<ValueControlObject, &Profile::GetTargetRangeElement>},
    {Property::targetSoc, mapping::WriteReference<ValueControlObject, &Profile::GetTargetSocElement>},
};

const mapping::FieldReader<Profile> kReaders[] = {
    {"chargingTimer", Property::chargingTimer, Reason::ReferenceMissing,
     mapping::ReadReferenceList<model::ChargingManagementExtendedModel, model::ChargingTimerElement, Profile,
                                Property::chargingTimer, &Profile::ClearChargingTimers, &Profile::AddChargingTimer>},
    {"customName", Property::customName, Reason::InvalidValue, mapping::ReadString<Profile, &Profile::SetCustomName>},
    {"electricityTariffId", Property::electricityTariffId, Reason::InvalidValue,
     mapping::ReadString<Profile, &Profile::SetElectricityTariffId>},
    {"gpsPosition", Property::gpsPosition, Reason::InvalidValue,
     mapping::ReadString<Profile, &Profile::SetGpsPosition>},
    {"gpsRadius", Property::gpsRadius, Reason::InvalidValue, mapping::ReadInt<Profile, long, &Profile::SetGpsRadius>},
    {"isChargingTimersTemporarilyDisabled", Property::isChargingTimersTemporarilyDisabled, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsChargingTimersTemporarilyDisabled>},
    {"isExternalServiceUsed", Property::isExternalServiceUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsExternalServiceUsed>},
    {"isOwnCurrentUsed", Property::isOwnCurrentUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsOwnCurrentUsed>},
    {"isPreferredChargingUsed", Property::isPreferredChargingUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsPreferredChargingUsed>},
    {"isProfileToBeActivated", Property::isProfileToBeActivated, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsProfileToBeActivated>},
    {"isSmartChargingUsed", Property::isSmartChargingUsed, Reason::InvalidValue,
     mapping::ReadBool<Profile, &Profile::SetIsSmartChargingUsed>},
    {"postalAddress", Property::postalAddress, Reason::InvalidValue,
     mapping::ReadString<Profile, &Profile::SetPostalAddress>},
    {"preferredChargingTime", Property::preferredChargingTime, Reason::ReferenceMissing,
     mapping::ReadReferenceList<model::ChargingManagementExtendedModel, model::PreferredChargingTimeElement, Profile,
                                Property::preferredChargingTime, &Profile::ClearPreferredChargingTimes,
                                &Profile::AddPreferredChargingTime>},
};

}  // namespace

ChargingProfileObject::~ChargingProfileObject() = default;

std::vector<std::string> ChargingProfileObject::StaticAssignToOGM(const Profile& element,
                                                                  ara::rest::ogm::Object& object, std::int16_t level) {
    return mapping::WriteFields(element, object, level, kWriters);
}

std::vector<std::string> ChargingProfileObject::AssignToOGM(const Profile& element, ara::rest::ogm::Object& object,
                                                            std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

// A new profile starts from the model's template of new profiles.
ChargingProfileObject::RequestElement ChargingProfileObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    const std::shared_ptr<Profile> stored = FindModelElement();
    std::unique_ptr<Profile> element =
        stored ? std::make_unique<Profile>(*stored)
               : model::ChargingManagementExtendedModel::Instance()->Create<Profile>(GetUuid().ToString());
    return mapping::ReadFields(std::move(element), request, kReaders);
}

std::uint32_t ChargingProfileObject::RefuseClear(const Profile& /*element*/,
                                                 const std::vector<Property>& properties) const {
    const model::ChargingManagementExtendedModel& store = *model::ChargingManagementExtendedModel::Instance();
    for (const Property property : properties) {
        if (store.KeepsControlValue(property)) {
            return KeptValueRefusal<Profile>(property);
        }
    }
    return 0;
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
