/*
 * Checks how a Location is read from "latitude;longitude" text and when it counts as valid or
 * equal. LocationFromString returns the location together with a success flag. On any refusal it
 * gives the invalid location, whose two coordinates are DBL_MAX. Validity means latitude within
 * ±90 and longitude within ±180, bounds included, and equality compares both coordinates exactly.
 */
#include "BasicFunctions/location/location.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace basic_functions {
namespace location {
namespace {

TEST(LocationFromString, ReadsLatitudeAndLongitude) {
    struct Case {
        std::string text;
        double latitude, longitude;
    };
    // Each text must yield exactly these doubles: a third part is accepted but unused, blanks
    // before a number are skipped, and characters after a number within its part are tolerated.
    const std::vector<Case> cases = {
        {"48.1;11.5", 48.1, 11.5},   {"48.1;11.5;home", 48.1, 11.5},  // a third part is ignored
        {"48.1;11.5;", 48.1, 11.5},  {" 48.1;\t-11.5", 48.1, -11.5},  // leading white space
        {"48.1N;11.5E", 48.1, 11.5},                                  // trailing characters
        {"90;180", 90, 180},         {"-90;-180", -90, -180},        {"+1e1;0", 10, 0},
    };
    for (const Case& c : cases) {
        const auto [location, read] = Location::LocationFromString(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_TRUE(location.IsValid()) << c.text;
        EXPECT_EQ(location, Location(c.latitude, c.longitude)) << c.text;
    }
}

TEST(LocationFromString, RefusesEverythingElse) {
    // Refused are missing or empty parts, a fourth part, non-numeric parts, values out of range by
    // any margin, NaN, infinity, overflow, underflow to zero ("1e-400"), a comma separator, an
    // embedded NUL and very long inputs.
    const std::vector<std::string> texts = {
        "",
        ";",
        ";;",
        "48.1",
        "48.1;",
        ";11.5",
        "1;2;3;4",
        "1;2;3;",
        "abc;11.5",
        "48.1;abc",
        "91;0",
        "0;-180.5",
        "90.0000001;0",
        "nan;0",
        "0;inf",
        "1e999;0",
        "0;-1e999",
        "1e-400;0",
        "48.1,11.5",
        std::string("\0;1", 3),
        std::string(100000, ';'),
        std::string(100000, '9') + ";1",
    };
    for (const std::string& text : texts) {
        const auto [location, read] = Location::LocationFromString(text);
        // Only 20 characters are printed because two inputs are 100000 characters long.
        EXPECT_FALSE(read) << text.substr(0, 20);
        EXPECT_EQ(location.GetLatitude(), DBL_MAX);
        EXPECT_EQ(location.GetLongitude(), DBL_MAX);
    }
}

TEST(Location, ValidityBounds) {
    EXPECT_TRUE(Location(0, 0).IsValid());
    EXPECT_TRUE(Location(-90, 180).IsValid());
    EXPECT_FALSE(Location(-90.5, 0).IsValid());
    EXPECT_FALSE(Location(0, 180.5).IsValid());
    EXPECT_FALSE(Location::InvalidLocation().IsValid());
    EXPECT_EQ(Location(), Location::InvalidLocation());
    // This literal is DBL_MAX written out, the value that the default constructor shares with
    // InvalidLocation.
    EXPECT_EQ(Location::InvalidLocation().GetLatitude(), 1.7976931348623157e308);
}

TEST(Location, EqualityIsExact) {
    EXPECT_EQ(Location(48.1, 11.5), Location(48.1, 11.5));
    // The second longitude differs from 11.5 only in the last bits, so equality applies no
    // tolerance.
    EXPECT_NE(Location(48.1, 11.5), Location(48.1, 11.500000000000002));
    EXPECT_NE(Location(48.1, 11.5), Location(11.5, 48.1));
    EXPECT_FALSE(Location(48.1, 11.5) != Location(48.1, 11.5));
}

}  // namespace
}  // namespace location
}  // namespace basic_functions
