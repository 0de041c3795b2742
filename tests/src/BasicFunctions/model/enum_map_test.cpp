/*
 * Checks EnumMap, a two-way table between enum values and names, through two constant tables. One
 * is over an int enum with a gap between Tuesday and Sunday; the other is over a 64-bit enum that
 * starts at 1. The tests cover round trips, exact byte-for-byte name matching, values outside the
 * table, and that both lookup directions reach the same stored name. They also cover how repeated
 * names or values resolve and what lookups of absent entries return.
 */
#include "BasicFunctions/model/enum_map.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

using basic_functions::model::EnumMap;

// Values 2 to 5 are left out so the gap can be probed as absent.
enum class Weekday : int { Monday = 0, Tuesday = 1, Sunday = 6 };
// There is no zero member, so 0 is absent, as is 4, one past the end.
enum class Property : std::uint64_t { Alpha = 1, Beta = 2, Gamma = 3 };

const EnumMap<Weekday> kWeekdays{
    {Weekday::Monday, "monday"}, {Weekday::Tuesday, "tuesday"}, {Weekday::Sunday, "sunday"}};
const EnumMap<Property> kProperties{{Property::Alpha, "alpha"}, {Property::Beta, "beta"}, {Property::Gamma, "gamma"}};

TEST(EnumMapTest, EveryEntryConvertsBothWays) {
    for (const char* name : {"monday", "tuesday", "sunday"}) {
        ASSERT_TRUE(kWeekdays.Contains(name));
        // Name to value to name must give back the same text.
        EXPECT_EQ(kWeekdays.GetName(kWeekdays.GetValue(name)), name);
    }
    for (const Property value : {Property::Alpha, Property::Beta, Property::Gamma}) {
        ASSERT_TRUE(kProperties.Contains(value));
        EXPECT_EQ(kProperties.GetValue(kProperties.GetName(value)), value);
    }
    EXPECT_EQ(kWeekdays.GetValue("sunday"), Weekday::Sunday);
}

TEST(EnumMapTest, NamesMatchOnlyExactly) {
    // Case changes, surrounding spaces, prefixes and extensions all fail, so lookup neither folds
    // case nor trims.
    for (const std::string name : {"", "Monday", "monday ", " monday", "mon", "mondayy", "MONDAY"}) {
        EXPECT_FALSE(kWeekdays.Contains(name)) << '"' << name << '"';
    }
    // The explicit length 7 keeps a trailing NUL byte, so names must compare by full length and
    // not as C strings.
    EXPECT_FALSE(kWeekdays.Contains(std::string("monday\0", 7)));
}

TEST(EnumMapTest, ValuesOutsideTheTableAreAbsent) {
    EXPECT_FALSE(kWeekdays.Contains(static_cast<Weekday>(2)));
    EXPECT_FALSE(kWeekdays.Contains(static_cast<Weekday>(-1)));
    EXPECT_FALSE(kProperties.Contains(static_cast<Property>(0)));
    EXPECT_FALSE(kProperties.Contains(static_cast<Property>(4)));
}

TEST(EnumMapTest, NameTextIsStoredOnce) {
    // Comparing addresses works because GetName returns a reference, and both paths must reach the
    // same stored string.
    EXPECT_EQ(&kWeekdays.GetName(Weekday::Tuesday), &kWeekdays.GetName(kWeekdays.GetValue("tuesday")));
}

// With repeated entries, the name-to-value direction keeps the last pairing and the value-to-name
// direction keeps the first, yet every given name is still known.
TEST(EnumMapTest, RepeatedNameStandsForLaterValueRepeatedValueKeepsFirstName) {
    enum class E : int { A = 0, B = 1, C = 2 };
    const EnumMap<E> map{{E::A, "x"}, {E::B, "x"}, {E::C, "first"}, {E::C, "second"}};
    EXPECT_EQ(map.GetValue("x"), E::B);
    EXPECT_EQ(map.GetName(E::C), "first");
    EXPECT_TRUE(map.Contains("second"));
}

TEST(EnumMapTest, LookupsOfAbsentEntriesStaySafe) {
    // An absent value gives an empty name, and an absent name gives the value-initialised
    // enumerator, here Monday. Only Contains tells a real Monday from a miss.
    EXPECT_EQ(kWeekdays.GetName(static_cast<Weekday>(3)), "");
    EXPECT_EQ(kWeekdays.GetValue("holiday"), Weekday{});
}

}  // namespace
