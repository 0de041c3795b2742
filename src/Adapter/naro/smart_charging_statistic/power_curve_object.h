#ifndef ADAPTER_NARO_SMART_CHARGING_STATISTIC_POWER_CURVE_OBJECT_H
#define ADAPTER_NARO_SMART_CHARGING_STATISTIC_POWER_CURVE_OBJECT_H

#include "Adapter/naro/naro_rest_object.h"
#include "Adapter/naro/naro_server_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "ara/rest/ogm/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

/// The REST element of a `PowerCurveElement` at "/SmartChargingStatistic/powerCurves/<id>".
class PowerCurveObject
    : public RestObject<
          PowerCurveObject,
          ServerElementReadOnly<basic_functions::smart_charging_statistic_model::PowerCurveElement,
                                basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel>> {
public:
    static constexpr const char* kName = "PowerCurveObject";
    static constexpr const char* kResourcePath = "/SmartChargingStatistic/powerCurves";
    static const FieldRequirements m_field_requirements;

    using RestObject::RestObject;
    ~PowerCurveObject() override;
    /// Appends the set properties of element in property order, references
    /// expanded while level is 1 or more; returns the names of the unset ones.
    static std::vector<std::string> StaticAssignToOGM(
        const basic_functions::smart_charging_statistic_model::PowerCurveElement& element,
        ara::rest::ogm::Object& object, std::int16_t level);
    std::vector<std::string> AssignToOGM(
        const basic_functions::smart_charging_statistic_model::PowerCurveElement& element,
        ara::rest::ogm::Object& object, std::int16_t level) const override;
};

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_SMART_CHARGING_STATISTIC_POWER_CURVE_OBJECT_H
