#include "Adapter/naro/charging_management_extended/preferred_charging_time_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const PreferredChargingTimeObject::FieldRequirements PreferredChargingTimeObject::m_field_requirements{
    {"endTime", field::kRequiredOnAdd},
    {"startTime", field::kRequiredOnAdd},
    {"isActivated", field::kFree},
};

PreferredChargingTimeObject::~PreferredChargingTimeObject() = default;

// No field is mapped to the model yet: every write is refused as unknown.
PreferredChargingTimeObject::RequestElement PreferredChargingTimeObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& /*request*/) const {
    return RequestElement{
        nullptr, basic_functions::error_code::Builder()
                     << basic_functions::charging_management_extended_model::PreferredChargingTimeElement::ErrorType()
                     << basic_functions::error_code::Reason::ParameterUnknown};
}

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> PreferredChargingTimeObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::PreferredChargingTimeElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
