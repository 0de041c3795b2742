#ifndef TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VEHICLE_CLOCK_H
#define TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VEHICLE_CLOCK_H

// The vehicle's time and zone offset as the time service would set them.
// The process runs in UTC, as it does without TZ.

#include "BasicFunctions/time_model/time_model.h"
#include "src/BasicFunctions/time_model/time_zone_unset.h"

#include <cstdint>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

inline time_model::TimeElement& VehicleClock() {
    return *time_model::TimeModel::Instance().GetTime();
}

/// offset: "+hh:mm" or "-hh:mm".
inline void SetVehicleOffset(const std::string& offset) {
    VehicleClock().ParseAndSetTimeZoneOffset("00:00:00" + offset);
}

/// No offset known: stored times end in "Z".
inline void ClearVehicleOffset() {
    VehicleClock().ParseAndSetTimeZoneOffset("00:00:00Z");
}

/// Once set, the process keeps a valid time: the fixtures of tests that need
/// "no time yet" forget it, so that each runs alike in any order.
inline void SetVehicleTime(std::int64_t unix_seconds) {
    VehicleClock().SetUnix(unix_seconds);
}
/// As before the vehicle's first time (no offset either).
inline void ForgetVehicleTime() {
    VehicleClock().ResetForTests();
}
inline bool HasVehicleTime() {
    return VehicleClock().GetStatus() == time_model::TimeElement::kStatusValid;
}

// 2024-05-01 (a Wednesday) 10:00:00 UTC.
constexpr std::int64_t kWednesday10am = 1714557600;

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VEHICLE_CLOCK_H
