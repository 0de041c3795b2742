#include "ltpv_fixture.h"

namespace basic_functions {
namespace ltpv {
namespace testing_support {
namespace {

using Weekdays = std::vector<std::string>;

// The routed next timer as "YYYY-M-D h:m", or "none" when unavailable.
std::string RoutedNext() {
    const sync::NextChargingTimerElement& routed = *Sync().GetNextChargingTimer();
    if (!routed.IsAvailable()) {
        return "none";
    }
    return std::to_string(routed.GetNextChargingTimerYear()) + "-" +
           std::to_string(routed.GetNextChargingTimerMonth()) + "-" + std::to_string(routed.GetNextChargingTimerDay()) +
           " " + std::to_string(routed.GetNextChargingTimerHour()) + ":" +
           std::to_string(routed.GetNextChargingTimerMinute());
}

std::string NextId() {
    const auto next = Next();
    return next ? next->GetID() : "none";
}

void Skip() {
    NextElement()->SetSkipTimerState(SwitchValue::timerSkipped);
}

/// The finish of a planned charge, as the vehicle reports it.
void SetEstimatedFinish(bool relevant, std::uint32_t day, std::uint32_t hour) {
    sync::EstimatedTimesAndInfosElement& estimates = *Sync().GetEstimatedTimesAndInfos();
    estimates.BeginUpdate();
    estimates.SetIsEstimatedFinishTimeRelevant(relevant);
    estimates.SetEstimatedFinishTimeYear(2024);
    estimates.SetEstimatedFinishTimeMonth(5);
    estimates.SetEstimatedFinishTimeDay(day);
    estimates.SetEstimatedFinishTimeHour(hour);
    estimates.SetEstimatedFinishTimeMinute(0);
    estimates.FinishUpdate();
}

TEST_F(LtpvTest, NextTimerIsTheEarliestActivatedDepartureAcrossDaysAndWeeks) {
    Start();  // Wednesday 2024-05-01 10:00
    AddProfile("p", {AddTimer("past", true, false, {}, "2024-05-01", "09:59:59"),
                     AddTimer("off", false, false, {}, "2024-05-01", "11:00:00"),
                     AddTimer("nextWeek", true, true, {"wednesday"}, "", "09:00:00"),
                     AddTimer("friday", true, false, {}, "2024-05-03", "07:00:00"),
                     AddTimer("tomorrow", true, true, {"thursday"}, "", "07:00:00")});
    Activate("p");
    EXPECT_EQ(NextId(), "tomorrow");
    EXPECT_EQ(RoutedNext(), "2024-5-2 7:0");
    const sync::NextChargingTimerElement& routed = *Sync().GetNextChargingTimer();
    EXPECT_TRUE(routed.IsActivated() && routed.IsChargingNeeded() == false && !routed.IsClimatingNeeded());

    Model().Get<ChargingTimerElement>("tomorrow")->SetIsTimerActivated(false);
    EXPECT_EQ(NextId(), "friday");
    EXPECT_EQ(RoutedNext(), "2024-5-3 7:0");
    Model().Get<ChargingTimerElement>("friday")->SetIsTimerActivated(false);
    EXPECT_EQ(NextId(), "nextWeek");
    EXPECT_EQ(RoutedNext(), "2024-5-8 9:0");
    // Options of the next timer reach the vehicle while it stays the next one.
    Model().Get<ChargingTimerElement>("nextWeek")->SetIsClimatingOptionActivated(true);
    EXPECT_TRUE(routed.IsClimatingNeeded());
}

TEST_F(LtpvTest, DepartureAtNowIsStillNextAndEqualDeparturesKeepProfileOrder) {
    struct Case {
        std::int64_t now;
        const char* expected;
    };
    for (const Case& c : {Case{kWednesday10am, "atNow"}, Case{kWednesday10am + 1, "first"}}) {
        Start(Unlocked(), c.now);
        AddProfile("p", {AddTimer("first", true, false, {}, "2024-05-02", "07:00:00"),
                         AddTimer("second", true, false, {}, "2024-05-02", "07:00:00"),
                         AddTimer("atNow", true, false, {}, "2024-05-01", "10:00:00")});
        Activate("p");
        EXPECT_EQ(NextId(), c.expected) << c.now;
        ltpv.reset();
    }
}

TEST_F(LtpvTest, TimeSamplesMoveCyclicTimersOnAndSwitchPassedOneOffTimersOff) {
    Start();
    AddProfile("p", {AddTimer("oneOff", true, false, {}, "2024-05-02", "07:00:00"),
                     AddTimer("cyclic", true, true, {"wednesday"}, "", "18:00:00")});
    Activate("p");
    EXPECT_EQ(NextId(), "cyclic");
    EXPECT_EQ(RoutedNext(), "2024-5-1 18:0");

    cme::SetVehicleTime(kWednesday10am + 8 * kHour + 1);  // 18:00:01
    EXPECT_EQ(Model().Get<ChargingTimerElement>("cyclic")->GetDepartureDate(), "2024-05-08");
    EXPECT_EQ(NextId(), "oneOff");
    EXPECT_TRUE(Model().Get<ChargingTimerElement>("cyclic")->IsTimerActivated());

    cme::SetVehicleTime(kWednesday10am + kDay - 3 * kHour + 1);  // Thursday 07:00:01
    EXPECT_EQ(NextId(), "cyclic");
    EXPECT_EQ(RoutedNext(), "2024-5-8 18:0");
    EXPECT_FALSE(Model().Get<ChargingTimerElement>("oneOff")->IsTimerActivated());
    EXPECT_TRUE(Model().Get<ChargingTimerElement>("cyclic")->IsTimerActivated());
}

// A skip moves a cyclic timer past the skipped occurrence; the maintenance
// of the next time sample must not move it back.
TEST_F(LtpvTest, SkippedCyclicTimerStaysMovedAfterATimeSample) {
    const std::int64_t monday6am = kWednesday10am + 4 * kDay + 20 * kHour;  // 2024-05-06 06:00
    Start(Unlocked(), monday6am);
    AddProfile("p", {AddTimer("cyclic", true, true, {"monday", "wednesday"}, "", "07:00:00")});
    Activate("p");
    ASSERT_EQ(Model().Get<ChargingTimerElement>("cyclic")->GetDepartureDate(), "2024-05-06");

    Skip();
    EXPECT_EQ(Model().Get<ChargingTimerElement>("cyclic")->GetDepartureDate(), "2024-05-08");
    EXPECT_EQ(NextId(), "cyclic");
    EXPECT_EQ(RoutedNext(), "2024-5-8 7:0");
    EXPECT_EQ(NextElement()->GetSkipTimerState(), SwitchValue::timerActive);

    cme::SetVehicleTime(monday6am + 30);
    EXPECT_EQ(Model().Get<ChargingTimerElement>("cyclic")->GetDepartureDate(), "2024-05-08");
    EXPECT_EQ(RoutedNext(), "2024-5-8 7:0");

    // Once the moved occurrence has passed, the timer moves on from now.
    cme::SetVehicleTime(monday6am + 2 * kDay + kHour + 1);  // Wednesday 07:00:01
    EXPECT_EQ(Model().Get<ChargingTimerElement>("cyclic")->GetDepartureDate(), "2024-05-13");
}

// The next timer leaves with its profile or alone: the vehicle gets the
// following one at once, or none.
TEST_F(LtpvTest, RemovingTheNextTimerRoutesTheFollowingOne) {
    struct Case {
        const char* name;
        bool whole_profile;
        bool later_timer;
        const char* next;
        const char* routed;
    };
    const Case cases[] = {
        {"the active profile", true, false, "none", "none"},
        {"the active profile with two timers", true, true, "none", "none"},
        {"the timer", false, true, "later", "2024-5-3 7:0"},
        {"the profile's only timer", false, false, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ChargingProfileElement profile("a");
        profile.SetProfileType(ChargingProfileElement::ProfileType::locationBased);
        ASSERT_TRUE(std::get<0>(Model().Add(profile)));
        Activate("a");
        for (const auto& [id, date] : {std::pair{"t", "2024-05-02"}, std::pair{"later", "2024-05-03"}}) {
            if (std::string(id) == "later" && !c.later_timer) {
                continue;
            }
            ChargingTimerElement timer(id);
            timer.SetIsTimerActivated(true);
            timer.SetDepartureDate(date);
            timer.SetDepartureTime("07:00:00");
            ASSERT_TRUE(std::get<0>(Model().Add(timer)));
        }
        ASSERT_EQ(RoutedNext(), "2024-5-2 7:0");

        ASSERT_TRUE(std::get<0>(c.whole_profile ? Model().Remove<ChargingProfileElement>("a")
                                                : Model().Remove<ChargingTimerElement>("t")));
        EXPECT_EQ(NextId(), c.next);
        EXPECT_EQ(RoutedNext(), c.routed);
        cme::SetVehicleTime(kWednesday10am + 60);
        EXPECT_EQ(NextId(), c.next);
        EXPECT_EQ(RoutedNext(), c.routed);
        EXPECT_TRUE(Model().ExportResources().second);
        ltpv.reset();
    }
}

TEST_F(LtpvTest, SkippedOneOffTimerIsSwitchedOff) {
    Start();
    AddProfile("p", {AddTimer("oneOff", true, false, {}, "2024-05-02", "07:00:00"),
                     AddTimer("later", true, false, {}, "2024-05-04", "07:00:00")});
    Activate("p");
    ASSERT_EQ(NextId(), "oneOff");
    Skip();
    EXPECT_FALSE(Model().Get<ChargingTimerElement>("oneOff")->IsTimerActivated());
    EXPECT_EQ(NextId(), "later");
    EXPECT_EQ(NextElement()->GetSkipTimerState(), SwitchValue::timerActive);
    cme::SetVehicleTime(kWednesday10am + 60);
    EXPECT_FALSE(Model().Get<ChargingTimerElement>("oneOff")->IsTimerActivated());
    EXPECT_EQ(NextId(), "later");

    Skip();
    EXPECT_EQ(NextId(), "none");
    EXPECT_EQ(RoutedNext(), "none");
}

TEST_F(LtpvTest, SkipWithoutNextTimerOnlyResetsTheSwitch) {
    Start();
    Skip();
    EXPECT_EQ(NextElement()->GetSkipTimerState(), SwitchValue::timerActive);
    EXPECT_EQ(NextId(), "none");
}

TEST_F(LtpvTest, CyclicTimerWithoutWeekdaysAndDateKeepsNoDate) {
    Start();
    AddProfile("p", {AddTimer("bare", true, true, {}, "", "07:00:00")});
    Activate("p");
    cme::SetVehicleTime(kWednesday10am + kDay);
    EXPECT_EQ(Model().Get<ChargingTimerElement>("bare")->GetDepartureDate(), "");
    EXPECT_EQ(NextId(), "none");
}

TEST_F(LtpvTest, WithoutActiveProfileNoTimerIsRouted) {
    Start();
    const sync::NextChargingTimerElement& routed = *Sync().GetNextChargingTimer();
    EXPECT_FALSE(routed.IsAvailable());
    AddProfile("p", {AddTimer("t", true, false, {}, "2024-05-02", "07:00:00")});
    Activate("p");
    ASSERT_TRUE(routed.IsAvailable());
    Model().GetSettings()->ClearProperty(cme::SettingElement::Property::activeProfile);
    EXPECT_EQ(NextId(), "none");
    EXPECT_FALSE(routed.IsAvailable() || routed.IsActivated() || routed.IsChargingNeeded() ||
                 routed.IsClimatingNeeded());
    EXPECT_EQ(routed.GetNextChargingTimerYear() + routed.GetNextChargingTimerMonth() +
                  routed.GetNextChargingTimerDay() + routed.GetNextChargingTimerHour() +
                  routed.GetNextChargingTimerMinute(),
              0u);
}

TEST_F(LtpvTest, PlannedChargeStillToFinishKeepsTheNextTimerOnTimeSamples) {
    Start();
    AddProfile("p", {AddTimer("thursday", true, false, {}, "2024-05-02", "07:00:00"),
                     AddTimer("friday", true, false, {}, "2024-05-03", "07:00:00")});
    Activate("p");
    ASSERT_EQ(NextId(), "thursday");
    SetEstimatedFinish(true, 3, 12);  // Friday 12:00
    EXPECT_FALSE(ltpv->IsNextTimerChangePossible());
    cme::SetVehicleTime(kWednesday10am + kDay);  // Thursday 10:00, past the departure
    EXPECT_EQ(NextId(), "thursday");

    SetEstimatedFinish(true, 2, 9);  // finished Thursday 09:00
    EXPECT_TRUE(ltpv->IsNextTimerChangePossible());
    cme::SetVehicleTime(kWednesday10am + kDay + 60);
    EXPECT_EQ(NextId(), "friday");
}

TEST_F(LtpvTest, TimeSampleRenewsTheZoneSuffixOfStoredTimes) {
    Start();
    const auto timer = AddTimer("t", true, false, {}, "2024-05-02", "07:00:00");
    auto time = std::make_shared<PreferredChargingTimeElement>("pt");
    time->SetStartTime("22:00:00");
    Model().GetResource<PreferredChargingTimeElement>().Add(time);
    ASSERT_EQ(timer->GetDepartureTime(), "07:00:00Z");
    cme::SetVehicleOffset("+02:00");  // the offset update is a time notification too
    EXPECT_EQ(timer->GetDepartureTime(), "07:00:00+02:00");
    EXPECT_EQ(time->GetStartTime(), "22:00:00+02:00");
    EXPECT_EQ(time->GetEndTime(), "");  // refused by the setter, left as it was
}

TEST_F(LtpvTest, TimesTheVehicleCannotMeanAreHandledWithoutHarm) {
    Start();
    AddProfile("p", {AddTimer("cyclic", true, true, {"monday"}, "", "07:00:00"),
                     AddTimer("t", true, false, {}, "2024-05-02", "07:00:00")});
    Activate("p");
    for (const std::int64_t now : {std::int64_t{-5000000000000}, INT64_MAX, INT64_MIN, std::int64_t{0}}) {
        cme::SetVehicleTime(now);
    }
    SetEstimatedFinish(true, 99, 99);
    cme::SetVehicleTime(kWednesday10am);
    EXPECT_TRUE(Next() == nullptr || Next()->GetID() == "t" || Next()->GetID() == "cyclic");
}

}  // namespace
}  // namespace testing_support
}  // namespace ltpv
}  // namespace basic_functions
