/*
 * Writes a ValueIndicationElement's set properties into the REST object model through one writer
 * table, used by both StaticAssignToOGM and AssignToOGM. All six fields are output-only, and the
 * file defines no reader table or request build.
 */
#include "Adapter/naro/charging_management_extended/value_indication_object.h"

#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

// Every field is kOutputOnly, matching the absence of any reader table here.
const ValueIndicationObject::FieldRequirements ValueIndicationObject::m_field_requirements{
    {"currentValue", field::kOutputOnly}, {"dateTimeValue", field::kOutputOnly},
    {"maxValue", field::kOutputOnly},     {"minValue", field::kOutputOnly},
    {"resolution", field::kOutputOnly},   {"restrictionReason", field::kOutputOnly},
};

namespace {

namespace model = basic_functions::charging_management_extended_model;
namespace mapping = adapter::naro::mapping;
using Indication = model::ValueIndicationElement;
using IndicationProperty = Indication::Property;

// Table order sets the order of written fields and of returned unset names. dateTimeValue names no
// element class, so its getter's owner must be Indication for the pointer to fit this table.
const mapping::FieldWriter<Indication> kIndicationWriters[] = {
    {IndicationProperty::currentValue, mapping::WriteInt<&Indication::GetCurrentValue, Indication>},
    {IndicationProperty::dateTimeValue, mapping::WriteString<&Indication::GetDateTimeValue>},
    {IndicationProperty::maxValue, mapping::WriteInt<&Indication::GetMaxValue, Indication>},
    {IndicationProperty::minValue, mapping::WriteInt<&Indication::GetMinValue, Indication>},
    {IndicationProperty::resolution, mapping::WriteInt<&Indication::GetResolution, Indication>},
    {IndicationProperty::restrictionReason, mapping::WriteString<&Indication::GetRestrictionReasonString, Indication>},
};

}  // namespace

ValueIndicationObject::~ValueIndicationObject() = default;

std::vector<std::string> ValueIndicationObject::StaticAssignToOGM(const Indication& element,
                                                                  ara::rest::ogm::Object& object, std::int16_t level) {
    return mapping::WriteFields(element, object, level, kIndicationWriters);
}

std::vector<std::string> ValueIndicationObject::AssignToOGM(const Indication& element, ara::rest::ogm::Object& object,
                                                            std::int16_t level) const {
    // Forwards to the static form, which MakeReference calls through the class when an indication
    // is embedded as a reference.
    return StaticAssignToOGM(element, object, level);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
