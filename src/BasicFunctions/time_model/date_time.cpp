#include "BasicFunctions/time_model/date_time.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace basic_functions {
namespace time_model {

const std::map<std::string, std::uint8_t> weekdays_map = {
    {"sunday", 0}, {"monday", 1}, {"tuesday", 2}, {"wednesday", 3}, {"thursday", 4}, {"friday", 5}, {"saturday", 6},
};

namespace {

constexpr std::size_t kTimeOfDayLength = 8;  // hh:mm:ss
constexpr std::size_t kDateTimeLength = 19;  // YYYY-MM-DDThh:mm:ss
constexpr std::int64_t kDaysPerWeek = 7;
constexpr std::int64_t kMinutesPerDay = 1440;
constexpr const char* kDatePattern = "%Y-%m-%d";
constexpr const char* kTimePattern = "%H:%M:%S";
constexpr const char* kDateTimePattern = "%Y-%m-%dT%H:%M:%S";

std::pair<std::tm, bool> Failed() {
    return {std::tm{}, false};
}

// Fields of std::tm are int; wider sums from unsigned inputs are clamped
// so that no conversion overflows.
int ClampToInt(std::int64_t value) {
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// mktime, then localtime of the result. A time that mktime cannot
// represent is returned as given.
std::tm Normalise(const std::tm& time) {
    SetUpLocalTimeZone();
    std::tm copy = time;
    errno = 0;
    std::time_t const seconds = std::mktime(&copy);
    if (seconds == static_cast<std::time_t>(-1) && errno == EOVERFLOW) {
        return time;
    }
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return copy;
    }
    return local;
}

// Reads at most `length` leading characters with a strptime pattern that
// ends in a number; characters after the pattern are ignored. strptime
// stops a number once another digit would leave its range ("45" as a day
// reads 4); such a number cut short is a failure, not a different date.
std::pair<std::tm, bool> Read(const std::string& text, std::size_t length, const char* pattern) {
    std::string const head = text.substr(0, length);
    std::tm time{};
    const char* const end = strptime(head.c_str(), pattern, &time);
    if (end == nullptr || std::isdigit(static_cast<unsigned char>(*end)) != 0) {
        return Failed();
    }
    return {time, true};
}

std::string Format(const std::tm& time, const char* pattern) {
    char buffer[64];  // the longest pattern with 11-digit years fits
    std::size_t const length = std::strftime(buffer, sizeof buffer, pattern, &time);
    return std::string(buffer, length);
}

std::int64_t SecondsOfDay(const std::tm& time) {
    return std::int64_t{time.tm_hour} * 3600 + std::int64_t{time.tm_min} * 60 + time.tm_sec;
}

}  // namespace

void SetUpLocalTimeZone() {
    // Once: setenv racing with getenv of other threads is undefined.
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("TZ", "", 0);
        tzset();
    });
}

std::pair<std::tm, bool> GetLocalTime(std::int64_t seconds) {
    SetUpLocalTimeZone();
    std::time_t const time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        return Failed();
    }
    return {local, true};
}

std::int64_t GetUTCTimestamp(const std::tm& time) {
    std::tm copy = time;
    return static_cast<std::int64_t>(timegm(&copy));
}

std::tm GetDateTime(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                    std::uint32_t minute) {
    std::tm time{};
    time.tm_year = ClampToInt(std::int64_t{year} - 1900);
    time.tm_mon = ClampToInt(std::int64_t{month} - 1);
    time.tm_mday = ClampToInt(day);
    time.tm_hour = ClampToInt(hour);
    time.tm_min = ClampToInt(minute);
    time.tm_sec = 0;
    time.tm_isdst = -1;  // the zone's rule decides, or a summer time would move by an hour
    return Normalise(time);
}

std::tm AddSeconds(const std::tm& time, std::uint32_t seconds) {
    std::tm moved = time;
    std::int64_t const total = std::int64_t{moved.tm_sec} + seconds;
    if (total > INT_MAX || total < INT_MIN) {
        // Whole minutes move to the minute field; the instant is the same.
        moved.tm_min = ClampToInt(std::int64_t{moved.tm_min} + total / 60);
        moved.tm_sec = static_cast<int>(total % 60);
    } else {
        moved.tm_sec = static_cast<int>(total);
    }
    return Normalise(moved);
}

std::pair<std::tm, bool> GetDepartureDateTime(const std::string& date, const std::string& time) {
    const auto [day, day_read] = Read(date, std::string::npos, kDatePattern);
    const auto [clock, clock_read] = Read(time, kTimeOfDayLength, kTimePattern);
    if (!day_read || !clock_read || day.tm_year < 0) {
        return Failed();
    }
    std::tm departure{};
    departure.tm_year = day.tm_year;
    departure.tm_mon = day.tm_mon;
    departure.tm_mday = day.tm_mday;
    departure.tm_hour = clock.tm_hour;
    departure.tm_min = clock.tm_min;
    departure.tm_sec = clock.tm_sec;
    departure.tm_isdst = -1;  // the zone's rule decides, or a summer departure would move by an hour
    return {Normalise(departure), true};
}

