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

constexpr std::size_t kTimeOfDayLength = 8;  // hh:mm:ss

}  // namespace

bool CheckTime(const std::string& text) {
    static std::regex const pattern(R"(^\d{2}:\d{2}:\d{2}(\.\d{3})?((Z?|(\+|\-)\d{2}:\d{2}))$)",
                                    std::regex::ECMAScript);
    return std::regex_match(text, pattern);
}

bool CheckDate(const std::string& text) {
    static std::regex const pattern(R"(^\d{4}-\d{2}-\d{2}$)", std::regex::ECMAScript);
    return std::regex_match(text, pattern);
}

bool CheckDateTime(const std::string& text) {
    static std::regex const pattern(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3})?((Z?|(\+|\-)\d{2}:\d{2}))$)",
                                    std::regex::ECMAScript);
    return std::regex_match(text, pattern);
}

std::string PatchZTime(const std::string& text) {
    std::string const offset = time_model::TimeModel::Instance().GetTime()->GetTimeZoneOffset();
    return text.substr(0, kTimeOfDayLength) + (offset.empty() ? std::string("Z") : offset);
}

}  // namespace model
}  // namespace basic_functions
