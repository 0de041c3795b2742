#include "Adapter/naro/smart_charging_statistic/charging_historie_object.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

const ChargingHistorieObject::FieldRequirements ChargingHistorieObject::m_field_requirements{
    {"beginnChargingSession", field::kOutputOnly},
    {"chargingAccountName", field::kOutputOnly},
    {"chargingBatteryEnergy", field::kOutputOnly},
    {"chargingComfortEnergy", field::kOutputOnly},
    {"chargingCosts", field::kOutputOnly},
    {"chargingEnergySum", field::kOutputOnly},
    {"chargingHistoryId", field::kOutputOnly},
    {"chargingProfileName", field::kOutputOnly},
    {"chargingSessionDuration", field::kOutputOnly},
    {"chargingType", field::kOutputOnly},
    {"currency", field::kOutputOnly},
    {"endChargingSession", field::kOutputOnly},
    {"endSoc", field::kOutputOnly},
    {"selfEnergy", field::kOutputOnly},
    {"startSoc", field::kOutputOnly},
};

ChargingHistorieObject::~ChargingHistorieObject() = default;

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> ChargingHistorieObject::AssignToOGM(
    const basic_functions::smart_charging_statistic_model::ChargingHistorieElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
