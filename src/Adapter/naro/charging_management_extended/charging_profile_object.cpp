#include "Adapter/naro/charging_management_extended/charging_profile_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const ChargingProfileObject::FieldRequirements ChargingProfileObject::m_field_requirements{
    {"autounlockAc", field::kOutputOnly},
    {"autounlockDc", field::kOutputOnly},
    {"maxChargeCurrent", field::kOutputOnly},
    {"minSoc", field::kOutputOnly},
    {"profileType", field::kOutputOnly},
    {"restrictionReason", field::kOutputOnly},
    {"targetRange", field::kOutputOnly},
    {"targetSoc", field::kOutputOnly},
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

ChargingProfileObject::~ChargingProfileObject() = default;

// No field is mapped to the model yet: every write is refused as unknown.
ChargingProfileObject::RequestElement ChargingProfileObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& /*request*/) const {
    return RequestElement{
        nullptr, basic_functions::error_code::Builder()
                     << basic_functions::charging_management_extended_model::ChargingProfileElement::ErrorType()
                     << basic_functions::error_code::Reason::ParameterUnknown};
}

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> ChargingProfileObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::ChargingProfileElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
