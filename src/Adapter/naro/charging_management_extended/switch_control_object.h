#ifndef ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_SWITCH_CONTROL_OBJECT_H
#define ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_SWITCH_CONTROL_OBJECT_H

#include "Adapter/naro/naro_rest_object.h"
#include "Adapter/naro/naro_server_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "ara/rest/ogm/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace adapter {
namespace naro {
namespace charging_management_extended {

/// The REST element of a `SwitchControlElement` at "/ChargingManagementExtended/switchControls/<id>".
class SwitchControlObject
    : public RestObject<SwitchControlObject,
                        ServerElementUpdateOnly<
                            basic_functions::charging_management_extended_model::SwitchControlElement,
                            basic_functions::charging_management_extended_model::ChargingManagementExtendedModel>> {
public:
    static constexpr const char* kName = "SwitchControlObject";
    static constexpr const char* kResourcePath = "/ChargingManagementExtended/switchControls";
    static const FieldRequirements m_field_requirements;

    using RestObject::RestObject;
    ~SwitchControlObject() override;

    RequestElement BasicElementFromRequest(const ara::rest::ogm::Object& request) const override;
    /// Refuses to clear the switchValue of a profile's control whose value a
    /// new profile holds set.
    std::uint32_t RefuseClear(
        const basic_functions::charging_management_extended_model::SwitchControlElement& element,
        const std::vector<basic_functions::charging_management_extended_model::SwitchControlElement::Property>&
            properties) const override;
    /// Appends the set properties of element in property order, references
    /// expanded while level is 1 or more; returns the names of the unset ones.
    static std::vector<std::string> StaticAssignToOGM(
        const basic_functions::charging_management_extended_model::SwitchControlElement& element,
        ara::rest::ogm::Object& object, std::int16_t level);
    std::vector<std::string> AssignToOGM(
        const basic_functions::charging_management_extended_model::SwitchControlElement& element,
        ara::rest::ogm::Object& object, std::int16_t level) const override;
};

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_SWITCH_CONTROL_OBJECT_H
