/*
 * Exercises Validator's add and update rules for charging profiles, charging timers, preferred
 * charging times and value controls. Each outcome is compared against a Result built the way
 * refusals are: a resource, a reason and an optional property index packed by error_code::Builder.
 * The fixture forgets the vehicle time before each test and restores the default ltpv parameters
 * after it, because the validator's answers depend on both pieces of process-wide state. Tests
 * that need a clock set it to Wednesday 2024-05-01 10:00:00 UTC. Timer rules change once that time
 * is known, and cyclic timers skip all but the date and time form checks.
 */
#include "BasicFunctions/charging_management_extended_model/validator.h"

#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "BasicFunctions/model/error_code.h"
#include "vehicle_clock.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using error_code::Reason;
using error_code::Resource;
using Result = Validator::Result;

// The passing result: accepted, with an error code of zero.
const Result kPass{true, 0u};

// Streams resource, reason and property into a Builder in that order to match the packed code of a
// refusal. Property 0 is used for refusals that name no property.
Result Refused(Resource resource, Reason reason, unsigned char property = 0) {
    error_code::Builder code;
    code << resource << reason << property;
    return {false, code.GetCode()};
}

Result TimerRefused(Reason reason) {
    return Refused(Resource::ChargingTimers, reason);
}

// Builds a location-based profile holding the given numbers of empty timers and preferred times,
// so that only the counts differ between cases.
ChargingProfileElement ProfileWith(int timers, int preferred_times) {
    ChargingProfileElement profile("p");
    profile.SetProfileType(ChargingProfileElement::ProfileType::locationBased);
    for (int i = 0; i < timers; ++i) {
        profile.AddChargingTimer(std::make_shared<ChargingTimerElement>(""));
    }
    for (int i = 0; i < preferred_times; ++i) {
        profile.AddPreferredChargingTime(std::make_shared<PreferredChargingTimeElement>(""));
    }
    return profile;
}

// Empty texts skip the setter and leave the property unset. Any other text must be accepted by the
// setter even when the calendar lacks it, such as 2024-13-01, since judging it is left to the
// validator.
ChargingTimerElement TimerAt(const std::string& date, const std::string& time, bool cyclic = false) {
    ChargingTimerElement timer("t");
    EXPECT_TRUE(date.empty() || timer.SetDepartureDate(date));
    EXPECT_TRUE(time.empty() || timer.SetDepartureTime(time));
    timer.SetIsCyclic(cyclic);
    return timer;
}

class ValidatorTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetVehicleTime(); }
    // Per-profile limits follow the current ltpv parameter, so a test that switches them off must
    // not carry that into the next test.
    void TearDown() override { ltpv::SetCurrentParameter(ltpv::Parameter{}); }
};

TEST_F(ValidatorTest, PerProfileLimits) {
    // With the default parameters a profile holds at most 3 timers and 4 preferred times: 3 and 4
    // pass, while 4 and 5 are refused. The CanAdd checks count the element about to join, so 2
    // timers may take one more but 3 may not. With both per-profile flags off, even 10 of each
    // pass.
    const Result too_many_timers = Refused(Resource::ChargingProfiles, Reason::TooManyTimers, 3);
    const Result too_many_times = Refused(Resource::ChargingProfiles, Reason::TooManyPreferredTimes, 17);
    EXPECT_EQ(Validator::Add(ProfileWith(3, 4)), kPass);
    EXPECT_EQ(Validator::Add(ProfileWith(4, 0)), too_many_timers);
    EXPECT_EQ(Validator::Add(ProfileWith(0, 5)), too_many_times);
    EXPECT_EQ(Validator::Add(ProfileWith(4, 5)), too_many_timers);  // first failure wins
    EXPECT_EQ(Validator::CanAddChargingTimer(ProfileWith(2, 0)), kPass);
    EXPECT_EQ(Validator::CanAddChargingTimer(ProfileWith(3, 0)), too_many_timers);
    EXPECT_EQ(Validator::CanAddPreferredChargingTime(ProfileWith(0, 3)), kPass);
    EXPECT_EQ(Validator::CanAddPreferredChargingTime(ProfileWith(0, 4)), too_many_times);

    ltpv::Parameter shared;
    shared.p_blChargingTimersPerProfile = false;
    shared.p_blPreferredChargingTimesPerProfile = false;
    ltpv::SetCurrentParameter(shared);
    EXPECT_EQ(Validator::Add(ProfileWith(10, 10)), kPass);
    EXPECT_EQ(Validator::CanAddChargingTimer(ProfileWith(10, 0)), kPass);
    EXPECT_EQ(Validator::CanAddPreferredChargingTime(ProfileWith(0, 10)), kPass);
    EXPECT_EQ(ValidateChargingTimerLimit(1000), kPass);
}

TEST_F(ValidatorTest, GpsPosition) {
    using ProfileType = ChargingProfileElement::ProfileType;
    const struct {
        const char* position;
        ProfileType type;
        Result expected;
    } cases[] = {
        {"48.1;11.5", ProfileType::locationBased, kPass},
        {"48.1;11.5", ProfileType::navigationBased, kPass},
        {"48.1;11.5", ProfileType::locationIndependent,
         Refused(Resource::ChargingProfiles, Reason::BaseProfileContainsNoGeoPos, 6)},
        {"abc", ProfileType::locationBased, Refused(Resource::ChargingProfiles, Reason::InvalidValue, 6)},
        {"91;0", ProfileType::locationIndependent, Refused(Resource::ChargingProfiles, Reason::InvalidValue, 6)},
        {"", ProfileType::locationIndependent, kPass},
    };
    // A position that fails to parse or is out of range, such as 91;0, is refused as InvalidValue
    // even on a location-independent profile, so the form is judged before the type. A readable
    // position on such a profile is refused as BaseProfileContainsNoGeoPos, and an empty one
    // passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        ChargingProfileElement profile("p");
        profile.SetGpsPosition(c.position);
        profile.SetProfileType(c.type);
        EXPECT_EQ(Validator::Add(profile), c.expected);
    }
}

TEST_F(ValidatorTest, DateAndTimeForms) {
    const struct {
        const char* date;
        const char* time;
        bool date_ok;
        bool time_ok;
    } cases[] = {
        {"", "", true, true},
        {"2024-02-29", "07:30:00", true, true},
        {"2024-12-31", "23:59:59.999+14:00", true, true},
        {"2024-13-01", "24:00:00", false, false},
        {"2024-00-10", "07:60:00", false, false},
        {"2024-01-32", "07:30:00", false, true},
        // Days the calendar lacks, of the right form: the same row, the same code.
        {"2024-02-30", "07:30:00", false, true},
        {"2023-02-29", "07:30:00", false, true},
        {"2024-04-31", "07:30:00", false, true},
        {"0000-01-01", "07:30:00", false, true},
    };
    // Each row checks ValidateDate and ValidateTime on their own, then Add, which must refuse with
    // InvalidValue under ChargingTimers when either fails. Empty texts count as valid. 24:00:00 is
    // refused as a timer's time, unlike a preferred time.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        const ChargingTimerElement timer = TimerAt(c.date, c.time, true);
        EXPECT_EQ(Validator::ValidateDate(timer), c.date_ok);
        EXPECT_EQ(Validator::ValidateTime(timer), c.time_ok);
        // Also for a cyclic timer, which skips every other rule.
        EXPECT_EQ(Validator::Add(timer), c.date_ok && c.time_ok ? kPass : TimerRefused(Reason::InvalidValue));
    }
}

TEST_F(ValidatorTest, DepartureWindowIsNowToEightDaysAheadInclusive) {
    const long now = kWednesday10am;  // 2024-05-01 10:00:00 UTC
    const struct {
        const char* date;
        const char* time;
        Result expected;
    } cases[] = {
        {"2024-05-01", "10:00:00", kPass},
        {"2024-05-01", "09:59:59", TimerRefused(Reason::DepartureNotInFuture)},
        {"2024-05-09", "10:00:00", kPass},
        {"2024-05-09", "10:00:01", TimerRefused(Reason::DepartureTooFarInFuture)},
        {"2024-04-30", "10:00:00+02:00", TimerRefused(Reason::DepartureNotInFuture)},
        {"", "10:00:00", TimerRefused(Reason::DepartureInvalidForCyclicTimer)},
        {"1899-12-31", "08:00:00", TimerRefused(Reason::DepartureInvalidForCyclicTimer)},
        {"2024-04-31", "10:00:00", kPass},  // read as 2024-05-01
    };
    // With now at 10:00:00 on May 1, the window is now to now plus 8 days, both ends included.
    // Exactly now and exactly 2024-05-09 10:00:00 pass, and one second past either end is refused
    // with its own reason. A missing date, and one as old as 1899-12-31, are refused as
    // DepartureInvalidForCyclicTimer rather than as past.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        EXPECT_EQ(ValidateDepartureDate(TimerAt(c.date, c.time), now), c.expected);
    }
}

TEST_F(ValidatorTest, NonCyclicTimerWithoutVehicleTimePasses) {
    // Without a vehicle time the window rules are not applied, so a non-cyclic timer with neither
    // date nor time is accepted here but refused in the next test.
    EXPECT_EQ(Validator::Add(TimerAt("", "")), kPass);
}

TEST_F(ValidatorTest, NonCyclicTimerRulesOnceTheVehicleTimeIsKnown) {
    // From here the window applies: 2024-05-02 is inside and 2024-05-20 is outside, unless the
    // timer is cyclic.
    SetVehicleTime(kWednesday10am);
    EXPECT_EQ(Validator::Add(TimerAt("", "")), TimerRefused(Reason::DepartureInvalidForCyclicTimer));
    EXPECT_EQ(Validator::Add(TimerAt("", "07:30:00")), TimerRefused(Reason::DepartureInvalidForCyclicTimer));
    EXPECT_EQ(Validator::Add(TimerAt("2024-05-02", "07:30:00")), kPass);
    EXPECT_EQ(Validator::Add(TimerAt("2024-05-20", "07:30:00")), TimerRefused(Reason::DepartureTooFarInFuture));
    EXPECT_EQ(Validator::Add(TimerAt("2024-05-20", "07:30:00", true)), kPass);

    // A single weekday replaces the stored 1999 date: the Friday after Wednesday 2024-05-01 is
    // 2024-05-03, inside the window. The copy keeps date and time, so its refusal comes from the
    // second weekday alone.
    ChargingTimerElement one_day = TimerAt("1999-01-01", "07:30:00");
    ASSERT_TRUE(one_day.SetCyclicWeekdays(std::vector<std::string>{"friday"}));
    EXPECT_EQ(Validator::Add(one_day), kPass);  // the date comes from the weekday
    ChargingTimerElement two_days = one_day;
    ASSERT_TRUE(two_days.SetCyclicWeekdays(std::vector<std::string>{"friday", "monday"}));
    EXPECT_EQ(Validator::Add(two_days), TimerRefused(Reason::MultipleWeekdaysForNonCyclicTimer));
}

// A preferred time runs from 00:00:00 to 24:00:00, the end of a day (ISO
// 8601); anything beyond is refused (Resource 4, Reason 7, no property), as
// a start and as an end, whatever zone the text carries.
TEST_F(ValidatorTest, PreferredTimeRunsFromMidnightToTheEndOfTheDay) {
    const Result refused = Refused(Resource::PreferredChargingTimes, Reason::InvalidValue);
    const struct {
        const char* time;
        bool taken;
    } cases[] = {
        {"00:00:00", true},       {"23:59:59", true},  {"24:00:00", true},  {"24:00:00.000Z", true},
        {"24:00:00-05:30", true}, {"24:00:01", false}, {"24:01:00", false}, {"24:30:00", false},
        {"25:00:00", false},      {"99:99:99", false}, {"12:60:00", false}, {"07:30:61", false},
    };
    // The same table runs without and then with a vehicle offset, and the expected results do not
    // change. ForgetVehicleTime in the next SetUp clears the offset left behind.
    for (const char* offset : {"", "+02:00"}) {
        *offset ? SetVehicleOffset(offset) : ClearVehicleOffset();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.time) + " with the vehicle's offset " + offset);
            // Each time is tried as a start with a valid end, then as an end with a valid start,
            // so any refusal comes from the time under test. The setters accept every text here,
            // even 99:99:99.
            PreferredChargingTimeElement start("s");
            ASSERT_TRUE(start.SetStartTime(c.time));
            ASSERT_TRUE(start.SetEndTime("06:00:00"));
            EXPECT_EQ(Validator::Add(start), c.taken ? kPass : refused);
            PreferredChargingTimeElement end("e");
            ASSERT_TRUE(end.SetStartTime("22:00:00"));
            ASSERT_TRUE(end.SetEndTime(c.time));
            EXPECT_EQ(Validator::Add(end), c.taken ? kPass : refused);
        }
    }
}

// An update is held to the rule only where it changes a time of day: one
// that an earlier build stored beyond the end of a day (24:30:00) stays, also
// once the vehicle's offset has changed, while the other members change; a
// new time beyond is refused.
TEST_F(ValidatorTest, PreferredTimeUpdateJudgesOnlyTheTimesItChanges) {
    const Result refused = Refused(Resource::PreferredChargingTimes, Reason::InvalidValue);
    PreferredChargingTimeElement stored("p");
    ASSERT_TRUE(stored.SetStartTime("24:30:00"));
    ASSERT_TRUE(stored.SetEndTime("06:00:00"));
    // Copies the stored element, always changes isActivated, then sets only the times given as
    // non-empty text. Each call is thus a real update whose times stay as stored unless named.
    const auto updated = [&stored](const char* start, const char* end) {
        PreferredChargingTimeElement element(stored);
        element.SetIsActivated(true);
        EXPECT_TRUE(!*start || element.SetStartTime(start));
        EXPECT_TRUE(!*end || element.SetEndTime(end));
        return element;
    };
    EXPECT_EQ(Validator::Add(stored), refused);
    EXPECT_EQ(Validator::Update(stored, updated("", "")), kPass);
    SetVehicleOffset("+01:00");
    // Setting the start to the text it already holds counts as no change, so the stored 24:30:00
    // is not judged. A changed end of 24:30:00 or start of 24:00:01 is refused.
    EXPECT_EQ(Validator::Update(stored, updated("24:30:00", "")), kPass);
    EXPECT_EQ(Validator::Update(stored, updated("", "07:00:00")), kPass);
    EXPECT_EQ(Validator::Update(stored, updated("", "24:00:00")), kPass);
    EXPECT_EQ(Validator::Update(stored, updated("", "24:30:00")), refused);
    EXPECT_EQ(Validator::Update(stored, updated("24:00:01", "")), refused);
    EXPECT_EQ(Validator::Update(stored, updated("23:00:00", "")), kPass);
}

TEST_F(ValidatorTest, ValueControlUpdateKeepsCurrentValueWithinItsOwnLimits) {
    const Result refused = Refused(Resource::ValueControls, Reason::InvalidValue, 1);
    const struct {
        long current, min, max;
        Result expected;
    } cases[] = {
        {50, 0, 100, kPass},    {0, 0, 100, kPass},    {100, 0, 100, kPass},
        {101, 0, 100, refused}, {5, 10, 100, refused}, {50, 60, 40, refused},
    };
    const ValueControlElement current("c");
    // The current value is checked against the min and max of the update itself, inclusive at both
    // ends; the default current element takes no part. A min above the max refuses any current
    // value, as with 50 against 60..40.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        ValueControlElement updated("u");
        updated.SetCurrentValue(c.current);
        updated.SetMinValue(c.min);
        updated.SetMaxValue(c.max);
        EXPECT_EQ(Validator::Update(current, updated), c.expected);
    }
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
