#include "Adapter/naro/charging_management_extended/charging_timer_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const ChargingTimerObject::FieldRequirements ChargingTimerObject::m_field_requirements{
    {"restrictionReason", field::kOutputOnly},
    {"targetSoc", field::kOutputOnly},
    {"cyclicWeekdays", field::kFree},
    {"departureDate", field::kFree},
    {"departureTime", field::kFree},
    {"isChargingOptionActivated", field::kFree},
    {"isClimatingOptionActivated", field::kFree},
    {"isCyclic", field::kFree},
    {"isTimerActivated", field::kFree},
};

ChargingTimerObject::~ChargingTimerObject() = default;

// No field is mapped to the model yet: every write is refused as unknown.
ChargingTimerObject::RequestElement ChargingTimerObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& /*request*/) const {
    return RequestElement{nullptr,
                          basic_functions::error_code::Builder()
                              << basic_functions::charging_management_extended_model::ChargingTimerElement::ErrorType()
                              << basic_functions::error_code::Reason::ParameterUnknown};
}

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> ChargingTimerObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::ChargingTimerElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
