// GCC 12 reports a false -Wmaybe-uninitialized inside <regex> when built
// with the sanitizers; it must be silenced before any header is read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "BasicFunctions/time_model/time_checks.h"

#include "BasicFunctions/time_model/time_model.h"

#include <regex>

namespace basic_functions {
namespace model {

namespace {

// Length of "hh:mm:ss". PatchZTime keeps this many leading characters and drops any milliseconds
// or zone after them.
constexpr std::size_t kTimeOfDayLength = 8;  // hh:mm:ss

// The number of `count` digits at `at` of a text of digits.
int Digits(const std::string& text, std::size_t at, std::size_t count) {
    // Reads the characters as decimal digits without checking them, so callers pass only texts
    // that a digit pattern has already matched. For "2024-02-29", Digits(text, 5, 2) gives 2.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int DaysOfMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Month must be 1 to 12 because it indexes kDays. Leap years follow the Gregorian rule, so
    // 2000 has a 29 February and 1900 does not.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool CheckTime(const std::string& text) {
    // Checks the form only, so "25:99:99" matches. Because Z? may match nothing, the zone is
    // optional. The static pattern is compiled once, on the first call.
    static std::regex const pattern(R"(^\d{2}:\d{2}:\d{2}(\.\d{3})?((Z?|(\+|\-)\d{2}:\d{2}))$)",
                                    std::regex::ECMAScript);
    return std::regex_match(text, pattern);
}

bool CheckDate(const std::string& text) {
    static std::regex const pattern(R"(^\d{4}-\d{2}-\d{2}$)", std::regex::ECMAScript);
    return std::regex_match(text, pattern);
}

bool DateExists(const std::string& text) {
    if (!CheckDate(text)) {
        return false;
    }
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    // The month range is tested before DaysOfMonth runs, so DaysOfMonth never indexes outside
    // kDays. "2023-02-29" fails here because 2023 gives February 28 days.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysOfMonth(year, month);
}

bool CheckDateTime(const std::string& text) {
    static std::regex const pattern(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3})?((Z?|(\+|\-)\d{2}:\d{2}))$)",
                                    std::regex::ECMAScript);
    return std::regex_match(text, pattern);
}

std::string PatchZTime(const std::string& text) {
    std::string const offset = time_model::TimeModel::Instance().GetTime()->GetTimeZoneOffset();
    // For "12:34:56.789Z" and a stored offset of "+02:00" this returns "12:34:56+02:00".
    return text.substr(0, kTimeOfDayLength) + (offset.empty() ? std::string("Z") : offset);
}

}  // namespace model
}  // namespace basic_functions