std::pair<std::tm, bool> GetDepartureDateTime(const std::tm& now, const std::string& time, std::uint8_t weekday) {
    if (weekday >= kDaysPerWeek) {
        return Failed();
    }
    const auto [clock, clock_read] = Read(time, kTimeOfDayLength, kTimePattern);
    if (!clock_read) {
        return Failed();
    }
    std::int64_t days = (std::int64_t{weekday} - now.tm_wday) % kDaysPerWeek;
    if (days < 0) {
        days += kDaysPerWeek;
    }
    if (days == 0 && SecondsOfDay(clock) < SecondsOfDay(now)) {
        days = kDaysPerWeek;
    }
    std::tm day{};
    day.tm_year = now.tm_year;
    day.tm_mon = 0;
    day.tm_mday = ClampToInt(std::int64_t{now.tm_yday} + 1 + days);
    day.tm_isdst = -1;
    std::tm departure = Normalise(day);
    departure.tm_hour = clock.tm_hour;
    departure.tm_min = clock.tm_min;
    departure.tm_sec = clock.tm_sec;
    return {departure, true};
}

std::pair<std::tm, bool> GetDepartureDateTime(const std::tm& now, const std::string& time,
                                              const std::vector<std::string>& weekdays) {
    std::pair<std::tm, bool> best = Failed();
    std::int64_t best_timestamp = 0;
    for (const std::string& name : weekdays) {
        const auto number = weekdays_map.find(name);
        if (number == weekdays_map.end()) {
            continue;
        }
        const auto candidate = GetDepartureDateTime(now, time, number->second);
        if (!candidate.second) {
            continue;
        }
        std::int64_t const timestamp = GetUTCTimestamp(candidate.first);
        if (!best.second || timestamp < best_timestamp) {
            best = candidate;
            best_timestamp = timestamp;
        }
    }
    return best;
}

std::pair<std::int64_t, bool> GetLocalTimestamp(const std::tm& local) {
    SetUpLocalTimeZone();
    const auto convert = [&local](int daylight_saving) -> std::pair<std::int64_t, bool> {
        std::tm copy = local;
        copy.tm_isdst = daylight_saving;
        errno = 0;
        std::time_t const seconds = std::mktime(&copy);
        if (seconds == static_cast<std::time_t>(-1) && errno == EOVERFLOW) {
            return {0, false};
        }
        return {static_cast<std::int64_t>(seconds), true};
    };
    // Whether the clock showed the local time at that instant.
    const auto shown = [&local](std::int64_t instant) {
        std::time_t const seconds = static_cast<std::time_t>(instant);
        std::tm back{};
        return localtime_r(&seconds, &back) != nullptr && back.tm_year == local.tm_year &&
               back.tm_mon == local.tm_mon && back.tm_mday == local.tm_mday && back.tm_hour == local.tm_hour &&
               back.tm_min == local.tm_min && back.tm_sec == local.tm_sec;
    };
    std::pair<std::int64_t, bool> first{0, false};
    for (const int daylight_saving : {0, 1}) {
        const auto instant = convert(daylight_saving);
        if (instant.second && shown(instant.first) && (!first.second || instant.first < first.first)) {
            first = instant;
        }
    }
    return first.second ? first : convert(-1);
}

std::pair<std::tm, bool> GetDateTime(const std::string& text) {
    auto read = Read(text, kDateTimeLength, kDateTimePattern);
    if (read.second) {
        read.first.tm_isdst = -1;  // the zone's rule decides, or mktime takes a summer time an hour off
    }
    return read;
}

std::pair<std::tm, bool> GetTime(const std::string& text) {
    return Read(text, kTimeOfDayLength, kTimePattern);
}

std::string GetDateTimeString(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                              std::uint32_t minute) {
    return Format(GetDateTime(year, month, day, hour, minute), kDateTimePattern);
}

std::string GetDateTimeString(const std::tm& time) {
    return Format(Normalise(time), kDateTimePattern);
}

std::string GetDateString(const std::tm& time) {
    return Format(Normalise(time), kDatePattern);
}

std::string GetTimeString(std::uint32_t hour, std::uint32_t minute) {
    // Only the time of day is printed, so the carry is plain minute
    // arithmetic; no calendar date (and no daylight-saving rule) is involved.
    std::int64_t const minutes = (std::int64_t{hour} * 60 + minute) % kMinutesPerDay;
    std::tm time{};
    time.tm_hour = static_cast<int>(minutes / 60);
    time.tm_min = static_cast<int>(minutes % 60);
    return Format(time, kTimePattern);
}

}  // namespace time_model
}  // namespace basic_functions
