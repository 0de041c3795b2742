/*
 * Tests the sync model's three singleton elements (active charging profile, next charging timer,
 * estimated times and infos) and the free-standing preferred charging time. It covers defaults,
 * setters, batched notification, copying of preferred times and Reset. Each test reaches the
 * elements through Instance() and watches one element at a time with a Notifications counter.
 * SetUp and TearDown both call Reset, so every test starts from fresh elements with new IDs and
 * leaves none of its changes or observers behind.
 */
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"

#include "support/notification_count.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_sync_model {
namespace {

using SwitchValue = ActiveChargingProfileElement::SwitchValue;
using TargetReachable = EstimatedTimesAndInfosElement::TargetReachable;
using SyncModel = ChargingManagementExtendedSyncModel;

using test_support::Notifications;

class SyncModelTest : public ::testing::Test {
protected:
    void SetUp() override { SyncModel::Reset(); }
    void TearDown() override { SyncModel::Reset(); }

    // Each accessor dereferences whatever element Instance() holds at the time of the call, so it
    // must be called again after a Reset to reach the new element.
    ActiveChargingProfileElement& Profile() { return *SyncModel::Instance()->GetActiveChargingProfile(); }
    NextChargingTimerElement& Timer() { return *SyncModel::Instance()->GetNextChargingTimer(); }
    EstimatedTimesAndInfosElement& Estimates() { return *SyncModel::Instance()->GetEstimatedTimesAndInfos(); }
};

TEST_F(SyncModelTest, FreshElementsHoldDefaults) {
    const ActiveChargingProfileElement& profile = Profile();
    EXPECT_FALSE(profile.IsAvailable());
    EXPECT_FALSE(profile.IsOwnCurrentUsed() || profile.IsSmartChargingUsed());
    EXPECT_EQ(profile.GetTargetSoc(), 0u);
    EXPECT_EQ(profile.GetTargetRange(), 0u);
    EXPECT_EQ(profile.GetMinSoc(), 0u);
    EXPECT_EQ(profile.GetMaxChargeCurrent(), SwitchValue::reduced);
    EXPECT_EQ(profile.GetAutounlockAc(), SwitchValue::reduced);
    EXPECT_EQ(profile.GetAutounlockDc(), SwitchValue::reduced);
    EXPECT_TRUE(profile.GetPreferredChargingTimes().empty());

    const NextChargingTimerElement& timer = Timer();
    EXPECT_FALSE(timer.IsAvailable() || timer.IsActivated() || timer.IsClimatingNeeded() || timer.IsChargingNeeded());
    // One sum checks all five timer date fields at zero together. The estimates sum below looks
    // only at the start year and finish minute.
    EXPECT_EQ(timer.GetNextChargingTimerYear() + timer.GetNextChargingTimerMonth() + timer.GetNextChargingTimerDay() +
                  timer.GetNextChargingTimerHour() + timer.GetNextChargingTimerMinute(),
              0u);

    const EstimatedTimesAndInfosElement& estimates = Estimates();
    EXPECT_FALSE(estimates.IsEstimatedStartTimeRelevant() || estimates.IsEstimatedFinishTimeRelevant() ||
                 estimates.IsExternalServiceAvailable());
    EXPECT_EQ(estimates.GetEstimatedStartTimeYear() + estimates.GetEstimatedFinishTimeMinute(), 0u);
    EXPECT_EQ(estimates.GetTargetReachable(), TargetReachable::calculating);

    const PreferredChargingTimeElement time;
    EXPECT_FALSE(time.IsActivated());
    EXPECT_EQ(time.GetStartHour() + time.GetStartMinute() + time.GetEndHour() + time.GetEndMinute(), 0u);

    // Spec names are the class names, and the singleton elements each get their own ID.
    EXPECT_EQ(profile.GetSpecName(), "ActiveChargingProfileElement");
    EXPECT_EQ(timer.GetSpecName(), "NextChargingTimerElement");
    EXPECT_EQ(estimates.GetSpecName(), "EstimatedTimesAndInfosElement");
    EXPECT_EQ(time.GetSpecName(), "PreferredChargingTimeElement");
    EXPECT_NE(profile.GetID(), timer.GetID());
    EXPECT_NE(timer.GetID(), estimates.GetID());
}

// Every setter stores its value and notifies the element once, also when
// the value is stored a second time.
TEST_F(SyncModelTest, EverySetterStoresAndNotifiesEachTime) {
    // Each case names the element to observe, a call that sets a non-default value, and a check
    // that reads it back. The element pointer lets one loop attach the counter to the right one of
    // the three.
    struct Case {
        const char* name;
        model::Element* element;
        std::function<void()> set;
        std::function<bool()> stored;
    };
    ActiveChargingProfileElement& p = Profile();
    NextChargingTimerElement& t = Timer();
    EstimatedTimesAndInfosElement& e = Estimates();
    const std::vector<Case> cases = {
        {"isOwnCurrentUsed", &p, [&] { p.SetIsOwnCurrentUsed(true); }, [&] { return p.IsOwnCurrentUsed(); }},
        {"isSmartChargingUsed", &p, [&] { p.SetIsSmartChargingUsed(true); }, [&] { return p.IsSmartChargingUsed(); }},
        {"targetSoc", &p, [&] { p.SetTargetSoc(80); }, [&] { return p.GetTargetSoc() == 80; }},
        {"targetRange", &p, [&] { p.SetTargetRange(300); }, [&] { return p.GetTargetRange() == 300; }},
        {"minSoc", &p, [&] { p.SetMinSoc(20); }, [&] { return p.GetMinSoc() == 20; }},
        {"maxChargeCurrent", &p, [&] { p.SetMaxChargeCurrent(SwitchValue::max); },
         [&] { return p.GetMaxChargeCurrent() == SwitchValue::max; }},
        {"autounlockAc", &p, [&] { p.SetAutounlockAc(SwitchValue::onOnce); },
         [&] { return p.GetAutounlockAc() == SwitchValue::onOnce; }},
        {"autounlockDc", &p, [&] { p.SetAutounlockDc(SwitchValue::off); },
         [&] { return p.GetAutounlockDc() == SwitchValue::off; }},
        {"profile isAvailable", &p, [&] { p.SetIsAvailable(true); }, [&] { return p.IsAvailable(); }},
        {"isActivated", &t, [&] { t.SetIsActivated(true); }, [&] { return t.IsActivated(); }},
        {"isClimatingNeeded", &t, [&] { t.SetIsClimatingNeeded(true); }, [&] { return t.IsClimatingNeeded(); }},
        {"isChargingNeeded", &t, [&] { t.SetIsChargingNeeded(true); }, [&] { return t.IsChargingNeeded(); }},
        {"year", &t, [&] { t.SetNextChargingTimerYear(2025); }, [&] { return t.GetNextChargingTimerYear() == 2025; }},
        {"month", &t, [&] { t.SetNextChargingTimerMonth(12); }, [&] { return t.GetNextChargingTimerMonth() == 12; }},
        {"day", &t, [&] { t.SetNextChargingTimerDay(31); }, [&] { return t.GetNextChargingTimerDay() == 31; }},
        {"hour", &t, [&] { t.SetNextChargingTimerHour(23); }, [&] { return t.GetNextChargingTimerHour() == 23; }},
        {"minute", &t, [&] { t.SetNextChargingTimerMinute(59); }, [&] { return t.GetNextChargingTimerMinute() == 59; }},
        {"timer isAvailable", &t, [&] { t.SetIsAvailable(true); }, [&] { return t.IsAvailable(); }},
        {"startRelevant", &e, [&] { e.SetIsEstimatedStartTimeRelevant(true); },
         [&] { return e.IsEstimatedStartTimeRelevant(); }},
        {"startYear", &e, [&] { e.SetEstimatedStartTimeYear(2025); },
         [&] { return e.GetEstimatedStartTimeYear() == 2025; }},
        {"startMonth", &e, [&] { e.SetEstimatedStartTimeMonth(1); },
         [&] { return e.GetEstimatedStartTimeMonth() == 1; }},
        {"startDay", &e, [&] { e.SetEstimatedStartTimeDay(2); }, [&] { return e.GetEstimatedStartTimeDay() == 2; }},
        {"startHour", &e, [&] { e.SetEstimatedStartTimeHour(6); }, [&] { return e.GetEstimatedStartTimeHour() == 6; }},
        {"startMinute", &e, [&] { e.SetEstimatedStartTimeMinute(30); },
         [&] { return e.GetEstimatedStartTimeMinute() == 30; }},
        {"finishRelevant", &e, [&] { e.SetIsEstimatedFinishTimeRelevant(true); },
         [&] { return e.IsEstimatedFinishTimeRelevant(); }},
        {"finishYear", &e, [&] { e.SetEstimatedFinishTimeYear(2026); },
         [&] { return e.GetEstimatedFinishTimeYear() == 2026; }},
        {"finishMonth", &e, [&] { e.SetEstimatedFinishTimeMonth(3); },
         [&] { return e.GetEstimatedFinishTimeMonth() == 3; }},
        {"finishDay", &e, [&] { e.SetEstimatedFinishTimeDay(4); }, [&] { return e.GetEstimatedFinishTimeDay() == 4; }},
        {"finishHour", &e, [&] { e.SetEstimatedFinishTimeHour(7); },
         [&] { return e.GetEstimatedFinishTimeHour() == 7; }},
        {"finishMinute", &e, [&] { e.SetEstimatedFinishTimeMinute(45); },
         [&] { return e.GetEstimatedFinishTimeMinute() == 45; }},
        {"externalService", &e, [&] { e.SetIsExternalServiceAvailable(true); },
         [&] { return e.IsExternalServiceAvailable(); }},
        {"targetReachable", &e, [&] { e.SetTargetReachable(TargetReachable::notReachable); },
         [&] { return e.GetTargetReachable() == TargetReachable::notReachable; }},
    };
    // A fresh counter per case starts at zero. The second identical call must notify again, so
    // setters notify without comparing against the stored value.
    for (const Case& c : cases) {
        Notifications notifications(*c.element);
        c.set();
        EXPECT_TRUE(c.stored()) << c.name;
        EXPECT_EQ(notifications.count, 1) << c.name;
        c.set();
        EXPECT_EQ(notifications.count, 2) << c.name;
    }

    PreferredChargingTimeElement time;
    Notifications notifications(time);
    // The && chain stops at the first setter that returns false. A refusal would show both as a
    // false result and as fewer than the five notifications expected.
    EXPECT_TRUE(time.SetIsActivated(true) && time.SetStartHour(22) && time.SetStartMinute(15) && time.SetEndHour(6) &&
                time.SetEndMinute(5));
    EXPECT_TRUE(time.IsActivated());
    EXPECT_EQ(time.GetStartHour(), 22u);
    EXPECT_EQ(time.GetStartMinute(), 15u);
    EXPECT_EQ(time.GetEndHour(), 6u);
    EXPECT_EQ(time.GetEndMinute(), 5u);
    EXPECT_EQ(notifications.count, 5);
}

TEST_F(SyncModelTest, BatchNotifiesOnceAtFinish) {
    NextChargingTimerElement& timer = Timer();
    Notifications notifications(timer);
    // Between BeginUpdate and FinishUpdate the three changes are held back, then reported by a
    // single notification.
    timer.BeginUpdate();
    timer.SetIsActivated(true);
    timer.SetNextChargingTimerYear(2025);
    timer.SetIsAvailable(true);
    EXPECT_EQ(notifications.count, 0);
    timer.FinishUpdate();
    EXPECT_EQ(notifications.count, 1);
}

TEST_F(SyncModelTest, UnavailableProfileKeepsItsValues) {
    ActiveChargingProfileElement& profile = Profile();
    profile.SetTargetSoc(80);
    profile.SetIsAvailable(true);
    Notifications notifications(profile);
    // Marking the profile unavailable keeps its target SOC of 80 and notifies once, for the
    // availability change only.
    profile.SetIsAvailable(false);
    EXPECT_FALSE(profile.IsAvailable());
    EXPECT_EQ(profile.GetTargetSoc(), 80u);
    EXPECT_EQ(notifications.count, 1);
}

TEST_F(SyncModelTest, PreferredTimesAreCopiedInAndOut) {
    ActiveChargingProfileElement& profile = Profile();
    // Two default-built times whose IDs the copies must keep; only the first is changed, to hour
    // 22.
    std::vector<PreferredChargingTimeElement> times(2);
    times[0].SetStartHour(22);
    Notifications notifications(profile);
    EXPECT_TRUE(profile.SetPreferredChargingTimes(times));
    EXPECT_EQ(notifications.count, 1);

    times[0].SetStartHour(5);  // the caller's vector is not the element's
    // Both setting and reading copy the times while keeping each one's ID, so edits on either side
    // never reach the element.
    std::vector<PreferredChargingTimeElement> read = profile.GetPreferredChargingTimes();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].GetStartHour(), 22u);
    EXPECT_EQ(read[0].GetID(), times[0].GetID());
    EXPECT_EQ(read[1].GetID(), times[1].GetID());

    read[0].SetStartHour(1);  // nor is the vector read out
    EXPECT_EQ(profile.GetPreferredChargingTimes()[0].GetStartHour(), 22u);

    // An empty vector is accepted and leaves no preferred times.
    EXPECT_TRUE(profile.SetPreferredChargingTimes({}));
    EXPECT_TRUE(profile.GetPreferredChargingTimes().empty());
}

TEST_F(SyncModelTest, ResetMakesFreshElementsAndEndsRegistrations) {
    ActiveChargingProfileElement& old_profile = Profile();
    const std::string old_id = old_profile.GetID();
    old_profile.SetTargetSoc(80);
    int calls = 0;
    // The observer is registered on the element Reset is about to replace. Its handle is kept so
    // that it can be released after that element is gone.
    auto registration = old_profile.RegisterObserver([&calls](const std::string&) { ++calls; });

    // Reset replaces every element: the new profile has a new ID and default values, and a change
    // to it must not reach the old profile's observer.
    SyncModel::Reset();
    ActiveChargingProfileElement& profile = Profile();
    EXPECT_NE(profile.GetID(), old_id);
    EXPECT_EQ(profile.GetTargetSoc(), 0u);
    profile.SetTargetSoc(90);
    EXPECT_EQ(calls, 0);
    registration.reset();  // its element has gone: harmless
    // Instance() keeps returning the same pointer between Resets.
    EXPECT_EQ(SyncModel::Instance(), SyncModel::Instance());
}

}  // namespace
}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions
