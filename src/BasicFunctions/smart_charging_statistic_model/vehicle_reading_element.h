#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_VEHICLE_READING_ELEMENT_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_VEHICLE_READING_ELEMENT_H

#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

#include <string>

namespace basic_functions {
namespace smart_charging_statistic_model {

/// One reading of the vehicle's statistic feed: what its filler writes into
/// a blank history, under the id of its feed. The session recorder keeps the
/// last reading of each feed and stores it with the statistic, so that after
/// a restart it knows the vehicle's repeat of it. Never a history of the
/// model, nor served.
class VehicleReadingElement final : public ChargingHistorieElement {
public:
    /// Blank, with this id.
    explicit VehicleReadingElement(const std::string& id) : ChargingHistorieElement(id) {}
    /// The id, values and flags of values.
    explicit VehicleReadingElement(const ChargingHistorieElement& values) : ChargingHistorieElement(values) {}

    /// "vehicleReadings".
    const std::string& GetSpecName() const override;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_VEHICLE_READING_ELEMENT_H
