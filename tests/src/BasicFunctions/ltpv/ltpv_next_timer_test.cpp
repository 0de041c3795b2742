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

// What a cyclic timer's date does over time samples and skips: each skip
// moves it one occurrence on and the following samples keep that; a date
// later than the next occurrence that no skip gave from now (a clock that
// was ahead and came back) is recomputed from now.
TEST_F(LtpvTest, CyclicDatesKeepASkipAndComeBackFromTheFuture) {
    constexpr std::int64_t kSkip = -1;
    const std::int64_t monday6am = kWednesday10am + 4 * kDay + 20 * kHour;  // 2024-05-06 06:00
    struct Step {
        std::int64_t now;  // or kSkip
        const char* date;
        const char* routed;
    };
    struct Case {
        const char* name;
        Weekdays weekdays;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"a sample in 2030, then 2024 again",
         {"monday"},
         {{kWednesday10am, "2024-05-06", "2024-5-6 7:0"},
          {1893456000, "2030-01-07", "2030-1-7 7:0"},  // 2030-01-01 00:00, a Tuesday
          {kWednesday10am, "2024-05-06", "2024-5-6 7:0"}}},
        {"skip of a Monday and Wednesday timer",
         {"monday", "wednesday"},
         {{monday6am, "2024-05-06", "2024-5-6 7:0"},
          {kSkip, "2024-05-08", "2024-5-8 7:0"},
          {monday6am + 30, "2024-05-08", "2024-5-8 7:0"},
          // Once the moved occurrence has passed, the timer moves on from now.
          {monday6am + 2 * kDay + kHour + 1, "2024-05-13", "2024-5-13 7:0"}}},
        {"skip of a Monday timer: a whole week on is still a skip",
         {"monday"},
         {{monday6am, "2024-05-06", "2024-5-6 7:0"},
          {kSkip, "2024-05-13", "2024-5-13 7:0"},
          {monday6am + 30, "2024-05-13", "2024-5-13 7:0"},
          {1893456000, "2030-01-07", "2030-1-7 7:0"},
          {monday6am + 60, "2024-05-06", "2024-5-6 7:0"}}},
        {"two skips of a Monday timer: two weeks on",
         {"monday"},
         {{monday6am, "2024-05-06", "2024-5-6 7:0"},
          {kSkip, "2024-05-13", "2024-5-13 7:0"},
          {kSkip, "2024-05-20", "2024-5-20 7:0"},
          {monday6am + 30, "2024-05-20", "2024-5-20 7:0"},
          {monday6am + kHour + 1, "2024-05-20", "2024-5-20 7:0"}}},
        {"a skip on a clock in 2030, then 2024 again",
         {"monday"},
         {{kWednesday10am, "2024-05-06", "2024-5-6 7:0"},
          {1893456000, "2030-01-07", "2030-1-7 7:0"},
          {kSkip, "2030-01-14", "2030-1-14 7:0"},
          {kWednesday10am, "2024-05-06", "2024-5-6 7:0"}}},
        {"a sample a day ahead, then corrected",
         {"monday"},
         {{monday6am, "2024-05-06", "2024-5-6 7:0"},
          {monday6am + kDay, "2024-05-13", "2024-5-13 7:0"},
          {monday6am + 30, "2024-05-06", "2024-5-6 7:0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Unlocked(), c.steps.front().now);
        AddProfile("p", {AddTimer("cyclic", true, true, c.weekdays, "", "07:00:00")});
        Activate("p");
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.date);
            if (step.now == kSkip) {
                Skip();
                EXPECT_EQ(NextElement()->GetSkipTimerState(), SwitchValue::timerActive);
            } else {
                cme::SetVehicleTime(step.now);
            }
            EXPECT_EQ(Model().Get<ChargingTimerElement>("cyclic")->GetDepartureDate(), step.date);
            EXPECT_EQ(NextId(), "cyclic");
            EXPECT_EQ(RoutedNext(), step.routed);
        }
        ltpv.reset();
    }
}

/// Stores a model whose active profile "p" holds the cyclic timer "cyclic"
/// at 07:00 on date, as a run before the restart saved it.
void StoreCyclicTimer(FakeEnvironment& environment, const Weekdays& weekdays, const std::string& date) {
    const auto timer = AddTimer("cyclic", true, true, weekdays, "", "07:00:00");
    ASSERT_TRUE(timer->SetDepartureDate(date));  // after its entry, which dates it from now
    AddProfile("p", {timer});
    Activate("p");
    const auto [text, exported] = Model().ExportResources();
    ASSERT_TRUE(exported);
    environment.stored = text;
    environment.found = true;
    ChargingManagementExtendedModel::Reset();
}

// The skips of a run end with it: after a restart, a stored date that is a
// later occurrence of its timer than the next one was skipped to and stays
// until it has passed; another date moves to the next occurrence.
TEST_F(LtpvTest, StoredSkippedDateSurvivesTheStart) {
    const std::int64_t monday6am = kWednesday10am + 4 * kDay + 20 * kHour;  // 2024-05-06 06:00
    struct Case {
        const char* name;
        Weekdays weekdays;
        const char* stored;
        const char* kept;
    };
    const Case cases[] = {
        {"a Monday timer skipped a week", {"monday"}, "2024-05-13", "2024-05-13"},
        {"a Monday timer skipped twice", {"monday"}, "2024-05-20", "2024-05-20"},
        {"a Monday and Wednesday timer skipped to Wednesday", {"monday", "wednesday"}, "2024-05-08", "2024-05-08"},
        {"a date on no weekday of the timer", {"monday"}, "2024-05-14", "2024-05-06"},
        {"the next occurrence", {"monday"}, "2024-05-06", "2024-05-06"},
        {"a passed date", {"monday"}, "2024-04-29", "2024-05-06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreCyclicTimer(environment, c.weekdays, c.stored);
        Start(Unlocked(), monday6am);
        cme::SetVehicleTime(monday6am + 30);  // the first sample of the new run
        const auto timer = Model().Get<ChargingTimerElement>("cyclic");
        ASSERT_TRUE(timer);
        EXPECT_EQ(timer->GetDepartureDate(), c.kept);
        EXPECT_EQ(NextId(), "cyclic");
        cme::SetVehicleTime(monday6am + kDay);
        EXPECT_EQ(timer->GetDepartureDate(), std::string(c.kept) == "2024-05-06" ? "2024-05-13" : c.kept)
            << "later samples keep it until it has passed";
        ltpv.reset();
    }
}

// Before the vehicle's first time there is no now: a change that looks for
// the next timer leaves the stored dates as they are.
TEST_F(LtpvTest, WithoutTimeChangesLeaveTheStoredDates) {
    StoreCyclicTimer(environment, {"monday"}, "2024-05-13");
    ltpv = std::make_unique<LTPV>(Unlocked(), &environment);
    ltpv->Init();
    const auto timer = Model().Get<ChargingTimerElement>("cyclic");
    ASSERT_TRUE(timer);
    timer->SetIsClimatingOptionActivated(true);
    EXPECT_EQ(timer->GetDepartureDate(), "2024-05-13");
    cme::SetVehicleTime(kWednesday10am + 4 * kDay + 20 * kHour);  // 2024-05-06 06:00
    EXPECT_EQ(timer->GetDepartureDate(), "2024-05-13");
    EXPECT_EQ(RoutedNext(), "2024-5-13 7:0");
}

// Before the vehicle's first time, a write finds the next timer as a start
// would: a timer of the profile just made active, or one that just joined
// the active profile, is followed, and activating it makes it the next one
// (dated from 1970-01-01, the now of a process without time).
TEST_F(LtpvTest, BeforeTheFirstVehicleTimeAWriteFindsTheNextTimer) {
    const bool had_time = cme::HasVehicleTime();
    const std::int64_t time_before = cme::VehicleClock().GetUnix();
    for (const bool joins : {false, true}) {
        SCOPED_TRACE(joins ? "a timer that joins the active profile" : "a timer of the profile made active");
        cme::ForgetVehicleTime();
        ltpv = std::make_unique<LTPV>(Unlocked(), &environment);
        ltpv->Init();
        std::shared_ptr<ChargingTimerElement> timer;
        if (joins) {
            ChargingProfileElement bare("p");
            bare.SetProfileType(ChargingProfileElement::ProfileType::locationBased);
            ASSERT_TRUE(std::get<0>(Model().Add(bare)));
            Activate("p");
            ASSERT_TRUE(std::get<0>(Model().Add(ChargingTimerElement("joined"))));
            timer = Model().Get<ChargingTimerElement>("joined");
        } else {
            ASSERT_TRUE(std::get<0>(Model().Add(*Model().Create<ChargingProfileElement>("p"))));
            Activate("p");
            timer = Model().Get<ChargingProfileElement>("p")->GetChargingTimers().at(0);
        }
        ASSERT_EQ(NextId(), "none");
        // As a client's {"isTimerActivated":true,"departureTime":"06:45:00"} does.
        ChargingTimerElement request(*timer);
        request.SetIsTimerActivated(true);
        request.SetDepartureTime("06:45:00");
        if (joins) {
            request.SetDepartureDate("1970-01-02");
        }
        timer->Update(request);
        EXPECT_EQ(NextId(), timer->GetID());
        // The template's first timer is cyclic, Monday to Friday.
        EXPECT_EQ(RoutedNext(), joins ? "1970-1-2 6:45" : "1970-1-1 6:45");
        ltpv.reset();
    }
    if (had_time) {
        cme::SetVehicleTime(time_before);
    }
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

// Samples the calendar cannot hold leave the dates alone; readable ones far
// off move the cyclic timer there and back again; the one-off timer goes off
// once a sample is past it.
TEST_F(LtpvTest, TimesTheVehicleCannotMeanAreHandledWithoutHarm) {
    Start();
    AddProfile("p", {AddTimer("cyclic", true, true, {"monday"}, "", "07:00:00"),
                     AddTimer("t", true, false, {}, "2024-05-02", "07:00:00")});
    Activate("p");
    const auto cyclic = Model().Get<ChargingTimerElement>("cyclic");
    const auto one_off = Model().Get<ChargingTimerElement>("t");
    struct Sample {
        std::int64_t now;
        const char* cyclic_date;
        const char* next;
    };
    const Sample samples[] = {
        {INT64_MAX, "2024-05-06", "none"},  // no calendar date: nothing moves, nothing is ahead
        {INT64_MIN, "2024-05-06", "cyclic"},
        {std::int64_t{-5000000000000}, "2024-05-06", "cyclic"},  // a date of that year is no date text
        {32503680000, "3000-01-06", "cyclic"},                   // 3000-01-01
        {std::int64_t{0}, "1970-01-05", "cyclic"},
        {kWednesday10am, "2024-05-06", "cyclic"},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.now);
        cme::SetVehicleTime(sample.now);
        EXPECT_EQ(cyclic->GetDepartureDate(), sample.cyclic_date);
        EXPECT_EQ(NextId(), sample.next);
    }
    EXPECT_FALSE(one_off->IsTimerActivated());
    EXPECT_EQ(RoutedNext(), "2024-5-6 7:0");

    // A finish the calendar reads as 2024-08-11 03:00 is still ahead: the
    // date moves on, but the next timer is neither changed nor routed.
    SetEstimatedFinish(true, 99, 99);
    cme::SetVehicleTime(kWednesday10am + 5 * kDay);
    EXPECT_EQ(cyclic->GetDepartureDate(), "2024-05-13");
    EXPECT_EQ(NextId(), "cyclic");
    EXPECT_EQ(RoutedNext(), "2024-5-6 7:0");
}

}  // namespace
}  // namespace testing_support
}  // namespace ltpv
}  // namespace basic_functions
