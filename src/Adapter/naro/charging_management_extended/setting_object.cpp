/*
 * Maps the charging setting, whose only field is the active profile, to and from its REST object.
 * The profile is written as a reference rendered with ChargingProfileObject. It is read by looking
 * up a charging profile in the charging model and setting it on the setting by its id.
 */
#include "Adapter/naro/charging_management_extended/setting_object.h"

#include "Adapter/naro/charging_management_extended/charging_profile_object.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const SettingObject::FieldRequirements SettingObject::m_field_requirements{
    {"activeProfile", field::kFree},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Setting = model::SettingElement;
using SettingProperty = Setting::Property;

// With a single writer, a setting with no active profile renders no properties at all.
const mapping::FieldWriter<Setting> kSettingWriters[] = {
    {SettingProperty::activeProfile, mapping::WriteReference<ChargingProfileObject, &Setting::GetActiveProfile>},
};

// A failed read of activeProfile reports ReferenceMissing rather than InvalidValue, unlike the
// readers for plain values.
const mapping::FieldReader<Setting> kSettingReaders[] = {
    {"activeProfile", SettingProperty::activeProfile, Reason::ReferenceMissing,
     mapping::ReadReference<model::ChargingManagementExtendedModel, model::ChargingProfileElement, Setting,
                            &Setting::SetActiveProfileByID>},
};

}  // namespace

SettingObject::~SettingObject() = default;

std::vector<std::string> SettingObject::StaticAssignToOGM(const Setting& element, ara::rest::ogm::Object& object,
                                                          std::int16_t level) {
    return mapping::WriteFields(element, object, level, kSettingWriters);
}

std::vector<std::string> SettingObject::AssignToOGM(const Setting& element, ara::rest::ogm::Object& object,
                                                    std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

SettingObject::RequestElement SettingObject::BasicElementFromRequest(const ara::rest::ogm::Object& request) const {
    // As for the other objects, the read starts from the stored setting or a new one under this
    // object's UUID string.
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request, kSettingReaders);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
