/*
 * Tests how the active charging profile's values reach the synchronized active-profile element,
 * and how the next charging timer and estimated times follow changes in the model. The fixture
 * starts LTPV and builds two profiles, each with one activated timer. The first has target SoC 80,
 * maximum current and one preferred time. The second has SoC 60 and its own current. Each test
 * activates a profile by name and then reads the routed element through Routed(). Notifications
 * objects are read through their count, and Count searches the captured log texts for a marker.
 */
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "ltpv_fixture.h"
#include "support/log_capture.h"

#include <algorithm>

namespace basic_functions {
namespace ltpv {
namespace testing_support {
namespace {

using TargetReachable = cme::NextChargingTimerElement::TargetReachable;

// Builds an activated preferred time from start and end texts and adds it to the model's resource
// first, then returns the same pointer so a profile can link it.
std::shared_ptr<PreferredChargingTimeElement> AddPreferredTime(const std::string& id, const std::string& start,
                                                               const std::string& end) {
    auto time = std::make_shared<PreferredChargingTimeElement>(id);
    time->SetStartTime(start);
    time->SetEndTime(end);
    time->SetIsActivated(true);
    Model().GetResource<PreferredChargingTimeElement>().Add(time);
    return time;
}

// Matches by substring, not whole text, so "#### START" counts every line that contains the
// marker; an empty capture gives 0.
long Count(const test_support::LogCapture& log, const std::string& text) {
    const auto texts = log.Texts();
    return std::count_if(texts.begin(), texts.end(),
                         [&text](const std::string& t) { return t.find(text) != std::string::npos; });
}

class LtpvRoutingTest : public LtpvTest {
protected:
    // The timer t1 departs 2024-05-02 and t2 departs 2024-05-03, both at 07:00; NextId checks are
    // made against these ids and dates.
    void SetUp() override {
        LtpvTest::SetUp();
        Start();
        first = AddProfile("first", {AddTimer("t1", true, false, {}, "2024-05-02", "07:00:00")});
        first->SetTargetSoc(80);
        first->SetMaxChargeCurrent(SwitchValue::max);
        first->AddPreferredChargingTime(AddPreferredTime("pt1", "22:00:00", "06:00:00"));
        second = AddProfile("second", {AddTimer("t2", true, false, {}, "2024-05-03", "07:00:00")});
        second->SetTargetSoc(60);
        second->SetIsOwnCurrentUsed(true);
    }

    // Dereferences with no null check, so the sync side must already hold an active charging
    // profile element once Start has run.
    sync::ActiveChargingProfileElement& Routed() { return *Sync().GetActiveChargingProfile(); }

