#include "Adapter/naro/charging_management_extended/value_control_object.h"

#include "Adapter/naro/charging_management_extended/kept_control_values.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const ValueControlObject::FieldRequirements ValueControlObject::m_field_requirements{
    {"maxValue", field::kOutputOnly},          {"minValue", field::kOutputOnly},     {"resolution", field::kOutputOnly},
    {"restrictionReason", field::kOutputOnly}, {"unitDistance", field::kOutputOnly}, {"currentValue", field::kFree},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Control = model::ValueControlElement;
using Property = Control::Property;

const mapping::FieldWriter<Control> kWriters[] = {
    {Property::currentValue, mapping::WriteInt<&Control::GetCurrentValue>},
    {Property::maxValue, mapping::WriteInt<&Control::GetMaxValue>},
    {Property::minValue, mapping::WriteInt<&Control::GetMinValue>},
    {Property::resolution, mapping::WriteInt<&Control::GetResolution>},
    {Property::restrictionReason, mapping::WriteString<&Control::GetRestrictionReasonString>},
    {Property::unitDistance, mapping::WriteString<&Control::GetUnitDistanceString>},
};

const mapping::FieldReader<Control> kReaders[] = {
    {"currentValue", Property::currentValue, Reason::InvalidValue,
     mapping::ReadInt<Control, long, &Control::SetCurrentValue>},
};

}  // namespace

ValueControlObject::~ValueControlObject() = default;

std::vector<std::string> ValueControlObject::StaticAssignToOGM(const Control& element, ara::rest::ogm::Object& object,
                                                               std::int16_t level) {
    return mapping::WriteFields(element, object, level, kWriters);
}

std::vector<std::string> ValueControlObject::AssignToOGM(const Control& element, ara::rest::ogm::Object& object,
                                                         std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

ValueControlObject::RequestElement ValueControlObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request, kReaders);
}

std::uint32_t ValueControlObject::RefuseClear(const Control& element, const std::vector<Property>& properties) const {
    return RefuseControlValueClear(element, properties, Property::currentValue);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
