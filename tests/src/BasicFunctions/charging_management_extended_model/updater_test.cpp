/*
 * Checks how Updater::AfterAdd fills in a charging timer's departure date from its weekdays and
 * departure time. The vehicle clock is either fixed at Wednesday 2024-05-01 10:00:00 UTC or
 * forgotten. Each test builds a timer through WeekdayTimer, runs AfterAdd once and reads the date
 * back. The chosen date is the earliest named weekday whose departure time has not yet passed,
 * today included. Timers without weekdays or a readable time, and a clock beyond the calendar,
 * must come through untouched.
 */
#include "BasicFunctions/charging_management_extended_model/updater.h"

#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "support/element_pattern.h"
#include "vehicle_clock.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using Names = std::vector<std::string>;

// Sets the weekdays and departure time through the element's initialising callback. The callback's
// result is true only when both setters accept their values, since && stops at the first refusal.
ChargingTimerElement WeekdayTimer(const Names& weekdays, const std::string& departure_time) {
    return ChargingTimerElement("timer", [&](ChargingTimerElement& timer) {
        return timer.SetCyclicWeekdays(weekdays) && timer.SetDepartureTime(departure_time);
    });
}

// The vehicle's time is not known yet, so "now" is the epoch, a Thursday.
TEST(UpdaterWithoutTimeTest, WeekdayTimerGetsTheFirstSuchDayAfterTheEpoch) {
    // Clears any time an earlier test left behind, so AfterAdd counts from the epoch: Thursday
    // 1970-01-01 is followed by Monday 1970-01-05.
    ForgetVehicleTime();
    ChargingTimerElement timer = WeekdayTimer({"monday"}, "07:00:00");
    ASSERT_TRUE(timer.SetIsCyclic(true));
    Updater::AfterAdd(timer);
    EXPECT_EQ(timer.GetDepartureDate(), "1970-01-05");
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override { SetVehicleTime(kWednesday10am); }
};

TEST_F(UpdaterTest, DepartureDateIsTheEarliestNamedDayAtTheDepartureTime) {
    struct Case {
        Names weekdays;
        std::string time;
        std::string date;
    };
    // Now is Wednesday 10:00:00. Friday (May 3) beats Monday (May 6) whichever order the names
    // come in. The thursday/wednesday row picks today, May 1, because 10:00:01 is still ahead of
    // 10:00:00, while Thursday would be May 2.
    const std::vector<Case> cases{
        {{"friday", "monday"}, "07:00:00", "2024-05-03"},
        {{"monday", "friday"}, "07:00:00", "2024-05-03"},
        {{"wednesday"}, "10:00:00", "2024-05-01"},                    // today's time of day counts as today
        {{"wednesday"}, "09:59:59Z", "2024-05-08"},                   // passed today: next week
        {{"thursday", "wednesday"}, "10:00:01+02:00", "2024-05-01"},  // the zone takes no part
        {{"tuesday"}, "00:00:00", "2024-05-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time + " on " + c.weekdays.front());
        ChargingTimerElement timer = WeekdayTimer(c.weekdays, c.time);
        Updater::AfterAdd(timer);
        EXPECT_EQ(timer.GetDepartureDate(), c.date);
        EXPECT_TRUE(timer.IsPropertySet(ChargingTimerElement::Property::departureDate));
    }
}

TEST_F(UpdaterTest, NonCyclicTimerWithWeekdaysGetsADateToo) {
    ChargingTimerElement timer = WeekdayTimer({"saturday"}, "08:00:00");
    ASSERT_TRUE(timer.SetIsCyclic(false));
    Updater::AfterAdd(timer);
    EXPECT_EQ(timer.GetDepartureDate(), "2024-05-04");
}

TEST_F(UpdaterTest, NothingChangesWithoutWeekdaysOrReadableTime) {
    ChargingTimerElement no_weekdays = WeekdayTimer({}, "07:00:00");
    ASSERT_TRUE(no_weekdays.SetDepartureDate("2030-01-01"));
    ChargingTimerElement no_time("no time");
    ASSERT_TRUE(no_time.SetCyclicWeekdays(Names{"monday"}));

    // Each timer lacks one input AfterAdd needs: the first has no weekdays, so its preset 2030
    // date must survive, and the second has no departure time. The copy taken before and the
    // notification counter show that neither the values nor any observer were touched.
    for (ChargingTimerElement* timer : {&no_weekdays, &no_time}) {
        test_support::NotificationCounter counter(*timer);
        const ChargingTimerElement before(*timer);
        Updater::AfterAdd(*timer);
        EXPECT_TRUE(*timer == before);
        EXPECT_EQ(counter.Count(), 0u);
    }
}

TEST_F(UpdaterTest, AnyTimeTheCalendarCannotHoldChangesNothing) {
    // The largest int64 count of seconds lies past any date the updater can form, so it must leave
    // the departure date unset rather than write one.
    SetVehicleTime(std::numeric_limits<std::int64_t>::max());
    ChargingTimerElement timer = WeekdayTimer({"monday"}, "07:00:00");
    Updater::AfterAdd(timer);
    EXPECT_FALSE(timer.IsPropertySet(ChargingTimerElement::Property::departureDate));
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
