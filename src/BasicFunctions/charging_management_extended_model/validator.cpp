// GCC 12 reports a false -Wmaybe-uninitialized inside <regex> when built
// with the sanitizers; it must be silenced before any header is read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "BasicFunctions/charging_management_extended_model/validator.h"

#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/location/location.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "BasicFunctions/model/error_code.h"
#include "BasicFunctions/time_model/date_time.h"
#include "BasicFunctions/time_model/time_checks.h"
#include "BasicFunctions/time_model/time_model.h"

#include <cstdint>
#include <regex>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

namespace {

using error_code::Reason;
using error_code::Resource;

constexpr long kLongestDepartureAhead = 691200;  // s, eight days

Validator::Result Passed() {
    return {true, 0u};
}

template <typename Property>
Validator::Result Refused(Resource resource, Reason reason, Property property) {
    error_code::Builder code;
    code << resource << reason << static_cast<unsigned char>(property);
    return {false, code.GetCode()};
}

Validator::Result RefusedTimer(Reason reason) {
    return Refused(Resource::ChargingTimers, reason, 0);
}

bool Passes(const Validator::Result& result) {
    return std::get<0>(result);
}

// Compiled once; std::regex matching only reads the compiled pattern.
const std::regex& TimePattern() {
    static const std::regex pattern(
        R"(^([0-1]\d|2[0-3]):([0-5]\d)(:([0-5]\d)|(:([0-5]\d))[.][0-9]{3})?(Z?|(\+|\-)([0-1]\d|2[0-3]):([0-5]\d))$)",
        std::regex::ECMAScript);
    return pattern;
}

bool EmptyOrMatches(const std::string& text, const std::regex& pattern) {
    return text.empty() || std::regex_match(text, pattern);
}

// A preferred time's start or end: empty, a time a clock shows, or 24:00:00,
// the end of a day (ISO 8601), with its zone.
bool IsTimeOfADay(const std::string& text) {
    static constexpr char kEndOfDay[] = "24:00:00";
    constexpr std::size_t kLength = sizeof(kEndOfDay) - 1;
    return EmptyOrMatches(text, TimePattern()) || (text.compare(0, kLength, kEndOfDay) == 0 && model::CheckTime(text));
}

// Stored times carry the zone in force when they were set; only hh:mm:ss counts.
bool SameTimeOfDay(const std::string& stored, const std::string& written) {
    constexpr std::size_t kLength = 8;  // hh:mm:ss
    return stored.compare(0, kLength, written, 0, kLength) == 0;
}

Validator::Result RefusedPreferredTime() {
    return Refused(Resource::PreferredChargingTimes, Reason::InvalidValue, 0);
}

// Only while the elements belong to one profile: the model checks its
// total limit itself.
Validator::Result PerProfileLimit(bool per_profile, unsigned long most, unsigned long count, Reason reason,
                                  ChargingProfileElement::Property property) {
    return per_profile && count > most ? Refused(Resource::ChargingProfiles, reason, property) : Passed();
}

}  // namespace

std::tuple<bool, unsigned int> ValidateChargingTimerLimit(unsigned long count) {
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    return PerProfileLimit(parameter.p_blChargingTimersPerProfile, parameter.p_u8MaxChargingTimers, count,
                           Reason::TooManyTimers, ChargingProfileElement::Property::chargingTimer);
}

std::tuple<bool, unsigned int> ValidatePreferredChargingTimeLimit(unsigned long count) {
    const ltpv::Parameter& parameter = ltpv::CurrentParameter();
    return PerProfileLimit(parameter.p_blPreferredChargingTimesPerProfile, parameter.p_u8MaxPreferredChargingTimes,
                           count, Reason::TooManyPreferredTimes,
                           ChargingProfileElement::Property::preferredChargingTime);
}

std::tuple<bool, unsigned int> ValidateDepartureDate(const ChargingTimerElement& timer, const long& now) {
    const auto departure = time_model::GetDepartureDateTime(timer.GetDepartureDate(), timer.GetDepartureTime());
    if (!departure.second) {
        return RefusedTimer(Reason::DepartureInvalidForCyclicTimer);
    }
    const std::int64_t at = time_model::GetUTCTimestamp(departure.first);
    if (now > at) {
        return RefusedTimer(Reason::DepartureNotInFuture);
    }
    // at >= now here; the unsigned difference cannot overflow.
    if (static_cast<std::uint64_t>(at) - static_cast<std::uint64_t>(now) >
        static_cast<std::uint64_t>(kLongestDepartureAhead)) {
        return RefusedTimer(Reason::DepartureTooFarInFuture);
    }
    return Passed();
}