    std::shared_ptr<ChargingProfileElement> first;
    std::shared_ptr<ChargingProfileElement> second;
};

TEST_F(LtpvRoutingTest, ActiveProfileIsRoutedWithItsPreferredTimes) {
    Activate("first");
    EXPECT_TRUE(Routed().IsAvailable());
    EXPECT_EQ(Routed().GetTargetSoc(), 80u);
    EXPECT_EQ(Routed().GetMaxChargeCurrent(), SwitchValue::max);
    EXPECT_FALSE(Routed().IsOwnCurrentUsed());
    const auto times = Routed().GetPreferredChargingTimes();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_TRUE(times[0].IsActivated());
    // The 22:00 to 06:00 window spans midnight; its start and end hours are routed as given and
    // are not reordered.
    EXPECT_EQ(times[0].GetStartHour(), 22u);
    EXPECT_EQ(times[0].GetEndHour(), 6u);
    EXPECT_EQ(NextId(), "t1");
}

TEST_F(LtpvRoutingTest, ControlValuesTheProfileDoesNotHoldAreRoutedAsNone) {
    Activate("first");
    EXPECT_EQ(Routed().GetTargetRange(), std::nullopt);
    EXPECT_EQ(Routed().GetMinSoc(), std::nullopt);
    EXPECT_EQ(Routed().GetAutounlockAc(), std::nullopt);
    // Both properties are cleared inside one update. The routed values become nullopt rather than
    // 0 or a reduced current, while an explicit SetTargetSoc(0) afterwards routes a real 0, so
    // unset and zero stay distinct.
    first->BeginUpdate();
    first->ClearProperty(ChargingProfileElement::Property::targetSoc);
    first->ClearProperty(ChargingProfileElement::Property::maxChargeCurrent);
    first->FinishUpdate();
    EXPECT_EQ(Routed().GetTargetSoc(), std::nullopt) << "never read as 0";
    EXPECT_EQ(Routed().GetMaxChargeCurrent(), std::nullopt) << "never read as reduced";
    first->SetTargetSoc(0);
    EXPECT_EQ(Routed().GetTargetSoc(), 0u);
}

TEST_F(LtpvRoutingTest, AnotherActiveProfileTakesOverAndTheOldOneIsNoLongerFollowed) {
    Activate("first");
    Activate("second");
    EXPECT_EQ(Routed().GetTargetSoc(), 60u);
    EXPECT_TRUE(Routed().IsOwnCurrentUsed());
    EXPECT_TRUE(Routed().GetPreferredChargingTimes().empty());
    EXPECT_EQ(NextId(), "t2");

    // Counting starts only after the switch, so the switch's own notifications are excluded. Later
    // changes to the old profile and to its preferred time must then give none.
    Notifications routed(Routed());
    Model().Get<PreferredChargingTimeElement>("pt1")->SetStartTime("05:00:00");
    first->SetTargetSoc(90);
    EXPECT_EQ(routed.count, 0);
}

TEST_F(LtpvRoutingTest, ClearedActiveProfileLeavesTheOldValuesUnavailable) {
    Activate("first");
    // Clearing the active profile marks the routed element unavailable but keeps its last value,
    // 80. Readers must therefore check IsAvailable, and the next timer falls back to "none" and is
    // unavailable as well.
    Model().GetSettings()->ClearProperty(cme::SettingElement::Property::activeProfile);
    EXPECT_FALSE(Routed().IsAvailable());
    EXPECT_EQ(Routed().GetTargetSoc(), 80u);
    EXPECT_EQ(NextId(), "none");
    EXPECT_FALSE(Sync().GetNextChargingTimer()->IsAvailable());
}

TEST_F(LtpvRoutingTest, TargetSocChangeIsRoutedWithoutLookingForAnotherTimer) {
    Activate("first");
    test_support::InitTestLogger();
    test_support::LogCapture log;
    // The counter and the log capture both start after activation, so they see only the target SoC
    // change: exactly one routed notification and no search.
    Notifications routed(Routed());
    first->SetTargetSoc(70);
    EXPECT_EQ(Routed().GetTargetSoc(), 70u);
    EXPECT_EQ(routed.count, 1);
    EXPECT_EQ(Count(log, "#### START"), 0);  // the next-timer search

    first->SetIsChargingTimersTemporarilyDisabled(true);  // matters to neither
    EXPECT_EQ(routed.count, 1);
    EXPECT_EQ(Count(log, "#### START"), 0);
}

TEST_F(LtpvRoutingTest, TimerListChangesReachTheNextTimerUnlessAPlannedChargeRuns) {
    Activate("first");
    first->AddChargingTimer(AddTimer("earlier", true, false, {}, "2024-05-01", "12:00:00"));
    EXPECT_EQ(NextId(), "earlier");

    // A planned charge finishing Friday 12:00: only losing the next timer counts.
    sync::EstimatedTimesAndInfosElement& estimates = *Sync().GetEstimatedTimesAndInfos();
    estimates.BeginUpdate();
    estimates.SetIsEstimatedFinishTimeRelevant(true);
    estimates.SetEstimatedFinishTimeYear(2024);
    estimates.SetEstimatedFinishTimeMonth(5);
    estimates.SetEstimatedFinishTimeDay(3);
    estimates.SetEstimatedFinishTimeHour(12);
    estimates.FinishUpdate();
    // "earliest" at 2024-05-01 11:00 comes before "earlier" at 12:00, yet while the planned charge
    // to 2024-05-03 12:00 is relevant it does not become next. Removing the current next timer
    // does move the choice on.
    first->AddChargingTimer(AddTimer("earliest", true, false, {}, "2024-05-01", "11:00:00"));
    EXPECT_EQ(NextId(), "earlier");
    first->RemoveChargingTimer("earlier");
    EXPECT_EQ(NextId(), "earliest");
}

TEST_F(LtpvRoutingTest, PreferredTimeChangeIsRouted) {
    Activate("first");
    // The +01:00 offset is not applied to the routed fields: the hour stays 5 and the minute stays
    // 30.
    Model().Get<PreferredChargingTimeElement>("pt1")->SetStartTime("05:30:00+01:00");
    const auto times = Routed().GetPreferredChargingTimes();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0].GetStartHour(), 5u);
    EXPECT_EQ(times[0].GetStartMinute(), 30u);

    // A preferred time added to the profile is routed, and followed from then on.
    first->AddPreferredChargingTime(AddPreferredTime("pt2", "01:15:00", "02:45:00"));
    ASSERT_EQ(Routed().GetPreferredChargingTimes().size(), 2u);
    Model().Get<PreferredChargingTimeElement>("pt2")->SetEndTime("03:20:00");
    // Index 1 is pt2, so routed times keep the order in which they were added to the profile.
    EXPECT_EQ(Routed().GetPreferredChargingTimes()[1].GetEndHour(), 3u);
    EXPECT_EQ(Routed().GetPreferredChargingTimes()[1].GetEndMinute(), 20u);

