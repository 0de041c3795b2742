/*
 * Renders the next charging timer as a read-only REST object: there is a writer table but no
 * reader table and no BasicElementFromRequest. Four fields are references written with the
 * mappings of the referenced element types, and targetReachable is written as a string.
 */
#include "Adapter/naro/charging_management_extended/next_charging_timer_object.h"

#include "Adapter/naro/charging_management_extended/charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/switch_control_object.h"
#include "Adapter/naro/charging_management_extended/value_indication_object.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

// All five fields are output-only, and the writer table below has exactly one entry for each of
// them.
const NextChargingTimerObject::FieldRequirements NextChargingTimerObject::m_field_requirements{
    {"estimatedFinishTimeDate", field::kOutputOnly}, {"estimatedStartTimeDate", field::kOutputOnly},
    {"nextChargingTimer", field::kOutputOnly},       {"skipTimerState", field::kOutputOnly},
    {"targetReachable", field::kOutputOnly},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using Next = model::NextChargingTimerElement;
using NextTimerProperty = Next::Property;

// nextChargingTimer is rendered with ChargingTimerObject, so its fields follow that object's
// writer table. The two estimated times use ValueIndicationObject, and skipTimerState uses
// SwitchControlObject.
const mapping::FieldWriter<Next> kNextTimerWriters[] = {
    {NextTimerProperty::estimatedFinishTimeDate,
     mapping::WriteReference<ValueIndicationObject, &Next::GetEstimatedFinishTimeDateElement>},
    {NextTimerProperty::estimatedStartTimeDate,
     mapping::WriteReference<ValueIndicationObject, &Next::GetEstimatedStartTimeDateElement>},
    {NextTimerProperty::nextChargingTimer, mapping::WriteReference<ChargingTimerObject, &Next::GetNextChargingTimer>},
    {NextTimerProperty::skipTimerState, mapping::WriteReference<SwitchControlObject, &Next::GetSkipTimerStateElement>},
    {NextTimerProperty::targetReachable, mapping::WriteString<&Next::GetTargetReachableString>},
};

}  // namespace

NextChargingTimerObject::~NextChargingTimerObject() = default;

std::vector<std::string> NextChargingTimerObject::StaticAssignToOGM(const Next& element, ara::rest::ogm::Object& object,
                                                                    std::int16_t level) {
    // level is passed unchanged to WriteFields together with the table, so how deep the four
    // references are rendered is decided there and not by this object.
    return mapping::WriteFields(element, object, level, kNextTimerWriters);
}

std::vector<std::string> NextChargingTimerObject::AssignToOGM(const Next& element, ara::rest::ogm::Object& object,
                                                              std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
