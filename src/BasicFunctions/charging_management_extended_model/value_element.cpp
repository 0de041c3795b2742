/*
 * Defines the text names of the value restriction reasons, one entry for each reason, built at
 * program start.
 */
#include "BasicFunctions/charging_management_extended_model/value_element.h"

namespace basic_functions {
namespace charging_management_extended_model {

const model::EnumMap<ValueRestrictionReason> kValueRestrictionReasonNames{
    {ValueRestrictionReason::defect, "defect"},
    {ValueRestrictionReason::initializing, "initializing"},
    {ValueRestrictionReason::calculating, "calculating"},
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions
