/*
 * Maps a charging timer element to and from its REST object through two tables handed to the
 * shared mapping helpers. Writes run through kTimerWriters and reads through kTimerReaders. A read
 * starts from the element FindModelElement returns, or a new one under this object's UUID string,
 * and then applies the reader table to the request.
 */
#include "Adapter/naro/charging_management_extended/charging_timer_object.h"

#include "Adapter/naro/charging_management_extended/value_control_object.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

// restrictionReason and targetSoc have no entry in kTimerReaders below, so no request value
// reaches them through this object; the seven free fields each have a reader.
const ChargingTimerObject::FieldRequirements ChargingTimerObject::m_field_requirements{
    {"restrictionReason", field::kOutputOnly},
    {"targetSoc", field::kControl},
    {"cyclicWeekdays", field::kFree},
    {"departureDate", field::kFree},
    {"departureTime", field::kFree},
    {"isChargingOptionActivated", field::kFree},
    {"isClimatingOptionActivated", field::kFree},
    {"isCyclic", field::kFree},
    {"isTimerActivated", field::kFree},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Timer = model::ChargingTimerElement;
using TimerProperty = Timer::Property;

// One writer per property, in property order. restrictionReason is written as its string form, and
// targetSoc as a reference rendered with ValueControlObject's mapping rather than as a plain
// value.
const mapping::FieldWriter<Timer> kTimerWriters[] = {
    {TimerProperty::cyclicWeekdays, mapping::WriteStringArray<&Timer::GetCyclicWeekdays>},
    {TimerProperty::departureDate, mapping::WriteString<&Timer::GetDepartureDate>},
    {TimerProperty::departureTime, mapping::WriteString<&Timer::GetDepartureTime>},
    {TimerProperty::isChargingOptionActivated, mapping::WriteBool<&Timer::IsChargingOptionActivated>},
    {TimerProperty::isClimatingOptionActivated, mapping::WriteBool<&Timer::IsClimatingOptionActivated>},
    {TimerProperty::isCyclic, mapping::WriteBool<&Timer::IsCyclic>},
    {TimerProperty::isTimerActivated, mapping::WriteBool<&Timer::IsTimerActivated>},
    {TimerProperty::restrictionReason, mapping::WriteString<&Timer::GetRestrictionReasonString>},
    {TimerProperty::targetSoc, mapping::WriteReference<ValueControlObject, &Timer::GetTargetSocElement>},
};

// Each reader pairs the JSON name with its property, the reason reported when the value can't be
// read (InvalidValue for all seven) and the setter that takes it. Adding a writable field means
// adding an entry here as well as in the writers and the field requirements.
const mapping::FieldReader<Timer> kTimerReaders[] = {
    {"cyclicWeekdays", TimerProperty::cyclicWeekdays, Reason::InvalidValue,
     mapping::ReadStringList<Timer, &Timer::SetCyclicWeekdays>},
    {"departureDate", TimerProperty::departureDate, Reason::InvalidValue,
     mapping::ReadString<Timer, &Timer::SetDepartureDate>},
    {"departureTime", TimerProperty::departureTime, Reason::InvalidValue,
     mapping::ReadString<Timer, &Timer::SetDepartureTime>},
    {"isChargingOptionActivated", TimerProperty::isChargingOptionActivated, Reason::InvalidValue,
     mapping::ReadBool<Timer, &Timer::SetIsChargingOptionActivated>},
    {"isClimatingOptionActivated", TimerProperty::isClimatingOptionActivated, Reason::InvalidValue,
     mapping::ReadBool<Timer, &Timer::SetIsClimatingOptionActivated>},
    {"isCyclic", TimerProperty::isCyclic, Reason::InvalidValue, mapping::ReadBool<Timer, &Timer::SetIsCyclic>},
    {"isTimerActivated", TimerProperty::isTimerActivated, Reason::InvalidValue,
     mapping::ReadBool<Timer, &Timer::SetIsTimerActivated>},
};

}  // namespace

ChargingTimerObject::~ChargingTimerObject() = default;

std::vector<std::string> ChargingTimerObject::StaticAssignToOGM(const Timer& element, ara::rest::ogm::Object& object,
                                                                std::int16_t level) {
    return mapping::WriteFields(element, object, level, kTimerWriters);
}

std::vector<std::string> ChargingTimerObject::AssignToOGM(const Timer& element, ara::rest::ogm::Object& object,
                                                          std::int16_t level) const {
    // The instance override only forwards to the static form, so a timer renders the same whether
    // it is reached through this object or through another object's reference writer.
    return StaticAssignToOGM(element, object, level);
}

ChargingTimerObject::RequestElement ChargingTimerObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    // Because the read starts from the stored element when there is one, the id of an existing
    // timer is kept, and a new timer takes the id of its REST object.
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request, kTimerReaders);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
