#include "BasicFunctions/location/location.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace basic_functions {
namespace location {

namespace {

constexpr double kMaxLatitude = 90.0;    // degrees
constexpr double kMaxLongitude = 180.0;  // degrees
constexpr char kSeparator = ';';
constexpr std::size_t kMaxParts = 3;  // latitude;longitude;ignored

// The number format is fixed ("48.1"), whatever locale the process has.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// strtod: leading white space skipped, characters after the number
// ignored; no number, or one beyond the range of double, is a failure.
bool ReadDouble(const std::string& text, double& value) {
    const char* const begin = text.c_str();
    char* end = nullptr;
    const locale_t classic = ClassicLocale();
    errno = 0;
    const double read =
        classic != static_cast<locale_t>(nullptr) ? strtod_l(begin, &end, classic) : std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    value = read;
    return true;
}

// Splits at every separator; stops after kMaxParts + 1 parts, which is
// already too many, so that a long text costs no more.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (parts.size() <= kMaxParts) {
        std::string::size_type const separator = text.find(kSeparator, start);
        if (separator == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, separator - start));
        start = separator + 1;
    }
    return parts;
}

}  // namespace

Location::Location() : Location(DBL_MAX, DBL_MAX) {}

Location::Location(double latitude, double longitude) : m_latitude(latitude), m_longitude(longitude) {}

bool Location::IsValid() const {
    return std::fabs(m_latitude) <= kMaxLatitude && std::fabs(m_longitude) <= kMaxLongitude;
}

Location Location::InvalidLocation() {
    return Location(DBL_MAX, DBL_MAX);
}

std::pair<Location, bool> Location::LocationFromString(const std::string& text) {
    const std::vector<std::string> parts = Split(text);
    if (parts.size() < 2 || parts.size() > kMaxParts) {
        return {InvalidLocation(), false};
    }
    double latitude = 0.0;
    double longitude = 0.0;
    if (!ReadDouble(parts[0], latitude) || !ReadDouble(parts[1], longitude)) {
        return {InvalidLocation(), false};
    }
    const Location location(latitude, longitude);
    if (!location.IsValid()) {
        return {InvalidLocation(), false};
    }
    return {location, true};
}

bool operator==(const Location& left, const Location& right) {
    return left.GetLatitude() == right.GetLatitude() && left.GetLongitude() == right.GetLongitude();
}

bool operator!=(const Location& left, const Location& right) {
    return !(left == right);
}

}  // namespace location
}  // namespace basic_functions
