/*
 * Declares the REST object for the statistic service's reset-to-factory-data element. It derives
 * from ServerElementUpdateOnly, while the service's other three objects are read-only. So besides
 * writing its one field out, it reads that field from a request through BasicElementFromRequest.
 */
#ifndef ADAPTER_NARO_SMART_CHARGING_STATISTIC_RESET_TO_FACTORY_DATA_OBJECT_H
#define ADAPTER_NARO_SMART_CHARGING_STATISTIC_RESET_TO_FACTORY_DATA_OBJECT_H

#include "Adapter/naro/naro_rest_object.h"
#include "Adapter/naro/naro_server_element.h"
#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "ara/rest/ogm/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

/// The REST element of a `ResetToFactoryDataElement` at "/SmartChargingStatistic/resetToFactoryDatas/<id>".
class ResetToFactoryDataObject
    : public RestObject<
          ResetToFactoryDataObject,
          ServerElementUpdateOnly<basic_functions::smart_charging_statistic_model::ResetToFactoryDataElement,
                                  basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel>> {
public:
    static constexpr const char* kName = "ResetToFactoryDataObject";
    // The object's own element lives at this path plus "/<id>".
    static constexpr const char* kResourcePath = "/SmartChargingStatistic/resetToFactoryDatas";
    // Defined in the source file, with resetToFactoryData marked kFree.
    static const FieldRequirements m_field_requirements;

    using RestObject::RestObject;
    ~ResetToFactoryDataObject() override;

    // Turns a request body into an element for an update, keyed by this object's uuid.
    RequestElement BasicElementFromRequest(const ara::rest::ogm::Object& request) const override;
    /// Appends the set properties of element in property order, references
    /// expanded while level is 1 or more; returns the names of the unset ones.
    static std::vector<std::string> StaticAssignToOGM(
        const basic_functions::smart_charging_statistic_model::ResetToFactoryDataElement& element,
        ara::rest::ogm::Object& object, std::int16_t level);
    // Forwards to StaticAssignToOGM, so both forms return the same unset names.
    std::vector<std::string> AssignToOGM(
        const basic_functions::smart_charging_statistic_model::ResetToFactoryDataElement& element,
        ara::rest::ogm::Object& object, std::int16_t level) const override;
};

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_SMART_CHARGING_STATISTIC_RESET_TO_FACTORY_DATA_OBJECT_H
