/*
 * Helpers shared by LTPV's source files. Namespace aliases and using declarations shorten the
 * charging model and sync model names. DepartureOf turns a timer's date and time strings into one
 * broken-down time, and HoldsTimer tests whether a profile lists a given timer object.
 */
#ifndef BASIC_FUNCTIONS_LTPV_LTPV_PRIVATE_H
#define BASIC_FUNCTIONS_LTPV_LTPV_PRIVATE_H

// What the source files of LTPV share; no other file includes it.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/ltpv/ltpv.h"
#include "BasicFunctions/time_model/date_time.h"
#include "logger.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace basic_functions {
namespace ltpv {

namespace cme = charging_management_extended_model;
namespace sync = charging_management_extended_sync_model;

using cme::ChargingManagementExtendedModel;
using cme::ChargingProfileElement;
using cme::ChargingTimerElement;
using cme::PreferredChargingTimeElement;
using cme::ResetToFactoryDataElement;
using cme::SettingElement;
using cme::SwitchControlElement;
using cme::ValueControlElement;
using plom::log::LogLevel;
using ResetToFactoryData = ResetToFactoryDataElement::ResetToFactoryData;
using SwitchValue = SwitchControlElement::SwitchValue;
using TargetReachable = cme::NextChargingTimerElement::TargetReachable;

/// The dated departure of a timer as a broken-down local time, when it reads.
inline std::optional<std::tm> DepartureOf(const ChargingTimerElement& timer) {
    // The date and the time string are read together. When they do not read, callers treat the
    // timer as having no departure: FindNextChargingTimer passes it over and
    // RouteNextChargingTimer routes zeros.
    const auto [departure, read] = time_model::GetDepartureDateTime(timer.GetDepartureDate(), timer.GetDepartureTime());
    if (!read) {
        return std::nullopt;
    }
    return departure;
}

inline bool HoldsTimer(const ChargingProfileElement& profile, const std::shared_ptr<ChargingTimerElement>& timer) {
    // The profile's timer list is copied on each call.
    const std::vector<std::shared_ptr<ChargingTimerElement>> timers = profile.GetChargingTimers();
    // Pointers are compared, not contents, so a copy of a timer with equal fields does not count
    // as held.
    return std::find(timers.begin(), timers.end(), timer) != timers.end();
}

}  // namespace ltpv
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_LTPV_LTPV_PRIVATE_H
