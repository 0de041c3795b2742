#ifndef ADAPTER_NARO_SMART_CHARGING_STATISTIC_CHARGING_HISTORIE_OBJECT_H
#define ADAPTER_NARO_SMART_CHARGING_STATISTIC_CHARGING_HISTORIE_OBJECT_H

#include "Adapter/naro/naro_rest_object.h"
#include "Adapter/naro/naro_server_element.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "ara/rest/ogm/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

/// The REST element of a `ChargingHistorieElement` at "/SmartChargingStatistic/chargingHistories/<id>".
class ChargingHistorieObject
    : public RestObject<
          ChargingHistorieObject,
          ServerElementReadOnly<basic_functions::smart_charging_statistic_model::ChargingHistorieElement,
                                basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel>> {
public:
    static constexpr const char* kName = "ChargingHistorieObject";
    static constexpr const char* kResourcePath = "/SmartChargingStatistic/chargingHistories";
    static const FieldRequirements m_field_requirements;

    using RestObject::RestObject;
    ~ChargingHistorieObject() override;
    /// Appends the set properties of element in property order, references
    /// expanded while level is 1 or more; returns the names of the unset ones.
    static std::vector<std::string> StaticAssignToOGM(
        const basic_functions::smart_charging_statistic_model::ChargingHistorieElement& element,
        ara::rest::ogm::Object& object, std::int16_t level);
    std::vector<std::string> AssignToOGM(
        const basic_functions::smart_charging_statistic_model::ChargingHistorieElement& element,
        ara::rest::ogm::Object& object, std::int16_t level) const override;
};

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_SMART_CHARGING_STATISTIC_CHARGING_HISTORIE_OBJECT_H
