#include "Adapter/naro/charging_management_extended/next_charging_timer_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const NextChargingTimerObject::FieldRequirements NextChargingTimerObject::m_field_requirements{
    {"estimatedFinishTimeDate", field::kOutputOnly}, {"estimatedStartTimeDate", field::kOutputOnly},
    {"nextChargingTimer", field::kOutputOnly},       {"skipTimerState", field::kOutputOnly},
    {"targetReachable", field::kOutputOnly},
};

NextChargingTimerObject::~NextChargingTimerObject() = default;

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> NextChargingTimerObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::NextChargingTimerElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
