/*
 * Maps a ValueControlElement to and from the REST object model. Reads go through a writer table
 * that emits each set property in table order. Writes go through a reader table that takes only
 * currentValue from a request. A write starts from a copy of the stored element, or from a new one
 * carrying this object's uuid text. Clearing currentValue is guarded by RefuseControlValueClear.
 */
#include "Adapter/naro/charging_management_extended/value_control_object.h"

#include "Adapter/naro/charging_management_extended/kept_control_values.h"
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

// currentValue is the one field not marked kOutputOnly, and it is also the one field the reader
// table below accepts.
const ValueControlObject::FieldRequirements ValueControlObject::m_field_requirements{
    {"maxValue", field::kOutputOnly},          {"minValue", field::kOutputOnly},     {"resolution", field::kOutputOnly},
    {"restrictionReason", field::kOutputOnly}, {"unitDistance", field::kOutputOnly}, {"currentValue", field::kFree},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Control = model::ValueControlElement;
using ValueControlProperty = Control::Property;

// The table's order sets both the order of the written fields and the order of unset names that
// WriteFields returns. unitDistance names no element class, so E defaults to the getter's owner,
// and that owner must be Control for the pointer to fit this table.
const mapping::FieldWriter<Control> kValueControlWriters[] = {
    {ValueControlProperty::currentValue, mapping::WriteInt<&Control::GetCurrentValue, Control>},
    {ValueControlProperty::maxValue, mapping::WriteInt<&Control::GetMaxValue, Control>},
    {ValueControlProperty::minValue, mapping::WriteInt<&Control::GetMinValue, Control>},
    {ValueControlProperty::resolution, mapping::WriteInt<&Control::GetResolution, Control>},
    {ValueControlProperty::restrictionReason, mapping::WriteString<&Control::GetRestrictionReasonString, Control>},
    {ValueControlProperty::unitDistance, mapping::WriteString<&Control::GetUnitDistanceString>},
};

// currentValue is looked up as an Int and passed to SetCurrentValue as long, which ReadInt's
// static_assert requires to be 64 bits. A refusal ends the build with InvalidValue and the
// currentValue property. A non-integer value throws from the typed lookup.
const mapping::FieldReader<Control> kValueControlReaders[] = {
    {"currentValue", ValueControlProperty::currentValue, Reason::InvalidValue,
     mapping::ReadInt<Control, long, &Control::SetCurrentValue>},
};

}  // namespace

ValueControlObject::~ValueControlObject() = default;

std::vector<std::string> ValueControlObject::StaticAssignToOGM(const Control& element, ara::rest::ogm::Object& object,
                                                               std::int16_t level) {
    return mapping::WriteFields(element, object, level, kValueControlWriters);
}

std::vector<std::string> ValueControlObject::AssignToOGM(const Control& element, ara::rest::ogm::Object& object,
                                                         std::int16_t level) const {
    // The virtual method forwards to the static one, which MakeReference calls through the class
    // when this element is embedded as a reference.
    return StaticAssignToOGM(element, object, level);
}

ValueControlObject::RequestElement ValueControlObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    // When FindModelElement yields no element, CopyOrNew makes a new one with the uuid text.
    // Request fields other than currentValue are skipped by ReadFields.
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request,
                               kValueControlReaders);
}

std::uint32_t ValueControlObject::RefuseClear(const Control& element,
                                              const std::vector<ValueControlProperty>& properties) const {
    // currentValue is named as the property whose clearing is checked.
    return RefuseControlValueClear(element, properties, ValueControlProperty::currentValue);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
