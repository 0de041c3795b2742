/*
 * Defines the property name table of value indications and their out-of-line members. The
 * date-time setter chains its checks so that a failing check stores nothing.
 */
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"

#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/time_model/time_checks.h"

namespace basic_functions {
namespace charging_management_extended_model {

// Built at program start.
const model::EnumMap<ValueIndicationKind::Property> ValueIndicationKind::m_properties_enum_map{
    {Property::currentValue, "currentValue"}, {Property::dateTimeValue, "dateTimeValue"},
    {Property::maxValue, "maxValue"},         {Property::minValue, "minValue"},
    {Property::resolution, "resolution"},     {Property::restrictionReason, "restrictionReason"},
};

ValueIndicationElement::ValueIndicationElement(const std::string& id,
                                               const std::function<bool(ValueIndicationElement&)>& init)
    : ValueElement(id) {
    init(*this);
}

bool ValueIndicationElement::SetDateTimeValue(const std::string& value) {
    // Checked in order: record length first, then the date-time form. Only when both pass is the
    // text stored, and the result is StoreOwn's. For example, an over-long string fails at
    // FitsRecord, and CheckDateTime is never called.
    return model::FitsRecord(value) && model::CheckDateTime(value) && StoreOwn(value);
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
