#include "Adapter/naro/smart_charging_statistic/power_curve_object.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

const PowerCurveObject::FieldRequirements PowerCurveObject::m_field_requirements{
    {"chargingHistoryId", field::kOutputOnly}, {"chargingPower", field::kOutputOnly},
    {"chargingReason", field::kOutputOnly},    {"currency", field::kOutputOnly},
    {"currentEnergyCost", field::kOutputOnly}, {"powerLimitInfrastructure", field::kOutputOnly},
    {"timestamp", field::kOutputOnly},
};

PowerCurveObject::~PowerCurveObject() = default;

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> PowerCurveObject::AssignToOGM(
    const basic_functions::smart_charging_statistic_model::PowerCurveElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
