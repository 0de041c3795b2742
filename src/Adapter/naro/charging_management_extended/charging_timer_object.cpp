#include "Adapter/naro/charging_management_extended/charging_timer_object.h"

#include "Adapter/naro/charging_management_extended/value_control_object.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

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
using Property = Timer::Property;

const mapping::FieldWriter<Timer> kWriters[] = {
    {Property::cyclicWeekdays, mapping::WriteStringArray<&Timer::GetCyclicWeekdays>},
    {Property::departureDate, mapping::WriteString<&Timer::GetDepartureDate>},
    {Property::departureTime, mapping::WriteString<&Timer::GetDepartureTime>},
    {Property::isChargingOptionActivated, mapping::WriteBool<&Timer::IsChargingOptionActivated>},
    {Property::isClimatingOptionActivated, mapping::WriteBool<&Timer::IsClimatingOptionActivated>},
    {Property::isCyclic, mapping::WriteBool<&Timer::IsCyclic>},
    {Property::isTimerActivated, mapping::WriteBool<&Timer::IsTimerActivated>},
    {Property::restrictionReason, mapping::WriteString<&Timer::GetRestrictionReasonString>},
    {Property::targetSoc, mapping::WriteReference<ValueControlObject, &Timer::GetTargetSocElement>},
};

const mapping::FieldReader<Timer> kReaders[] = {
    {"cyclicWeekdays", Property::cyclicWeekdays, Reason::InvalidValue,
     mapping::ReadStringList<Timer, &Timer::SetCyclicWeekdays>},
    {"departureDate", Property::departureDate, Reason::InvalidValue,
     mapping::ReadString<Timer, &Timer::SetDepartureDate>},
    {"departureTime", Property::departureTime, Reason::InvalidValue,
     mapping::ReadString<Timer, &Timer::SetDepartureTime>},
    {"isChargingOptionActivated", Property::isChargingOptionActivated, Reason::InvalidValue,
     mapping::ReadBool<Timer, &Timer::SetIsChargingOptionActivated>},
    {"isClimatingOptionActivated", Property::isClimatingOptionActivated, Reason::InvalidValue,
     mapping::ReadBool<Timer, &Timer::SetIsClimatingOptionActivated>},
    {"isCyclic", Property::isCyclic, Reason::InvalidValue, mapping::ReadBool<Timer, &Timer::SetIsCyclic>},
    {"isTimerActivated", Property::isTimerActivated, Reason::InvalidValue,
     mapping::ReadBool<Timer, &Timer::SetIsTimerActivated>},
};

}  // namespace

ChargingTimerObject::~ChargingTimerObject() = default;

std::vector<std::string> ChargingTimerObject::StaticAssignToOGM(const Timer& element, ara::rest::ogm::Object& object,
                                                                std::int16_t level) {
    return mapping::WriteFields(element, object, level, kWriters);
}

std::vector<std::string> ChargingTimerObject::AssignToOGM(const Timer& element, ara::rest::ogm::Object& object,
                                                          std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

ChargingTimerObject::RequestElement ChargingTimerObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request, kReaders);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
