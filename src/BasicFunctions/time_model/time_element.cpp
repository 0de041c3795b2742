// GCC 12 reports a false -Wmaybe-uninitialized inside <regex> when built
// with the sanitizers; it must be silenced before any header is read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "BasicFunctions/time_model/time_element.h"

#include <regex>
#include <utility>

namespace basic_functions {
namespace time_model {

namespace {

constexpr int kMaxOffsetMinutes = 840;    // 14:00
constexpr std::size_t kOffsetLength = 6;  // +hh:mm
constexpr std::size_t kSignGroup = 7;     // (\+|\-) below
constexpr int kMaxMinute = 59;

int TwoDigits(const std::string& text, std::size_t position) {
    return (text[position] - '0') * 10 + (text[position + 1] - '0');
}

const std::regex& ZoneTimePattern() {
    static std::regex const pattern(
        R"(^([0-1]?\d|2[0-3])(?::([0-5]?\d))?(?::([0-5]?\d))(\.\d{3})?((Z?|(\+|\-)\d{2}:\d{2}))$)",
        std::regex::ECMAScript);
    return pattern;
}

}  // namespace

TimeElement::TimeElement() : model::Element(""), m_values() {}

TimeElement::~TimeElement() = default;

const std::string& TimeElement::GetSpecName() const {
    static std::string const name = "TimeElement";
    return name;
}

bool TimeElement::SetUnix(std::int64_t seconds) {
    m_values.unixSeconds = seconds;
    m_values.status = kStatusValid;
    NotifyObservers();
    return true;
}

std::optional<std::string> TimeElement::ZoneOffsetOf(const std::string& text) {
    std::smatch match;
    if (!std::regex_match(text, match, ZoneTimePattern())) {
        return std::nullopt;
    }
    if (!match[kSignGroup].matched) {
        return std::string();
    }
    // The pattern guarantees "±dd:dd" at the end. Both numbers must be read
    // whole: "+00:60" is no offset (strptime's %M would take it as 6 minutes).
    std::string offset = text.substr(text.size() - kOffsetLength);
    const int hours = TwoDigits(offset, 1);
    const int minutes = TwoDigits(offset, 4);
    if (minutes > kMaxMinute || hours * 60 + minutes > kMaxOffsetMinutes) {
        return std::nullopt;
    }
    return offset;
}

bool TimeElement::ParseAndSetTimeZoneOffset(std::string text) {
    std::optional<std::string> offset = ZoneOffsetOf(text);
    if (!offset) {
        return false;
    }
    const bool signed_offset = !offset->empty();
    m_values.timeZoneOffset = std::move(*offset);
    NotifyObservers();
    return signed_offset;
}

}  // namespace time_model
}  // namespace basic_functions
