#include "BasicFunctions/charging_management_extended_model/restriction_reason.h"

namespace basic_functions {
namespace charging_management_extended_model {

const model::EnumMap<ControlRestrictionReason> kControlRestrictionReasonNames{
    {ControlRestrictionReason::defect, "defect"},
    {ControlRestrictionReason::initializing, "initializing"},
    {ControlRestrictionReason::calculating, "calculating"},
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions
