/*
 * Checks the text checks for times and dates. CheckTime, CheckDate and CheckDateTime judge form
 * only, while DateExists also checks the calendar. PatchZTime replaces what follows a time's
 * seconds with the offset held by the time model's single instance. Because that instance is
 * shared by the whole test binary, the patch cases use a fixture that resets the offset to Z
 * before and after each test.
 */
#include "BasicFunctions/time_model/time_checks.h"

#include "BasicFunctions/time_model/time_model.h"
#include "src/BasicFunctions/time_model/time_zone_unset.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace basic_functions {
namespace model {
namespace {

struct Case {
    std::string text;
    bool accepted;
};

// Runs one check over every case and prints at most 30 characters of a failing text, which keeps
// the 100000-character case readable.
void ExpectChecks(bool (*check)(const std::string&), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.text), c.accepted) << '"' << c.text.substr(0, 30) << '"';
    }
}

TEST(CheckTime, FormOnly) {
    // Accepted form is HH:MM:SS, then an optional fraction of exactly three digits. After that
    // comes nothing, an upper-case Z, or a sign followed by HH:MM. Surrounding whitespace and a
    // trailing NUL are refused.
    ExpectChecks(CheckTime, {
                                {"07:30:00", true},
                                {"07:30:00.123", true},
                                {"07:30:00Z", true},
                                {"07:30:00-01:00", true},
                                {"07:30:00.123+02:00", true},
                                {"07:30:00.123Z", true},
                                {"99:99:99+99:99", true},  // no range check
                                {"7:30:00", false},
                                {"07:30", false},
                                {"07:30:00.12", false},
                                {"07:30:00.1234", false},
                                {"07:30:00z", false},
                                {"07:30:00+0100", false},
                                {"07:30:00+01", false},
                                {"07:30:00ZZ", false},
                                {"07:30:00Z+01:00", false},
                                {" 07:30:00", false},
                                {"07:30:00 ", false},
                                {"07:30:00\n", false},
                                {std::string("07:30:00\0", 9), false},
                                {"", false},
                                {"\xd9\xa0\xd9\xa7:30:00", false},
                                {std::string(100000, '0'), false},
                            });
}

TEST(CheckDate, FormOnly) {
    // Only four, two and two digits joined by hyphens pass; the values are not range-checked.
    ExpectChecks(CheckDate, {
                                {"2024-05-15", true},
                                {"2024-13-45", true},  // no calendar check
                                {"0000-00-00", true},
                                {"2024-5-15", false},
                                {"24-05-15", false},
                                {"2024/05/15", false},
                                {"2024-05-15T", false},
                                {"2024-05-15\n", false},
                                {"", false},
                            });
}

// Dates that JSON readers and the calendar know; the form alone lets
// 1970-02-30 through, which the date arithmetic would read as 2 March.
TEST(DateExists, DaysOfTheCalendarOnly) {
    // The leap rule counts years divisible by 4, except centuries not divisible by 400. Year 0000
    // fails even on 1 January.
    ExpectChecks(DateExists,
                 {
                     {"1970-01-01", true},  {"2024-12-31", true},  {"2024-02-29", true},  // leap year
                     {"2000-02-29", true},                                                // divisible by 400
                     {"0001-01-01", true},  {"9999-12-31", true},  {"2024-04-30", true},
                     {"1970-02-30", false}, {"2023-02-29", false}, {"1900-02-29", false},  // divisible by 100
                     {"2024-04-31", false}, {"2024-11-31", false}, {"2024-01-32", false},
                     {"2024-13-01", false}, {"2024-00-10", false}, {"2024-05-00", false},
                     {"0000-01-01", false}, {"2024-5-15", false},  {"", false},
                 });
}

TEST(CheckDateTime, FormOnly) {
    // A date and a time joined by an upper-case T, where the time follows CheckTime's form.
    ExpectChecks(CheckDateTime, {
                                    {"2024-05-15T07:30:00", true},
                                    {"2024-05-15T07:30:00Z", true},
                                    {"2024-05-15T07:30:00.123+02:00", true},
                                    {"2024-05-15T07:30:00-05:30", true},
                                    {"2024-05-15 07:30:00", false},
                                    {"2024-05-15t07:30:00", false},
                                    {"2024-05-15T7:30:00", false},
                                    {"2024-05-15T07:30", false},
                                    {"2024-05-15", false},
                                    {"07:30:00", false},
                                    {"", false},
                                });
}

// Uses the process's time model; leaves it without offset.
class PatchZTimeTest : public testing::Test {
protected:
    void SetUp() override { ClearOffset(); }
    void TearDown() override { ClearOffset(); }
    // An offset of Z counts as none. ClearOffset ignores whether the parse worked, while SetOffset
    // asserts it.
    static void ClearOffset() { time_model::TimeModel::Instance().GetTime()->ParseAndSetTimeZoneOffset("00:00:00Z"); }
    static void SetOffset(const std::string& time) {
        ASSERT_TRUE(time_model::TimeModel::Instance().GetTime()->ParseAndSetTimeZoneOffset(time));
    }
};

TEST_F(PatchZTimeTest, ReplacesZoneWithVehicleOffset) {
    // With no offset set, everything after the eighth character becomes Z; once an offset is set,
    // that offset replaces it.
    EXPECT_EQ(PatchZTime("07:30:00.123+01:00"), "07:30:00Z");
    EXPECT_EQ(PatchZTime("07:30:00"), "07:30:00Z");
    SetOffset("12:00:00+02:00");
    EXPECT_EQ(PatchZTime("07:30:00.123+01:00"), "07:30:00+02:00");
    EXPECT_EQ(PatchZTime("07:30:00Z"), "07:30:00+02:00");
    SetOffset("12:00:00-05:30");
    EXPECT_EQ(PatchZTime("07:30:00"), "07:30:00-05:30");
}

TEST_F(PatchZTimeTest, ShortTextsKeepWhatTheyHave) {
    // A text shorter than eight characters is kept whole and gains the suffix, so the result need
    // not pass CheckTime.
    EXPECT_EQ(PatchZTime("7:30"), "7:30Z");
    EXPECT_FALSE(CheckTime(PatchZTime("7:30")));
    EXPECT_EQ(PatchZTime(""), "Z");
}

// The setters check the incoming text, then store the patched one, which
// stays a valid time.
TEST_F(PatchZTimeTest, CheckedTimesStayValidWhenPatched) {
    // Even the +14:00 offset makes a valid suffix, so each checked time stays valid once patched.
    SetOffset("12:00:00+14:00");
    for (std::string const text : {"07:30:00", "07:30:00.250Z", "07:30:00.250-01:00"}) {
        ASSERT_TRUE(CheckTime(text));
        EXPECT_TRUE(CheckTime(PatchZTime(text))) << text;
    }
}

}  // namespace
}  // namespace model
}  // namespace basic_functions
