#ifndef ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_PROFILE_OBJECT_H
#define ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_PROFILE_OBJECT_H

#include "Adapter/naro/naro_rest_object.h"
#include "Adapter/naro/naro_server_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "ara/rest/ogm/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace adapter {
namespace naro {
namespace charging_management_extended {

/// The REST element of a `ChargingProfileElement` at "/ChargingManagementExtended/chargingProfiles/<id>".
class ChargingProfileObject
    : public RestObject<
          ChargingProfileObject,
          ServerElement<basic_functions::charging_management_extended_model::ChargingProfileElement,
                        basic_functions::charging_management_extended_model::ChargingManagementExtendedModel>> {
public:
    static constexpr const char* kName = "ChargingProfileObject";
    static constexpr const char* kResourcePath = "/ChargingManagementExtended/chargingProfiles";
    static const FieldRequirements m_field_requirements;

    using RestObject::RestObject;
    ~ChargingProfileObject() override;

    RequestElement BasicElementFromRequest(const ara::rest::ogm::Object& request) const override;
    /// Refuses to clear a control value that a new profile holds set, and,
    /// where all profiles share them, a timer or preferred-time list while
    /// the model holds any.
    std::uint32_t RefuseClear(
        const basic_functions::charging_management_extended_model::ChargingProfileElement& element,
        const std::vector<basic_functions::charging_management_extended_model::ChargingProfileElement::Property>&
            properties) const override;
    /// Appends the set properties of element in property order, references
    /// expanded while level is 1 or more; returns the names of the unset ones.
    static std::vector<std::string> StaticAssignToOGM(
        const basic_functions::charging_management_extended_model::ChargingProfileElement& element,
        ara::rest::ogm::Object& object, std::int16_t level);
    std::vector<std::string> AssignToOGM(
        const basic_functions::charging_management_extended_model::ChargingProfileElement& element,
        ara::rest::ogm::Object& object, std::int16_t level) const override;
};

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_PROFILE_OBJECT_H
