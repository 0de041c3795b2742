#ifndef ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_RESET_TO_FACTORY_DATA_OBJECT_H
#define ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_RESET_TO_FACTORY_DATA_OBJECT_H

#include "Adapter/naro/naro_rest_object.h"
#include "Adapter/naro/naro_server_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "ara/rest/ogm/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace adapter {
namespace naro {
namespace charging_management_extended {

/// The REST element of a `ResetToFactoryDataElement` at "/ChargingManagementExtended/resetToFactoryData/<id>".
class ResetToFactoryDataObject
    : public RestObject<ResetToFactoryDataObject,
                        ServerElementUpdateOnly<
                            basic_functions::charging_management_extended_model::ResetToFactoryDataElement,
                            basic_functions::charging_management_extended_model::ChargingManagementExtendedModel>> {
public:
    static constexpr const char* kName = "ResetToFactoryDataObject";
    static constexpr const char* kResourcePath = "/ChargingManagementExtended/resetToFactoryData";
    static const FieldRequirements m_field_requirements;

    using RestObject::RestObject;
    ~ResetToFactoryDataObject() override;

    RequestElement BasicElementFromRequest(const ara::rest::ogm::Object& request) const override;
    /// A write of origin whose factory reset the model refused (its stored
    /// copy could not be removed) changed nothing: answered as a failed update.
    Result UpdateBasicElement(
        const basic_functions::charging_management_extended_model::ResetToFactoryDataElement& element) override;
    /// Appends the set properties of element in property order, references
    /// expanded while level is 1 or more; returns the names of the unset ones.
    static std::vector<std::string> StaticAssignToOGM(
        const basic_functions::charging_management_extended_model::ResetToFactoryDataElement& element,
        ara::rest::ogm::Object& object, std::int16_t level);
    std::vector<std::string> AssignToOGM(
        const basic_functions::charging_management_extended_model::ResetToFactoryDataElement& element,
        ara::rest::ogm::Object& object, std::int16_t level) const override;
};

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_RESET_TO_FACTORY_DATA_OBJECT_H
