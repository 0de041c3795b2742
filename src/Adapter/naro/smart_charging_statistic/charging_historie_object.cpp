#include "Adapter/naro/smart_charging_statistic/charging_historie_object.h"

#include "Adapter/naro/naro_object_mapping.h"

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

namespace {

namespace model = basic_functions::smart_charging_statistic_model;
namespace mapping = adapter::naro::mapping;
using History = model::ChargingHistorieElement;
using Property = History::Property;

const mapping::FieldWriter<History> kWriters[] = {
    {Property::beginnChargingSession, mapping::WriteString<&History::GetBeginnChargingSession>},
    {Property::chargingAccountName, mapping::WriteString<&History::GetChargingAccountName>},
    {Property::chargingBatteryEnergy, mapping::WriteInt<&History::GetChargingBatteryEnergy>},
    {Property::chargingComfortEnergy, mapping::WriteInt<&History::GetChargingComfortEnergy>},
    {Property::chargingCosts, mapping::WriteReal<&History::GetChargingCosts>},
    {Property::chargingEnergySum, mapping::WriteInt<&History::GetChargingEnergySum>},
    {Property::chargingHistoryId, mapping::WriteInt<&History::GetChargingHistoryId>},
    {Property::chargingProfileName, mapping::WriteString<&History::GetChargingProfileName>},
    {Property::chargingSessionDuration, mapping::WriteInt<&History::GetChargingSessionDuration>},
    {Property::chargingType, mapping::WriteString<&History::GetChargingTypeString>},
    {Property::currency, mapping::WriteString<&History::GetCurrency>},
    {Property::endChargingSession, mapping::WriteString<&History::GetEndChargingSession>},
    {Property::endSoc, mapping::WriteInt<&History::GetEndSoc>},
    {Property::selfEnergy, mapping::WriteInt<&History::GetSelfEnergy>},
    {Property::startSoc, mapping::WriteInt<&History::GetStartSoc>},
};

}  // namespace

ChargingHistorieObject::~ChargingHistorieObject() = default;

std::vector<std::string> ChargingHistorieObject::StaticAssignToOGM(const History& element,
                                                                   ara::rest::ogm::Object& object, std::int16_t level) {
    return mapping::WriteFields(element, object, level, kWriters);
}

std::vector<std::string> ChargingHistorieObject::AssignToOGM(const History& element, ara::rest::ogm::Object& object,
                                                             std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
