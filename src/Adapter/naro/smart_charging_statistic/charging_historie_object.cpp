/*
 * Maps a charging history element of the statistic model onto its REST object. All fifteen fields
 * are output only. A table holds one writer per property, and each writer stores a getter's value
 * as an object field of the matching kind: string, integer or real. StaticAssignToOGM walks that
 * table through mapping::WriteFields. AssignToOGM is the virtual override and only forwards to
 * StaticAssignToOGM, so both give the same result for the same element and level.
 */
#include "Adapter/naro/smart_charging_statistic/charging_historie_object.h"

#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

// There are fifteen names, each kOutputOnly, and each matches a property written by
// kHistoryWriters below. A field added to the element needs an entry here and a writer there.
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
using HistoryProperty = History::Property;

// One entry per property, listed in property order. chargingCosts goes out as a real and
// chargingType as the string form of its value. The string getters return the session's begin and
// end as text. Every other field is written as an integer.
const mapping::FieldWriter<History> kHistoryWriters[] = {
    {HistoryProperty::beginnChargingSession, mapping::WriteString<&History::GetBeginnChargingSession>},
    {HistoryProperty::chargingAccountName, mapping::WriteString<&History::GetChargingAccountName>},
    {HistoryProperty::chargingBatteryEnergy, mapping::WriteInt<&History::GetChargingBatteryEnergy>},
    {HistoryProperty::chargingComfortEnergy, mapping::WriteInt<&History::GetChargingComfortEnergy>},
    {HistoryProperty::chargingCosts, mapping::WriteReal<&History::GetChargingCosts>},
    {HistoryProperty::chargingEnergySum, mapping::WriteInt<&History::GetChargingEnergySum>},
    {HistoryProperty::chargingHistoryId, mapping::WriteInt<&History::GetChargingHistoryId>},
    {HistoryProperty::chargingProfileName, mapping::WriteString<&History::GetChargingProfileName>},
    {HistoryProperty::chargingSessionDuration, mapping::WriteInt<&History::GetChargingSessionDuration>},
    {HistoryProperty::chargingType, mapping::WriteString<&History::GetChargingTypeString>},
    {HistoryProperty::currency, mapping::WriteString<&History::GetCurrency>},
    {HistoryProperty::endChargingSession, mapping::WriteString<&History::GetEndChargingSession>},
    {HistoryProperty::endSoc, mapping::WriteInt<&History::GetEndSoc>},
    {HistoryProperty::selfEnergy, mapping::WriteInt<&History::GetSelfEnergy>},
    {HistoryProperty::startSoc, mapping::WriteInt<&History::GetStartSoc>},
};

}  // namespace

ChargingHistorieObject::~ChargingHistorieObject() = default;

std::vector<std::string> ChargingHistorieObject::StaticAssignToOGM(const History& element,
                                                                   ara::rest::ogm::Object& object, std::int16_t level) {
    // kHistoryWriters has internal linkage, so this function and AssignToOGM are the only ways to
    // reach it.
    return mapping::WriteFields(element, object, level, kHistoryWriters);
}

std::vector<std::string> ChargingHistorieObject::AssignToOGM(const History& element, ara::rest::ogm::Object& object,
                                                             std::int16_t level) const {
    // Lets code that holds no object call the static form and still get the same fields.
    return StaticAssignToOGM(element, object, level);
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
