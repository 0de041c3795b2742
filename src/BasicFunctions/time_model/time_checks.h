#ifndef BASIC_FUNCTIONS_TIME_MODEL_TIME_CHECKS_H
#define BASIC_FUNCTIONS_TIME_MODEL_TIME_CHECKS_H

#include <string>

// Form checks of the date and time texts of the REST data bus (no range
// check of the numbers) and the normalising of stored times of day.

namespace basic_functions {
namespace model {

/// hh:mm:ss, optionally ".mmm", optionally "Z" or "+hh:mm"/"-hh:mm".
bool CheckTime(const std::string& text);

/// YYYY-MM-DD.
bool CheckDate(const std::string& text);

/// YYYY-MM-DD naming a day of the Gregorian calendar: year 0001 to 9999,
/// month 01 to 12, a day its month has (29 February in leap years only).
bool DateExists(const std::string& text);

/// YYYY-MM-DD "T" and a time as `CheckTime` accepts it.
bool CheckDateTime(const std::string& text);

/// The first eight characters of the text (hh:mm:ss) followed by the
/// vehicle's zone offset, or by "Z" while none is known. The text's own
/// milliseconds and zone are replaced, not converted.
std::string PatchZTime(const std::string& text);

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_TIME_MODEL_TIME_CHECKS_H
