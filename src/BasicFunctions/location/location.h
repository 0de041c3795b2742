#ifndef BASIC_FUNCTIONS_LOCATION_LOCATION_H
#define BASIC_FUNCTIONS_LOCATION_LOCATION_H

#include <string>
#include <utility>

namespace basic_functions {
namespace location {

/// A position in degrees. Valid when |latitude| <= 90 and |longitude| <= 180.
class Location {
public:
    /// The invalid location.
    Location();
    Location(double latitude, double longitude);

    double GetLatitude() const { return m_latitude; }
    double GetLongitude() const { return m_longitude; }

    bool IsValid() const;

    /// Both coordinates at the largest finite double.
    static Location InvalidLocation();

    /// Reads "latitude;longitude" with an optional third part, which is
    /// ignored. Anything else, or coordinates out of range, gives
    /// {InvalidLocation(), false}.
    static std::pair<Location, bool> LocationFromString(const std::string& text);

private:
    double m_latitude;
    double m_longitude;
};

/// Exact comparison of both coordinates.
bool operator==(const Location& left, const Location& right);
bool operator!=(const Location& left, const Location& right);

}  // namespace location
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_LOCATION_LOCATION_H
