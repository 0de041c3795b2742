/*
 * Checks the time-model helpers that turn Unix seconds, field values and date or time text into
 * std::tm, and std::tm back into timestamps and text. Most cases expect the UTC readings that an
 * empty TZ gives. Cases that need another zone set TZ inside EXPECT_EXIT, so the change stays in a
 * child process. The weekday cases share a fixed Wednesday as "now". A last case runs the
 * conversions from several threads and checks that each thread gets its own results.
 */
#include "BasicFunctions/time_model/date_time.h"

#include "posix/named_thread.h"
#include "src/BasicFunctions/time_model/time_zone_unset.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace basic_functions {
namespace time_model {
namespace {

// Largest value a field argument can take. It is fed to the field-taking functions to show they
// neither overflow nor crash, and to AddSeconds to show the sum does not wrap.
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Field by field: the padding bytes of std::tm hold anything.
bool IsZero(const std::tm& time) {
    // Failed reads are expected to hand back a value-initialised tm, so every field must be zero
    // and tm_zone null.
    return time.tm_sec == 0 && time.tm_min == 0 && time.tm_hour == 0 && time.tm_mday == 0 && time.tm_mon == 0 &&
           time.tm_year == 0 && time.tm_wday == 0 && time.tm_yday == 0 && time.tm_isdst == 0 && time.tm_gmtoff == 0 &&
           time.tm_zone == nullptr;
}

// Wednesday 2024-05-15 10:00:00, the fixed "now" of the weekday cases.
std::tm Wednesday() {
    // Under UTC this is timestamp 1715767200, with tm_wday 3.
    return GetDateTime(2024, 5, 15, 10, 0);
}

TEST(LocalTimeZone, UnsetZoneBecomesEmptyTextThatIsUtc) {
    // The TZ value must be empty rather than absent. The epoch then reads back as timestamp 0 with
    // no offset, which the UTC expectations elsewhere in this file rest on.
    SetUpLocalTimeZone();
    const char* zone = std::getenv("TZ");
    ASSERT_NE(zone, nullptr);
    EXPECT_STREQ(zone, "");
    std::tm const epoch = GetDateTime(1970, 1, 1, 0, 0);
    EXPECT_EQ(GetUTCTimestamp(epoch), 0);
    EXPECT_EQ(epoch.tm_gmtoff, 0);
}

TEST(LocalTimeZone, ExistingZoneIsKept) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the zone is set up once
    // The child sets a one-hour-ahead zone before setup. Setup must keep it, so 2024-01-01 carries
    // a 3600-second offset.
    EXPECT_EXIT(
        {
            setenv("TZ", "<+01>-1", 1);
            SetUpLocalTimeZone();
            char const* zone = std::getenv("TZ");
            bool const kept = zone != nullptr && std::string(zone) == "<+01>-1";
            std::exit(kept && GetDateTime(2024, 1, 1, 0, 0).tm_gmtoff == 3600 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LocalTime, BreaksDownUnixSeconds) {
    // 1715767200 s is 2024-05-15T10:00:00 UTC, a Wednesday. Its day of year is 135, counting 1
    // January as 0: 31+29+31+30 = 121 days before May, plus 14.
    const auto [time, read] = GetLocalTime(1715767200);
    ASSERT_TRUE(read);
    EXPECT_EQ(GetDateTimeString(time), "2024-05-15T10:00:00");
    EXPECT_EQ(time.tm_wday, 3);
    EXPECT_EQ(time.tm_yday, 135);
    EXPECT_EQ(GetDateTimeString(GetLocalTime(0).first), "1970-01-01T00:00:00");
    // The largest int64 lies beyond any year a tm can hold, so the read fails and the result must
    // be all zero rather than partly filled.
    const auto [far, far_read] = GetLocalTime(std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(far_read);
    EXPECT_TRUE(IsZero(far));
}

TEST(UTCTimestamp, ReadsFieldsAsUtcAndNormalises) {
    // These are raw tm fields: the year counts from 1900 (124 is 2024) and the month from 0 (4 is
    // May).
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 4;
    time.tm_mday = 15;
    time.tm_hour = 10;
    EXPECT_EQ(GetUTCTimestamp(time), 1715767200);
    time.tm_isdst = 1;  // ignored
    EXPECT_EQ(GetUTCTimestamp(time), 1715767200);
    // Day 46 of May runs 15 days past May's 31 and lands on 15 June, exactly 31 days after the
    // first result.
    time.tm_mday = 46;  // 2024-06-15
    EXPECT_EQ(GetUTCTimestamp(time), 1715767200 + 31 * 86400);
}

TEST(DateTimeFromFields, NormalisesOutOfRangeFields) {
    struct Case {
        std::uint32_t year, month, day, hour, minute;
        const char* expected;
    };
    // These arguments are calendar values, with month and day counted from 1. 30 February 2024
    // runs one day past the leap day into 1 March, and hour 24 carries into the next year. Day 0
    // and month 0 step back one unit, and 75 minutes become 1 h 15 min.
    const std::vector<Case> cases = {
        {2024, 5, 15, 7, 5, "2024-05-15T07:05:00"},   {2024, 2, 30, 8, 0, "2024-03-01T08:00:00"},
        {2024, 12, 31, 24, 0, "2025-01-01T00:00:00"}, {2024, 1, 0, 0, 0, "2023-12-31T00:00:00"},
        {2024, 0, 1, 0, 0, "2023-12-01T00:00:00"},    {2024, 5, 15, 7, 75, "2024-05-15T08:15:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDateTimeString(c.year, c.month, c.day, c.hour, c.minute), c.expected) << c.expected;
    }
    // Normalising also fills the derived weekday and day of year, and the seconds are zero because
    // no second is taken.
    std::tm const time = GetDateTime(2024, 5, 15, 7, 5);
    EXPECT_EQ(time.tm_wday, 3);
    EXPECT_EQ(time.tm_yday, 135);
    EXPECT_EQ(time.tm_sec, 0);
}

TEST(DateTimeFromFields, ExtremeValuesDoNotOverflow) {
    // Only that these calls return is checked; the all-max result is not compared.
    GetDateTimeString(kMaxU32, kMaxU32, kMaxU32, kMaxU32, kMaxU32);
    GetDateTimeString(0, 0, 0, 0, 0);
    // Year 0 prints as a single digit, so the year is not padded to four.
    EXPECT_EQ(GetDateTimeString(0, 1, 1, 0, 0), "0-01-01T00:00:00");
}

TEST(AddSeconds, CarriesOverDaysAndYears) {
    // One minute past 23:59 on 31 December crosses into 2025 and resets the day of year to 0.
    std::tm const new_year = AddSeconds(GetDateTime(2024, 12, 31, 23, 59), 60);
    EXPECT_EQ(GetDateTimeString(new_year), "2025-01-01T00:00:00");
    EXPECT_EQ(new_year.tm_yday, 0);
    std::tm const start = Wednesday();
    EXPECT_EQ(GetUTCTimestamp(AddSeconds(start, 1)), GetUTCTimestamp(start) + 1);
    // Adding the largest uint32, about 136 years of seconds, must move the timestamp by exactly
    // that amount.
    EXPECT_EQ(GetUTCTimestamp(AddSeconds(start, kMaxU32)), GetUTCTimestamp(start) + kMaxU32);
}

TEST(DatedDeparture, ReadsDateAndTimeOfDay) {
    struct Case {
        const char* date;
        const char* time;
        bool read;
        const char* expected;
    };
    // A read date is normalised like the field functions, so 30 February becomes 1 March. A month
    // above 12, a day above 31 or a year before 1900 is refused. The time needs all three parts in
    // range. Text after the eighth time character is dropped without applying its offset.
    const std::vector<Case> cases = {
        {"2024-05-15", "08:00:00", true, "2024-05-15T08:00:00"},
        {"2024-02-30", "08:00:00", true, "2024-03-01T08:00:00"},
        {"2024-05-15", "08:00:00.123+02:00", true, "2024-05-15T08:00:00"},  // suffix ignored, not converted
        {"1900-01-01", "00:00:00", true, "1900-01-01T00:00:00"},
        {"1899-12-31", "08:00:00", false, ""},
        {"2024-13-45", "08:00:00", false, ""},
        {"", "08:00:00", false, ""},
        {"2024-05-15", "08:00", false, ""},  // no seconds
        {"2024-05-15", "", false, ""},
        {"2024-05-15", "25:00:00", false, ""},
        {"15.05.2024", "08:00:00", false, ""},
        {"2024-05-45", "08:00:00", false, ""},  // not 2024-05-04
        {"2024-05-15", "08:00:75", false, ""},  // not 08:00:07
    };
    for (const Case& c : cases) {
        const auto [departure, read] = GetDepartureDateTime(std::string(c.date), std::string(c.time));
        EXPECT_EQ(read, c.read) << c.date << " " << c.time;
        if (c.read) {
            EXPECT_EQ(GetDateTimeString(departure), c.expected);
        } else {
            // A refused read still hands back a tm, and it must be all zero.
            EXPECT_TRUE(IsZero(departure)) << c.date << " " << c.time;
        }
    }
}

// Central European time: +01:00, and +02:00 from the last Sunday of March
// to the last Sunday of October.
constexpr const char* kZoneWithSummerTime = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(DatedDeparture, KeepsTheTimeOfDayInSummerTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the zone is set up once
    // The child uses the summer-time zone. A July 07:00 keeps 07:00 with daylight saving flagged
    // and a 7200-second offset, and January keeps 07:00 with 3600. The field functions keep 06:30
    // in both seasons, so the daylight flag shifts no hour.
    EXPECT_EXIT(
        {
            setenv("TZ", kZoneWithSummerTime, 1);
            SetUpLocalTimeZone();
            const auto summer = GetDepartureDateTime(std::string("2024-07-01"), std::string("07:00:00"));
            const auto winter = GetDepartureDateTime(std::string("2024-01-15"), std::string("07:00:00"));
            bool const kept = summer.second && GetDateTimeString(summer.first) == "2024-07-01T07:00:00" &&
                              summer.first.tm_isdst == 1 && summer.first.tm_gmtoff == 7200 && winter.second &&
                              GetDateTimeString(winter.first) == "2024-01-15T07:00:00" &&
                              winter.first.tm_gmtoff == 3600 &&
                              GetDateTimeString(2024, 7, 1, 6, 30) == "2024-07-01T06:30:00" &&
                              GetDateTimeString(2024, 12, 1, 6, 30) == "2024-12-01T06:30:00";
            std::exit(kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A date-time read back is the instant it was written in, summer or winter:
// 14:00 in Berlin is 12:00 UTC on 10 July and 13:00 UTC on 10 January.
TEST(ReadDateTime, MktimeTakesTheZonesDaylightSavingRule) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the zone is set up once
    // Passes only if mktime applies the zone's own rule to each read: 14:00 in July gives
    // 1720612800 (12:00 UTC), and 14:00 in January gives 1704891600 (13:00 UTC).
    EXPECT_EXIT(
        {
            setenv("TZ", "Europe/Berlin", 1);
            tzset();
            auto summer = GetDateTime("2024-07-10T14:00:00");
            auto winter = GetDateTime("2024-01-10T14:00:00");
            bool const right = summer.second && std::mktime(&summer.first) == 1720612800 && winter.second &&
                               std::mktime(&winter.first) == 1704891600;
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// mktime reads a time of the hour the clock repeats as what it converted
// before; the local timestamp reads it as the first pass, summer time.
bool LocalTimestampsUnderBerlinTime() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // Each read first runs mktime on a winter time, so any state mktime keeps from its last call
    // points to winter.
    const auto read = [](const char* text) {
        auto winter = GetDateTime("2026-10-25T08:00:00");
        std::mktime(&winter.first);  // mktime's last reading is winter time
        return GetLocalTimestamp(GetDateTime(text).first);
    };
    // 02:30 summer time on 25 October 2026 is 00:30 UTC; the repeat would be 3600 s later. 03:00
    // is past the repeated hour and reads as winter time, 02:00 UTC, 5400 s after the first pass.
    const std::pair<std::int64_t, bool> first_pass{1792888200, true};
    const std::pair<std::int64_t, bool> summer{1783677600, true};
    const std::pair<std::int64_t, bool> winter{1792893600, true};
    return read("2026-10-25T02:30:00") == first_pass && read("2026-07-10T12:00:00") == summer &&
           read("2026-10-25T03:00:00") == winter;
}

TEST(ReadDateTime, LocalTimestampOfTheRepeatedHourIsItsFirstPass) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the zone is set up once
    EXPECT_EXIT(std::exit(LocalTimestampsUnderBerlinTime() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(WeekdayDeparture, NextOccurrenceNotBeforeNow) {
    struct Case {
        std::uint8_t weekday;
        const char* time;
        const char* expected;
    };
    // Now is Wednesday 10:00, weekday 3 with Sunday as 0. A time earlier today moves a week on,
    // and a time equal to now stays today, so the result is the first occurrence not before now.
    const std::vector<Case> cases = {
        {3, "09:00:00", "2024-05-22T09:00:00"},  // earlier today: one week later
        {3, "10:00:00", "2024-05-15T10:00:00"},  // equal to now: today
        {3, "10:00:01", "2024-05-15T10:00:01"}, {1, "10:00:00", "2024-05-20T10:00:00"},            // coming Monday
        {0, "00:00:00", "2024-05-19T00:00:00"},                                                    // Sunday is 0
        {6, "23:59:59", "2024-05-18T23:59:59"}, {4, "07:30:00.250-05:00", "2024-05-16T07:30:00"},  // suffix ignored
    };
    std::tm const now = Wednesday();
    ASSERT_EQ(now.tm_wday, 3);
    for (const Case& c : cases) {
        const auto [departure, read] = GetDepartureDateTime(now, std::string(c.time), c.weekday);
        ASSERT_TRUE(read) << c.expected;
        EXPECT_EQ(GetDateTimeString(departure), c.expected);
        EXPECT_EQ(departure.tm_wday, c.weekday) << c.expected;
    }
}

TEST(WeekdayDeparture, CrossesMonthAndYearEnds) {
    // From Monday 30 December 2024 the next Wednesday is 1 January 2025. The year, day of year and
    // weekday must all be refreshed across the year end.
    const auto [new_year, read] = GetDepartureDateTime(GetDateTime(2024, 12, 30, 12, 0), "08:00:00", 3);
    ASSERT_TRUE(read);
    EXPECT_EQ(GetDateTimeString(new_year), "2025-01-01T08:00:00");
    EXPECT_EQ(new_year.tm_year, 125);
    EXPECT_EQ(new_year.tm_yday, 0);
    EXPECT_EQ(new_year.tm_wday, 3);

    // From Wednesday 28 February 2024, the next Thursday is the leap day.
    const auto [leap_day, leap_read] = GetDepartureDateTime(GetDateTime(2024, 2, 28, 12, 0), "08:00:00", 4);
    ASSERT_TRUE(leap_read);
    EXPECT_EQ(GetDateString(leap_day), "2024-02-29");
}

TEST(WeekdayDeparture, TimeOfDayIsNotNormalised) {
    // Second 60 is accepted and kept, and the day stays the 15th, so the time fields are not
    // renormalised after the weekday step.
    const auto [departure, read] = GetDepartureDateTime(Wednesday(), "11:00:60", 3);
    ASSERT_TRUE(read);
    EXPECT_EQ(departure.tm_sec, 60);
    EXPECT_EQ(departure.tm_mday, 15);
}

TEST(WeekdayDeparture, RefusesUnreadableTimeAndUnknownWeekday) {
    // Each refused time also yields an all-zero tm. "10:00:99" has the right form and fails on
    // range.
    for (std::string const time : {"10:00", "", "ab:cd:ef", "10-00-00", "10:00:99"}) {
        const auto result = GetDepartureDateTime(Wednesday(), time, std::uint8_t{3});
        EXPECT_FALSE(result.second) << time;
        EXPECT_TRUE(IsZero(result.first)) << time;
    }
    // Weekday numbers run from 0 to 6, and anything from 7 up is refused.
    for (std::uint8_t const weekday : std::initializer_list<std::uint8_t>{7, 8, 255}) {
        EXPECT_FALSE(GetDepartureDateTime(Wednesday(), "10:00:00", weekday).second) << int{weekday};
    }
}

TEST(NamedWeekdayDeparture, EarliestKnownName) {
    // Names must match exactly, so "Monday" is skipped. Of Friday 17 May and Tuesday 21 May,
    // Friday comes first after Wednesday 15 May.
    const std::vector<std::string> names = {"friday", "Monday", "tuesday"};
    const auto [departure, read] = GetDepartureDateTime(Wednesday(), "08:00:00", names);
    ASSERT_TRUE(read);
    EXPECT_EQ(GetDateTimeString(departure), "2024-05-17T08:00:00");

    // A duplicate name does no harm. Wednesday at 12:00 is still ahead today, so it beats Sunday.
    const auto today = GetDepartureDateTime(Wednesday(), "12:00:00", {"sunday", "wednesday", "wednesday"});
    ASSERT_TRUE(today.second);
    EXPECT_EQ(GetDateTimeString(today.first), "2024-05-15T12:00:00");
}

TEST(NamedWeekdayDeparture, NothingUsableFails) {
    // An empty list and a list of only unmatched names both fail with an all-zero tm.
    const std::vector<std::vector<std::string>> lists = {{}, {"Monday", "SUNDAY", "", "mon"}};
    for (const auto& names : lists) {
        const auto result = GetDepartureDateTime(Wednesday(), "08:00:00", names);
        EXPECT_FALSE(result.second);
        EXPECT_TRUE(IsZero(result.first));
    }
    // A usable name cannot rescue a time without seconds.
    EXPECT_FALSE(GetDepartureDateTime(Wednesday(), "08:00", std::vector<std::string>{"friday"}).second);
}

TEST(WeekdayTable, SundayIsZero) {
    const std::vector<std::string> names = {"sunday",   "monday", "tuesday", "wednesday",
                                            "thursday", "friday", "saturday"};
    // weekdays_map must hold exactly the seven lowercase names, numbered as tm_wday numbers them.
    ASSERT_EQ(weekdays_map.size(), names.size());
    for (std::size_t number = 0; number < names.size(); ++number) {
        EXPECT_EQ(weekdays_map.at(names[number]), number);
    }
}

TEST(ReadDateTime, ReadsWithoutNormalising) {
    // The date-time reader only fills fields. 30 February stays day 30 of month 1, and the
    // fraction and offset after the seconds are dropped.
    const auto [time, read] = GetDateTime("2024-02-30T23:59:59.123+02:00");
    ASSERT_TRUE(read);
    EXPECT_EQ(time.tm_year, 124);
    EXPECT_EQ(time.tm_mon, 1);
    EXPECT_EQ(time.tm_mday, 30);
    EXPECT_EQ(time.tm_hour, 23);
    EXPECT_EQ(time.tm_min, 59);
    EXPECT_EQ(time.tm_sec, 59);

    // It needs the T separator and all three time parts, and refuses a second of 99.
    for (std::string const text :
         {"2024-05-15 10:00:00", "2024-05-15T10:00", "2024-05-15", "", "garbage", "2024-05-15T10:00:99"}) {
        EXPECT_FALSE(GetDateTime(text).second) << text;
    }
}

TEST(ReadTime, FirstEightCharacters) {
    // Only the first eight characters are read. The date fields stay zero, and tm_mday 0 shows
    // that nothing was normalised.
    const auto [time, read] = GetTime("07:30:15.250Z");
    ASSERT_TRUE(read);
    EXPECT_EQ(time.tm_hour, 7);
    EXPECT_EQ(time.tm_min, 30);
    EXPECT_EQ(time.tm_sec, 15);
    EXPECT_EQ(time.tm_year, 0);
    EXPECT_EQ(time.tm_mday, 0);

    // Hour 24 is refused, and so is a letter O in place of a zero.
    for (std::string const text : {"07:30", "", "24:00:00", "07:3O:00", "07:30:99"}) {
        EXPECT_FALSE(GetTime(text).second) << text;
    }
}

TEST(Formatters, NormaliseBeforePrinting) {
    // 32 January normalises to 1 February, and hour 25 adds one more day, giving 2 February 01:00.
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 0;
    time.tm_mday = 32;
    time.tm_hour = 25;
    EXPECT_EQ(GetDateTimeString(time), "2024-02-02T01:00:00");
    EXPECT_EQ(GetDateString(time), "2024-02-02");
}

TEST(Formatters, TimeStringCarriesOver) {
    struct Case {
        std::uint32_t hour, minute;
        const char* expected;
    };
    // Carries go into the hours and whole days are dropped, so 48 h and 1440 min both give
    // midnight. For the largest uint32 in both fields, 4294967295 min is 71582788 h 15 min. That
    // gives hours (15 + 4) mod 24 = 19, since 4294967295 mod 24 = 15 and 71582788 mod 24 = 4.
    const std::vector<Case> cases = {
        {0, 0, "00:00:00"},  {7, 0, "07:00:00"},  {23, 59, "23:59:00"},  {25, 0, "01:00:00"},
        {7, 75, "08:15:00"}, {48, 0, "00:00:00"}, {0, 1440, "00:00:00"}, {kMaxU32, kMaxU32, "19:15:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTimeString(c.hour, c.minute), c.expected) << c.hour << ":" << c.minute;
    }
}

// The model's worker and the start-up seeding convert at the same time.
TEST(Conversions, SeveralThreadsGetTheirOwnResults) {
    // Four threads split the 366 days of 2024 by index and repeat their share 20 times. Each day
    // is read back, formatted and advanced by a second. Counters are per thread, so no two threads
    // write the same slot.
    constexpr std::size_t kThreads = 4;
    constexpr std::uint32_t kDays = 366;
    std::vector<std::string> expected;
    // Expected dates are built before any worker starts; day 1 + 365 normalises to 31 December.
    for (std::uint32_t day = 0; day < kDays; ++day) {
        expected.push_back(GetDateString(GetDateTime(2024, 1, 1 + day, 12, 0)));
    }
    std::vector<int> mismatches(kThreads, 0);
    std::vector<posix::NamedThread> threads;
    for (std::size_t index = 0; index < kThreads; ++index) {
        threads.emplace_back("date-reader", [&, index] {
            for (int round = 0; round < 20; ++round) {
                for (std::size_t day = index; day < kDays; day += kThreads) {
                    auto const departure = GetDepartureDateTime(expected[day], "12:00:00");
                    if (!departure.second || GetDateString(departure.first) != expected[day] ||
                        GetDateTimeString(AddSeconds(departure.first, 1)) != expected[day] + "T12:00:01") {
                        ++mismatches[index];
                    }
                }
            }
        });
    }
    for (posix::NamedThread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace time_model
}  // namespace basic_functions
