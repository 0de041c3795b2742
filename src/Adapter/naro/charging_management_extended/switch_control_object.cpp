/*
 * Maps a switch control element to and from its REST object and guards field deletes of its value.
 * Only switchValue can be read from a request, while the restriction reason and the value
 * configuration are output-only. RefuseClear uses the shared kept-control-value check to refuse
 * deleting switchValue when the model keeps this control's value.
 */
#include "Adapter/naro/charging_management_extended/switch_control_object.h"

#include "Adapter/naro/charging_management_extended/kept_control_values.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const SwitchControlObject::FieldRequirements SwitchControlObject::m_field_requirements{
    {"restrictionReason", field::kOutputOnly},
    {"switchValueConfiguration", field::kOutputOnly},
    {"switchValue", field::kFree},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Switch = model::SwitchControlElement;
using SwitchProperty = Switch::Property;

// switchValue is written as its string form and switchValueConfiguration as an array of strings.
const mapping::FieldWriter<Switch> kSwitchWriters[] = {
    {SwitchProperty::restrictionReason, mapping::WriteString<&Switch::GetRestrictionReasonString>},
    {SwitchProperty::switchValue, mapping::WriteString<&Switch::GetSwitchValueString>},
    {SwitchProperty::switchValueConfiguration, mapping::WriteStringArray<&Switch::GetSwitchValueConfiguration>},
};

// Writes render switchValue through GetSwitchValueString, but a read passes the request string to
// SetSwitchValue and reports InvalidValue when that read fails.
const mapping::FieldReader<Switch> kSwitchReaders[] = {
    {"switchValue", SwitchProperty::switchValue, Reason::InvalidValue,
     mapping::ReadString<Switch, &Switch::SetSwitchValue>},
};

}  // namespace

SwitchControlObject::~SwitchControlObject() = default;

std::vector<std::string> SwitchControlObject::StaticAssignToOGM(const Switch& element, ara::rest::ogm::Object& object,
                                                                std::int16_t level) {
    return mapping::WriteFields(element, object, level, kSwitchWriters);
}

std::vector<std::string> SwitchControlObject::AssignToOGM(const Switch& element, ara::rest::ogm::Object& object,
                                                          std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

SwitchControlObject::RequestElement SwitchControlObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request, kSwitchReaders);
}

std::uint32_t SwitchControlObject::RefuseClear(const Switch& element,
                                               const std::vector<SwitchProperty>& properties) const {
    // Returns 0 unless properties contains switchValue and the model keeps this control's value.
    // In that case it returns a code built from the element's error type, ParameterForbidden and
    // the property number. A delete that names only restrictionReason passes this check.
    return RefuseControlValueClear(element, properties, SwitchProperty::switchValue);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
