#ifndef ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_KEPT_CONTROL_VALUES_H
#define ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_KEPT_CONTROL_VALUES_H

// A field delete keeps the control values that a new profile holds set (a
// target charge, a charging current): the vehicle relies on having them for
// every profile. It is refused as the fields only the system sets are:
// reason 13 with the property named.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/model/error_code.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace adapter {
namespace naro {
namespace charging_management_extended {

/// The refusal of a field delete of property of an element of type E.
template <typename E>
std::uint32_t KeptValueRefusal(typename E::Property property) {
    using basic_functions::error_code::Builder;
    using basic_functions::error_code::Reason;
    return Builder() << E::ErrorType() << Reason::ParameterForbidden << static_cast<unsigned char>(property);
}

/// For a field delete of a control element that names its value property:
/// the refusal when a profile of the model holds the control for a value a
/// new profile holds set, otherwise 0.
template <typename Control>
std::uint32_t RefuseControlValueClear(const Control& control, const std::vector<typename Control::Property>& properties,
                                      typename Control::Property value) {
    using Model = basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;
    if (std::find(properties.begin(), properties.end(), value) != properties.end() &&
        Model::Instance()->KeepsControlValue(control.GetID())) {
        return KeptValueRefusal<Control>(value);
    }
    return 0;
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_KEPT_CONTROL_VALUES_H