    // The end of a day reaches the vehicle as midnight, never as hour 24.
    Model().Get<PreferredChargingTimeElement>("pt2")->SetEndTime("24:00:00+01:00");
    EXPECT_EQ(Routed().GetPreferredChargingTimes()[1].GetEndHour(), 0u);
    EXPECT_EQ(Routed().GetPreferredChargingTimes()[1].GetEndMinute(), 0u);
}

TEST_F(LtpvRoutingTest, EstimatedTimesReachTheNextTimerElement) {
    Activate("first");
    const auto next = NextElement();
    next->SetEstimatedFinishTimeDate("2024-05-01T23:00:00");
    sync::EstimatedTimesAndInfosElement& estimates = *Sync().GetEstimatedTimesAndInfos();
    estimates.BeginUpdate();
    estimates.SetIsEstimatedStartTimeRelevant(true);
    estimates.SetEstimatedStartTimeYear(2025);
    estimates.SetEstimatedStartTimeMonth(1);
    estimates.SetEstimatedStartTimeDay(1);
    estimates.SetEstimatedStartTimeHour(6);
    estimates.SetEstimatedStartTimeMinute(30);
    estimates.SetTargetReachable(TargetReachable::reachable);
    estimates.SetIsExternalServiceAvailable(true);
    // The counter starts just before FinishUpdate, and the count of 1 shows that all setters of
    // one update arrive as a single notification.
    Notifications notified(*next);
    estimates.FinishUpdate();

    EXPECT_EQ(next->GetEstimatedStartTimeDate(), "2025-01-01T06:30:00");
    // Finish relevance was not set in this update, so the finish text set earlier is cleared to
    // empty instead of kept.
    EXPECT_EQ(next->GetEstimatedFinishTimeDate(), "");
    EXPECT_EQ(next->GetTargetReachable(), TargetReachable::reachable);
    EXPECT_EQ(notified.count, 1);
    // External service availability is passed on to the active profile, and this routed change
    // makes the model not origin.
    EXPECT_TRUE(first->IsExternalServiceUsed());
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::notOrigin);
}

TEST_F(LtpvRoutingTest, EstimatedTimesWithAnyValuesDoNoHarm) {
    Activate("first");
    const auto next = NextElement();
    next->SetEstimatedStartTimeDate("2024-05-01T23:00:00");
    next->SetTargetReachable(TargetReachable::reachable);
    sync::EstimatedTimesAndInfosElement& estimates = *Sync().GetEstimatedTimesAndInfos();
    estimates.BeginUpdate();
    estimates.SetIsEstimatedStartTimeRelevant(true);
    // Year 123456, month or day 0xFFFFFFFF and reachable value 7 are all out of range. The start
    // text and the reachable value set before the update must survive unchanged.
    estimates.SetEstimatedStartTimeYear(123456);  // no four-digit year: not a date-time text
    estimates.SetEstimatedStartTimeMonth(0xFFFFFFFF);
    estimates.SetIsEstimatedFinishTimeRelevant(true);
    estimates.SetEstimatedFinishTimeDay(0xFFFFFFFF);
    estimates.SetTargetReachable(static_cast<TargetReachable>(7));
    estimates.FinishUpdate();
    EXPECT_EQ(next->GetEstimatedStartTimeDate(), "2024-05-01T23:00:00");
    EXPECT_EQ(next->GetTargetReachable(), TargetReachable::reachable);  // no such value: not taken over
}

// Timer, profile and preferred-time callbacks drop and renew every
// registration of their kind, the running one included; under
// AddressSanitizer this shows that doing so is memory-safe.
TEST_F(LtpvRoutingTest, CallbacksThatRenewTheirOwnRegistrationsAreMemorySafe) {
    const auto t1 = Model().Get<ChargingTimerElement>("t1");
    first->AddChargingTimer(t1);  // twice in the list: two registrations on it, both dropped by the first
    Activate("first");
    // Each round fires a timer change, a timer-list change, a profile change, a preferred-time
    // change and a time change, in that order, three times in all.
    for (int round = 0; round < 3; ++round) {
        t1->SetIsTimerActivated(round % 2 == 0);  // timer callback re-registers timers
        first->AddChargingTimer(AddTimer("x" + std::to_string(round), true, false, {}, "2024-05-01", "11:00:00"));
        first->SetTargetSoc(50 + round);  // profile callback, both relevant above
        Model().Get<PreferredChargingTimeElement>("pt1")->SetIsActivated(round % 2 == 0);
        cme::SetVehicleTime(kWednesday10am + round);  // time callback re-registers both kinds
    }
    // x0, x1 and x2 share 2024-05-01 11:00; the first one added stays next. The target SoC comes
    // from the last round: 50 + 2 = 52.
    EXPECT_EQ(NextId(), "x0");
    EXPECT_EQ(Routed().GetTargetSoc(), 52u);
}

}  // namespace
}  // namespace testing_support
}  // namespace ltpv
}  // namespace basic_functions