Validator::Result Validator::CanAddChargingTimer(const ChargingProfileElement& profile) {
    return ValidateChargingTimerLimit(profile.GetChargingTimers().size() + 1);
}

Validator::Result Validator::CanAddPreferredChargingTime(const ChargingProfileElement& profile) {
    return ValidatePreferredChargingTimeLimit(profile.GetPreferredChargingTimes().size() + 1);
}

// A day the calendar does not have (1970-02-30) is refused too: clients
// would read it back as no date, and the departure arithmetic as another
// day. The element itself takes any date of the form, so that a timer stored
// by an earlier build is read as it was stored.
bool Validator::ValidateDate(const ChargingTimerElement& timer) {
    const std::string& date = timer.GetDepartureDate();
    return date.empty() || model::DateExists(date);
}

bool Validator::ValidateTime(const ChargingTimerElement& timer) {
    return EmptyOrMatches(timer.GetDepartureTime(), TimePattern());
}

template <>
Validator::Result Validator::Add<ChargingProfileElement>(const ChargingProfileElement& profile) {
    const Result timers = ValidateChargingTimerLimit(profile.GetChargingTimers().size());
    if (!Passes(timers)) {
        return timers;
    }
    const Result preferred_times = ValidatePreferredChargingTimeLimit(profile.GetPreferredChargingTimes().size());
    if (!Passes(preferred_times)) {
        return preferred_times;
    }
    const std::string& position = profile.GetGpsPosition();
    if (!position.empty()) {
        if (!location::Location::LocationFromString(position).second) {
            return Refused(Resource::ChargingProfiles, Reason::InvalidValue,
                           ChargingProfileElement::Property::gpsPosition);
        }
        if (profile.GetProfileType() == ChargingProfileElement::ProfileType::locationIndependent) {
            return Refused(Resource::ChargingProfiles, Reason::BaseProfileContainsNoGeoPos,
                           ChargingProfileElement::Property::gpsPosition);
        }
    }
    return Passed();
}

template <>
Validator::Result Validator::Add<ChargingTimerElement>(const ChargingTimerElement& timer) {
    if (!ValidateDate(timer) || !ValidateTime(timer)) {
        return RefusedTimer(Reason::InvalidValue);
    }
    if (timer.IsCyclic()) {
        return Passed();
    }
    const time_model::TimeElement& time = *time_model::TimeModel::Instance().GetTime();
    if (time.GetStatus() != time_model::TimeElement::kStatusValid) {
        return Passed();  // the departure rules need the current time
    }
    if (!time_model::GetTime(timer.GetDepartureTime()).second) {
        return RefusedTimer(Reason::DepartureInvalidForCyclicTimer);
    }
    const std::size_t weekdays = timer.GetCyclicWeekdays().size();
    if (weekdays == 0) {
        const long now = time.GetUnix();
        return ValidateDepartureDate(timer, now);
    }
    if (weekdays == 1) {
        return Passed();  // the model derives the date from the weekday
    }
    return RefusedTimer(Reason::MultipleWeekdaysForNonCyclicTimer);
}

// The element takes any hh:mm:ss of digits, so that one stored by an earlier
// build is read as it was stored; a write is held to the times of a day,
// 24:00:00 (its end, which reaches the vehicle as 00:00) included: 24:30:00
// would read back as written and reach the vehicle as 00:00 as well.
template <>
Validator::Result Validator::Add<PreferredChargingTimeElement>(const PreferredChargingTimeElement& time) {
    if (!IsTimeOfADay(time.GetStartTime()) || !IsTimeOfADay(time.GetEndTime())) {
        return RefusedPreferredTime();
    }
    return Passed();
}

// Only what the update changes: a time stored by an earlier build that the
// rule refuses must not hold the element's other members.
template <>
Validator::Result Validator::Update<PreferredChargingTimeElement>(const PreferredChargingTimeElement& current,
                                                                  const PreferredChargingTimeElement& updated) {
    const auto passes = [](const std::string& stored, const std::string& written) {
        return SameTimeOfDay(stored, written) || IsTimeOfADay(written);
    };
    if (!passes(current.GetStartTime(), updated.GetStartTime()) ||
        !passes(current.GetEndTime(), updated.GetEndTime())) {
        return RefusedPreferredTime();
    }
    return Passed();
}

template <>
Validator::Result Validator::Update<ValueControlElement>(const ValueControlElement& /*current*/,
                                                         const ValueControlElement& updated) {
    const long value = updated.GetCurrentValue();
    if (value < updated.GetMinValue() || value > updated.GetMaxValue()) {
        return Refused(Resource::ValueControls, Reason::InvalidValue, ValueControlElement::Property::currentValue);
    }
    return Passed();
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
