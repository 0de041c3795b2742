#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALIDATOR_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALIDATOR_H

#include <tuple>

namespace basic_functions {
namespace charging_management_extended_model {

class ChargingProfileElement;
class ChargingTimerElement;
class PreferredChargingTimeElement;
class ValueControlElement;

/// The rules an element must meet before it enters the charging model or
/// replaces the stored one. Stateless: each rule reads only the element, the
/// current parameter set and the time model. A refusal is the pair
/// {false, error code} (domain 0); a pass is {true, 0}.
class Validator {
public:
    using Result = std::tuple<bool, unsigned int>;

    Validator() = delete;

    /// Defined for ChargingProfileElement (timer and preferred-time limits,
    /// gpsPosition), ChargingTimerElement (date and time forms, departure
    /// rules of a non-cyclic timer) and PreferredChargingTimeElement (start
    /// and end are times of day from 00:00:00 to 24:00:00, the end of a day).
    template <typename T>
    static Result Add(const T& element);

    /// Defined for ValueControlElement (currentValue within the updated
    /// element's own minValue..maxValue) and PreferredChargingTimeElement
    /// (the rule of `Add` for a start or end whose time of day the update
    /// changes; one kept as stored passes whatever it is).
    template <typename T>
    static Result Update(const T& current, const T& updated);

    /// Whether one more timer fits on the profile.
    static Result CanAddChargingTimer(const ChargingProfileElement& profile);
    /// Whether one more preferred charging time fits on the profile.
    static Result CanAddPreferredChargingTime(const ChargingProfileElement& profile);

    /// The departureDate is empty or a day of the calendar as YYYY-MM-DD
    /// (0001-01-01 to 9999-12-31; 29 February in leap years only).
    static bool ValidateDate(const ChargingTimerElement& timer);
    /// The departureTime is empty or hh:mm, hh:mm:ss or hh:mm:ss.mmm, with an
    /// optional "Z" or signed hh:mm offset.
    static bool ValidateTime(const ChargingTimerElement& timer);
};

template <>
Validator::Result Validator::Add<ChargingProfileElement>(const ChargingProfileElement& profile);
template <>
Validator::Result Validator::Add<ChargingTimerElement>(const ChargingTimerElement& timer);
template <>
Validator::Result Validator::Add<PreferredChargingTimeElement>(const PreferredChargingTimeElement& time);
template <>
Validator::Result Validator::Update<ValueControlElement>(const ValueControlElement& current,
                                                         const ValueControlElement& updated);
template <>
Validator::Result Validator::Update<PreferredChargingTimeElement>(const PreferredChargingTimeElement& current,
                                                                  const PreferredChargingTimeElement& updated);

/// Refuses a count above p_u8MaxChargingTimers while timers belong to one
/// profile; without per-profile timers it never refuses.
std::tuple<bool, unsigned int> ValidateChargingTimerLimit(unsigned long count);
/// The same for preferred charging times and p_u8MaxPreferredChargingTimes.
std::tuple<bool, unsigned int> ValidatePreferredChargingTimeLimit(unsigned long count);
/// The dated departure of a non-cyclic timer lies from now (inclusive) to
/// now + 691200 s (eight days, inclusive); now in seconds since the epoch.
std::tuple<bool, unsigned int> ValidateDepartureDate(const ChargingTimerElement& timer, const long& now);

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_VALIDATOR_H
