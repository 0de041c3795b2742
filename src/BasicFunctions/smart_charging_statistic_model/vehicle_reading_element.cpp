/*
 * Gives a vehicle reading its own spec name, which the statistic schemas match to choose its
 * writer.
 */
#include "BasicFunctions/smart_charging_statistic_model/vehicle_reading_element.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

const std::string& VehicleReadingElement::GetSpecName() const {
    // Built once on first call, so the returned reference stays valid for the whole process.
    static const std::string name = "vehicleReadings";
    return name;
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
