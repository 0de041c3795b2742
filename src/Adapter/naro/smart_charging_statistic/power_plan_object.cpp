/*
 * Maps a power plan element of the statistic model onto its REST object. It has three output-only
 * fields, and two of them are arrays. StaticAssignToOGM writes them through mapping::WriteFields,
 * and the AssignToOGM override forwards to it.
 */
#include "Adapter/naro/smart_charging_statistic/power_plan_object.h"

#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

const PowerPlanObject::FieldRequirements PowerPlanObject::m_field_requirements{
    {"chargingHistoryId", field::kOutputOnly},
    {"plannedPower", field::kOutputOnly},
    {"timestamp", field::kOutputOnly},
};

namespace {

namespace model = basic_functions::smart_charging_statistic_model;
namespace mapping = adapter::naro::mapping;
using Plan = model::PowerPlanElement;
using PlanProperty = Plan::Property;

// plannedPower and timestamp are written as whole arrays, integers and strings respectively.
// Unlike the other statistic objects, timestamp here is an array.
const mapping::FieldWriter<Plan> kPlanWriters[] = {
    {PlanProperty::chargingHistoryId, mapping::WriteInt<&Plan::GetChargingHistoryId>},
    {PlanProperty::plannedPower, mapping::WriteIntArray<&Plan::GetPlannedPower>},
    {PlanProperty::timestamp, mapping::WriteStringArray<&Plan::GetTimestamp>},
};

}  // namespace

PowerPlanObject::~PowerPlanObject() = default;

std::vector<std::string> PowerPlanObject::StaticAssignToOGM(const Plan& element, ara::rest::ogm::Object& object,
                                                            std::int16_t level) {
    return mapping::WriteFields(element, object, level, kPlanWriters);
}

std::vector<std::string> PowerPlanObject::AssignToOGM(const Plan& element, ara::rest::ogm::Object& object,
                                                      std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
