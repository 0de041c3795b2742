#ifndef BASIC_FUNCTIONS_TIME_MODEL_DATE_TIME_H
#define BASIC_FUNCTIONS_TIME_MODEL_DATE_TIME_H

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Calendar work of the charging model and the statistic. Every conversion
// uses the process's local time zone, which is UTC unless the environment
// sets TZ (see `SetUpLocalTimeZone`); the vehicle's zone offset never enters
// the arithmetic. A time of day is read from the first eight characters of a
// time text (hh:mm:ss); milliseconds and zone suffixes are ignored.
//
// Results that can fail come as {value, flag}; the value is all zero when
// the flag is false. Nothing here throws, and every function may run on any
// thread.

namespace basic_functions {
namespace time_model {

/// English day names (case-sensitive) to the tm_wday numbering, Sunday = 0.
extern const std::map<std::string, std::uint8_t> weekdays_map;

/// Sets TZ to the empty text (UTC) when the environment has no TZ, never
/// overwriting one, and loads the zone. Runs once per process; every
/// function below calls it before converting.
void SetUpLocalTimeZone();

/// Seconds since the epoch broken down into local time (localtime_r), as
/// the time element's `GetUnix()` is read for "now". Fails for a time the
/// calendar cannot hold.
std::pair<std::tm, bool> GetLocalTime(std::int64_t seconds);

/// Seconds since the epoch of the broken-down time read as UTC (timegm);
/// out-of-range fields are normalised, tm_isdst is ignored.
std::int64_t GetUTCTimestamp(const std::tm& time);

/// Local time year-month-day hour:minute:00, normalised; daylight saving
/// as the zone's rule has it on that day.
/// Months are 1-12, years in full.
std::tm GetDateTime(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                    std::uint32_t minute);

/// The time moved by seconds, normalised.
std::tm AddSeconds(const std::tm& time, std::uint32_t seconds);

/// Dated departure: the date text ("%Y-%m-%d") at the time text's hh:mm:ss
/// local time, normalised. Fails on an unreadable text or a year before 1900.
std::pair<std::tm, bool> GetDepartureDateTime(const std::string& date, const std::string& time);

/// Next occurrence of weekday (0 = Sunday .. 6) at the time text's time of
/// day, not before now; a time equal to now's time of day counts as today.
/// Fails on an unreadable time or a weekday above 6.
std::pair<std::tm, bool> GetDepartureDateTime(const std::tm& now, const std::string& time, std::uint8_t weekday);

/// Earliest next occurrence over the named weekdays (`weekdays_map`);
/// unknown names are skipped, and of equal results the first wins. Fails
/// when no name gives a result.
std::pair<std::tm, bool> GetDepartureDateTime(const std::tm& now, const std::string& time,
                                              const std::vector<std::string>& weekdays);

/// Seconds since the epoch of a local date and time (its daylight-saving
/// flag is not looked at). In the hour the clock repeats when summer time
/// ends, the first pass (summer time): mktime alone takes either, by what
/// it converted before. A time the clock skips is read as mktime normalises
/// it. Fails for a time mktime cannot hold.
std::pair<std::int64_t, bool> GetLocalTimestamp(const std::tm& local);

/// The first 19 characters read with "%Y-%m-%dT%H:%M:%S", not normalised;
/// the daylight-saving flag is -1, so that mktime takes the zone's rule.
std::pair<std::tm, bool> GetDateTime(const std::string& text);

/// The first eight characters read with "%H:%M:%S"; date fields stay 0.
std::pair<std::tm, bool> GetTime(const std::string& text);

/// "%Y-%m-%dT%H:%M:%S" of `GetDateTime(year, month, day, hour, minute)`.
std::string GetDateTimeString(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                              std::uint32_t minute);

/// "%Y-%m-%dT%H:%M:%S" of the normalised time.
std::string GetDateTimeString(const std::tm& time);

/// "%Y-%m-%d" of the normalised time.
std::string GetDateString(const std::tm& time);

/// "%H:%M:%S" of the time of day hour:minute:00; hours of 24 and more and
/// minutes of 60 and more carry over, so (25, 0) gives "01:00:00".
std::string GetTimeString(std::uint32_t hour, std::uint32_t minute);

}  // namespace time_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_TIME_MODEL_DATE_TIME_H
