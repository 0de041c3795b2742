/*
 * Maps a power curve element of the statistic model onto its REST object. Its seven fields are all
 * output only. Each writer in the table takes a getter's value and stores it as an integer, string
 * or real field. StaticAssignToOGM runs the table through mapping::WriteFields, and the
 * AssignToOGM override forwards to it.
 */
#include "Adapter/naro/smart_charging_statistic/power_curve_object.h"

#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

// Seven names, each kOutputOnly and each matching one writer in kCurveWriters.
const PowerCurveObject::FieldRequirements PowerCurveObject::m_field_requirements{
    {"chargingHistoryId", field::kOutputOnly}, {"chargingPower", field::kOutputOnly},
    {"chargingReason", field::kOutputOnly},    {"currency", field::kOutputOnly},
    {"currentEnergyCost", field::kOutputOnly}, {"powerLimitInfrastructure", field::kOutputOnly},
    {"timestamp", field::kOutputOnly},
};

namespace {

namespace model = basic_functions::smart_charging_statistic_model;
namespace mapping = adapter::naro::mapping;
using Curve = model::PowerCurveElement;
using CurveProperty = Curve::Property;

// In property order. currentEnergyCost is the one real value, chargingReason is written as the
// string form of its value, and timestamp is text.
const mapping::FieldWriter<Curve> kCurveWriters[] = {
    {CurveProperty::chargingHistoryId, mapping::WriteInt<&Curve::GetChargingHistoryId>},
    {CurveProperty::chargingPower, mapping::WriteInt<&Curve::GetChargingPower>},
    {CurveProperty::chargingReason, mapping::WriteString<&Curve::GetChargingReasonString>},
    {CurveProperty::currency, mapping::WriteString<&Curve::GetCurrency>},
    {CurveProperty::currentEnergyCost, mapping::WriteReal<&Curve::GetCurrentEnergyCost>},
    {CurveProperty::powerLimitInfrastructure, mapping::WriteInt<&Curve::GetPowerLimitInfrastructure>},
    {CurveProperty::timestamp, mapping::WriteString<&Curve::GetTimestamp>},
};

}  // namespace

PowerCurveObject::~PowerCurveObject() = default;

std::vector<std::string> PowerCurveObject::StaticAssignToOGM(const Curve& element, ara::rest::ogm::Object& object,
                                                             std::int16_t level) {
    // Returns whatever WriteFields reports as unset, unchanged.
    return mapping::WriteFields(element, object, level, kCurveWriters);
}

std::vector<std::string> PowerCurveObject::AssignToOGM(const Curve& element, ara::rest::ogm::Object& object,
                                                       std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
