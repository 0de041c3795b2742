/*
 * Maps a preferred charging time to and from its REST object, with one writer and one reader for
 * each of its three properties. startTime and endTime must be given when an element is added, and
 * isActivated is free. A read starts from the element FindModelElement returns, or a new one under
 * this object's UUID string, and then applies the reader table to the request.
 */
#include "Adapter/naro/charging_management_extended/preferred_charging_time_object.h"

#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

// Only the add requires the two times; for an update this table puts no field under that
// requirement.
const PreferredChargingTimeObject::FieldRequirements PreferredChargingTimeObject::m_field_requirements{
    {"endTime", field::kRequiredOnAdd},
    {"startTime", field::kRequiredOnAdd},
    {"isActivated", field::kFree},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Time = model::PreferredChargingTimeElement;
using PreferredTimeProperty = Time::Property;

// Writers follow property order (endTime, isActivated, startTime), not the order of the field
// requirements above.
const mapping::FieldWriter<Time> kPreferredTimeWriters[] = {
    {PreferredTimeProperty::endTime, mapping::WriteString<&Time::GetEndTime>},
    {PreferredTimeProperty::isActivated, mapping::WriteBool<&Time::IsActivated>},
    {PreferredTimeProperty::startTime, mapping::WriteString<&Time::GetStartTime>},
};

// Every read failure reports InvalidValue. Both times are read as plain strings through their
// setters, and this table does no format check of its own.
const mapping::FieldReader<Time> kPreferredTimeReaders[] = {
    {"endTime", PreferredTimeProperty::endTime, Reason::InvalidValue, mapping::ReadString<Time, &Time::SetEndTime>},
    {"isActivated", PreferredTimeProperty::isActivated, Reason::InvalidValue,
     mapping::ReadBool<Time, &Time::SetIsActivated>},
    {"startTime", PreferredTimeProperty::startTime, Reason::InvalidValue,
     mapping::ReadString<Time, &Time::SetStartTime>},
};

}  // namespace

PreferredChargingTimeObject::~PreferredChargingTimeObject() = default;

std::vector<std::string> PreferredChargingTimeObject::StaticAssignToOGM(const Time& element,
                                                                        ara::rest::ogm::Object& object,
                                                                        std::int16_t level) {
    return mapping::WriteFields(element, object, level, kPreferredTimeWriters);
}

std::vector<std::string> PreferredChargingTimeObject::AssignToOGM(const Time& element, ara::rest::ogm::Object& object,
                                                                  std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

PreferredChargingTimeObject::RequestElement PreferredChargingTimeObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    // When no element is stored, the new one takes this object's UUID string as its id, so an
    // added preferred time has the id of its REST object.
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request,
                               kPreferredTimeReaders);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
