#include "Adapter/naro/smart_charging_statistic/power_plan_object.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

const PowerPlanObject::FieldRequirements PowerPlanObject::m_field_requirements{
    {"chargingHistoryId", field::kOutputOnly},
    {"plannedPower", field::kOutputOnly},
    {"timestamp", field::kOutputOnly},
};

PowerPlanObject::~PowerPlanObject() = default;

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> PowerPlanObject::AssignToOGM(
    const basic_functions::smart_charging_statistic_model::PowerPlanElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
