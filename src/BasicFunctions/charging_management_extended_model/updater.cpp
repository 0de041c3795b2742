/*
 * Gives a newly added weekday timer its departure date. The time model's current time is converted
 * to local time, and the next date on one of the timer's weekdays at its departure time is stored
 * through SetDepartureDate.
 */
#include "BasicFunctions/charging_management_extended_model/updater.h"

#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/time_model/date_time.h"
#include "BasicFunctions/time_model/time_model.h"

#include <cstdint>

namespace basic_functions {
namespace charging_management_extended_model {

template <>
void Updater::AfterAdd<ChargingTimerElement>(ChargingTimerElement& timer) {
    const time_model::TimeElement& time = *time_model::TimeModel::Instance().GetTime();
    // With no valid clock the search starts from 0, the epoch, rather than being skipped.
    const std::int64_t now = time.GetStatus() == time_model::TimeElement::kStatusValid ? time.GetUnix() : 0;
    if (timer.GetCyclicWeekdays().empty()) {
        return;
    }
    const auto local_now = time_model::GetLocalTime(now);
    // If local conversion fails, the timer keeps its date.
    if (!local_now.second) {
        return;
    }
    const auto departure =
        time_model::GetDepartureDateTime(local_now.first, timer.GetDepartureTime(), timer.GetCyclicWeekdays());
    if (departure.second) {
        timer.SetDepartureDate(time_model::GetDateString(departure.first));
    }
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
