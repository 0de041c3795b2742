#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESTRICTION_REASON_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESTRICTION_REASON_H

#include "BasicFunctions/model/enum_map.h"

namespace basic_functions {
namespace charging_management_extended_model {

/// Why a switch, value control or value indication cannot be changed now.
enum class ControlRestrictionReason : int { defect = 0, initializing = 1, calculating = 2 };

/// The names of ControlRestrictionReason, built at program start.
extern const model::EnumMap<ControlRestrictionReason> kControlRestrictionReasonNames;

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif
