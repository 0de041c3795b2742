/*
 * Tests how LTPV seeds the charging model from a Parameter set, and how it stores, imports and
 * resets that model. CreateAndAddDefaultProfileFromParameters and
 * CreateAndAddDefaultTimerFromParameters turn parameter fields into profiles and timers.
 * Start(parameter) runs the init, which imports a model stored through the environment or else
 * seeds defaults, adding a basic profile when p_blGrundprofil asks for it. Tests set fields of the
 * test environment before Start, such as stored text, save outcome, pending save and refused
 * reset. Afterwards they read what it recorded: kept-aside texts and reset requests. The
 * ResetToFactoryData flag, ChangedSinceSave and SavedLater are followed through edits, saves and
 * resets.
 */
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "ltpv_fixture.h"
#include "support/log_capture.h"

namespace basic_functions {
namespace ltpv {
namespace testing_support {
namespace {

using ProfileType = ChargingProfileElement::ProfileType;

// Visits each element of type T in the model and counts the visits; an empty model gives 0.
template <typename T>
std::size_t CountOf() {
    std::size_t count = 0;
    Model().EachElement<T>([&count](const T&) { ++count; });
    return count;
}

// Keeps the profile's timer order, so comparisons check the order as well as the values.
std::vector<std::string> DepartureTimes(const ChargingProfileElement& profile) {
    std::vector<std::string> times;
    for (const auto& timer : profile.GetChargingTimers()) {
        times.push_back(timer->GetDepartureTime());
    }
    return times;
}

TEST_F(LtpvTest, DefaultProfileHoldsTheParameterSetsValues) {
    LTPV& seeding = Start(Parameter{});
    const auto profile = seeding.CreateAndAddDefaultProfileFromParameters(Parameter{}, false);
    EXPECT_EQ(profile->GetProfileType(), ProfileType::locationBased);
    EXPECT_EQ(profile->GetGpsRadius(), 100);
    EXPECT_TRUE(profile->IsProfileToBeActivated());
    EXPECT_FALSE(profile->IsSmartChargingUsed());
    EXPECT_EQ(profile->GetMaxChargeCurrent(), SwitchValue::max);
    EXPECT_EQ(profile->GetAutounlockAc(), SwitchValue::off);
    EXPECT_EQ(profile->GetAutounlockDc(), SwitchValue::onPermanent);
    const auto target = profile->GetTargetSocElement();
    // Each SoC element is compared as current, min, max and resolution. Target SoC is 100 within
    // 50..100 in steps of 10, and minimum SoC is 0 within 0..50 in steps of 10.
    EXPECT_EQ(std::vector<long>(
                  {target->GetCurrentValue(), target->GetMinValue(), target->GetMaxValue(), target->GetResolution()}),
              std::vector<long>({100, 50, 100, 10}));
    const auto min = profile->GetMinSocElement();
    EXPECT_EQ(std::vector<long>({min->GetCurrentValue(), min->GetMinValue(), min->GetMaxValue(), min->GetResolution()}),
              std::vector<long>({0, 0, 50, 10}));

    const auto timers = profile->GetChargingTimers();
    ASSERT_EQ(timers.size(), 3u);
    // The third timer reuses 07:00 and, as checked below, covers all seven weekdays; the first two
    // split workdays and weekend.
    EXPECT_EQ(DepartureTimes(*profile), std::vector<std::string>({"07:00:00Z", "09:00:00Z", "07:00:00Z"}));
    EXPECT_EQ(timers[0]->GetCyclicWeekdays(),
              std::vector<std::string>({"monday", "tuesday", "wednesday", "thursday", "friday"}));
    EXPECT_EQ(timers[1]->GetCyclicWeekdays(), std::vector<std::string>({"saturday", "sunday"}));
    EXPECT_EQ(timers[2]->GetCyclicWeekdays().size(), 7u);
    for (const auto& timer : timers) {
        EXPECT_TRUE(timer->IsCyclic());
        EXPECT_FALSE(timer->IsTimerActivated());
        EXPECT_TRUE(timer->IsChargingOptionActivated());
        EXPECT_FALSE(timer->IsClimatingOptionActivated());
        EXPECT_FALSE(timer->IsPropertySet(ChargingTimerElement::Property::departureDate));
    }

    const auto times = profile->GetPreferredChargingTimes();
    ASSERT_EQ(times.size(), 4u);
    for (const auto& time : times) {
        EXPECT_EQ(time->GetStartTime(), "22:00:00Z");
        EXPECT_EQ(time->GetEndTime(), "06:00:00Z");
        EXPECT_FALSE(time->IsActivated());
    }
}

TEST_F(LtpvTest, WithoutStoredModelTheDefaultProfileIsOnlyTheTemplate) {
    Start(Parameter{});
    // With the default parameters and no stored model, nothing is added. Create still takes the
    // template's values, radius 100 and three timers, and the flag stays origin.
    EXPECT_EQ(CountOf<ChargingProfileElement>(), 0u);
    EXPECT_EQ(CountOf<ChargingTimerElement>(), 0u);
    EXPECT_EQ(CountOf<PreferredChargingTimeElement>(), 0u);
    // New profiles are made from the template.
    const auto made = Model().Create<ChargingProfileElement>("new");
    EXPECT_EQ(made->GetGpsRadius(), 100);
    EXPECT_EQ(made->GetChargingTimers().size(), 3u);
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::origin);
}

TEST_F(LtpvTest, BasicProfileIsAddedWhenTheParameterSetAsksForIt) {
    Parameter parameter;
    parameter.p_blGrundprofil = true;
    Start(parameter);
    // The basic profile is location-independent, unlike the location-based template, and brings
    // its own 3 timers and 4 preferred times.
    ASSERT_EQ(CountOf<ChargingProfileElement>(), 1u);
    EXPECT_EQ(CountOf<ChargingTimerElement>(), 3u);
    EXPECT_EQ(CountOf<PreferredChargingTimeElement>(), 4u);
    Model().EachElement<ChargingProfileElement>([](const ChargingProfileElement& profile) {
        EXPECT_EQ(profile.GetProfileType(), ProfileType::locationIndependent);
        EXPECT_EQ(profile.GetChargingTimers().size(), 3u);
        EXPECT_EQ(profile.GetPreferredChargingTimes().size(), 4u);
    });
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::origin);
}

TEST_F(LtpvTest, NumberOfTimersAndPreferredTimes) {
    LTPV& seeding = Start(Parameter{});
    Parameter parameter;
    parameter.p_u8NumberOfTimers = 5;
    parameter.p_u8Timer1DepartureHour = 5;
    parameter.p_u8Timer2DepartureHour = 6;
    parameter.p_u8Timer3DepartureHour = 7;
    // With five timers but only three departure hours, timers 4 and 5 take timer 1's hour, 05:00.
    EXPECT_EQ(DepartureTimes(*seeding.CreateAndAddDefaultProfileFromParameters(parameter, false)),
              std::vector<std::string>({"05:00:00Z", "06:00:00Z", "07:00:00Z", "05:00:00Z", "05:00:00Z"}));

    parameter.p_u8NumberOfTimers = 0;
    EXPECT_TRUE(seeding.CreateAndAddDefaultProfileFromParameters(parameter, false)->GetChargingTimers().empty());

    // Preferred times come out empty when either the maximum or the number of preferred times is
    // 0.
    parameter.p_u8MaxPreferredChargingTimes = 0;
    EXPECT_TRUE(
        seeding.CreateAndAddDefaultProfileFromParameters(parameter, false)->GetPreferredChargingTimes().empty());
    parameter.p_u8MaxPreferredChargingTimes = 4;
    parameter.p_u8NumberOfPreferredChargingTimes = 0;
    EXPECT_TRUE(
        seeding.CreateAndAddDefaultProfileFromParameters(parameter, false)->GetPreferredChargingTimes().empty());
}

TEST_F(LtpvTest, WeekdayMaskIgnoresBitSeven) {
    LTPV& seeding = Start(Parameter{});
    // Mask 0x81 sets bits 0 and 7. Only bit 0 yields a day, monday, and bit 7 is dropped.
    const auto timer = seeding.CreateAndAddDefaultTimerFromParameters(true, 6, 30, false, 0x81, true, false, false);
    EXPECT_EQ(timer->GetCyclicWeekdays(), std::vector<std::string>({"monday"}));
    EXPECT_EQ(timer->GetDepartureTime(), "06:30:00Z");
    EXPECT_TRUE(timer->IsTimerActivated());
    EXPECT_FALSE(timer->IsCyclic());
    EXPECT_TRUE(timer->IsClimatingOptionActivated());
    EXPECT_FALSE(timer->IsChargingOptionActivated());
    // The timer is created but not found in the model under its id.
    EXPECT_FALSE(Model().Get<ChargingTimerElement>(timer->GetID()));
}

// A profile type byte that names no type gives a location-based profile.
TEST_F(LtpvTest, ProfileTypeByteAboveTwoGivesLocationBased) {
    LTPV& seeding = Start(Parameter{});
    struct Case {
        std::uint8_t byte;
        bool basic;
        ProfileType expected;
    };
    // Bytes 0 and 2 name their types, while 3 and 255 fall back to location-based. With the basic
    // profile flag set, 255 still gives location-independent.
    const std::vector<Case> cases = {
        {0, false, ProfileType::locationIndependent},  {2, false, ProfileType::navigationBased},
        {3, false, ProfileType::locationBased},        {255, false, ProfileType::locationBased},
        {255, true, ProfileType::locationIndependent},
    };
    for (const Case& c : cases) {
        Parameter parameter;
        parameter.p_u8ProfileType = c.byte;
        parameter.p_blGrundprofil = c.basic;
        // The byte is streamed as an int, so a failure prints a number rather than a raw
        // character.
        EXPECT_EQ(seeding.CreateAndAddDefaultProfileFromParameters(parameter, false)->GetProfileType(), c.expected)
            << int{c.byte};
    }
}

TEST_F(LtpvTest, InitLogsTheSeedingSteps) {
    test_support::InitTestLogger();
    test_support::LogCapture log;
    Start(Parameter{});
    // When nothing is stored, the lookup logs status 0 and no import line appears; with the
    // default flag, should_add is 0.
    EXPECT_TRUE(log.Contains("#### m_environment->GetPersistencyManager().GetChargingManagementExtended() status:0"));
    EXPECT_FALSE(log.Contains("#### m_cme_model->ImportResources status:"));
    EXPECT_TRUE(log.Contains("#### params.p_blGrundprofil:0"));
    EXPECT_TRUE(log.Contains("#### should_add:0"));
}

TEST_F(LtpvTest, StoredModelIsImportedAndNothingIsAdded) {
    Parameter parameter;
    parameter.p_blGrundprofil = true;
    Start(parameter);
    // The save must remove the stored data first; the test environment records that as
    // saved_with_remove_first.
    ASSERT_TRUE(ltpv->SaveModelData());
    EXPECT_TRUE(environment.saved_with_remove_first);
    ltpv.reset();  // resets the model
    ASSERT_EQ(CountOf<ChargingProfileElement>(), 0u);

    test_support::InitTestLogger();
    test_support::LogCapture log;
    // The second Start finds the saved model, imports it (status 1), and adds no basic profile
    // even though p_blGrundprofil is still true.
    Start(parameter);
    EXPECT_EQ(CountOf<ChargingProfileElement>(), 1u);  // imported, no second one added
    EXPECT_EQ(CountOf<ChargingTimerElement>(), 3u);
    EXPECT_TRUE(log.Contains("#### m_cme_model->ImportResources status:1"));
    EXPECT_TRUE(log.Contains("#### should_add:0"));
    // The stored model holds the user's changes; writing origin resets it.
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::notOrigin);
    EXPECT_EQ(environment.resets, 0);
    // Writing the text "origin" onto an imported, not-origin model asks the environment for
    // exactly one reset.
    Model().GetResetToFactoryData()->SetResetToFactoryData("origin");
    EXPECT_EQ(environment.resets, 1);
}

// The refused text is kept aside before the defaults are seeded, so that no
// save can replace it.
TEST_F(LtpvTest, StoredModelThatDoesNotImportIsKeptAsideAndSeedsDefaults) {
    // A stored text is found but cannot be imported. The defaults are seeded, including the basic
    // profile, and the text is kept aside once with a reason naming the unreadable model.
    environment.stored = "no record";
    environment.found = true;
    Parameter parameter;
    parameter.p_blGrundprofil = true;
    Start(parameter);
    EXPECT_EQ(CountOf<ChargingProfileElement>(), 1u);
    EXPECT_EQ(environment.kept_aside, std::vector<std::string>{"no record"});
    EXPECT_NE(environment.kept_aside_reason.find("no readable charging model"), std::string::npos);

    ltpv.reset();
    environment.stored.clear();
    Start(parameter);
    // After the stored text is cleared, a new Start keeps nothing more aside, so the list stays at
    // one entry.
    EXPECT_EQ(environment.kept_aside.size(), 1u) << "nothing found, nothing kept aside";
}

TEST_F(LtpvTest, SaveModelDataReportsFailures) {
    Start();
    environment.saving_works = false;
    // A failed write on the storage is reported as false; a null environment also gives false.
    EXPECT_FALSE(ltpv->SaveModelData());

    LTPV without_environment(Unlocked(), nullptr);
    without_environment.Init();  // imports nothing
    EXPECT_FALSE(without_environment.SaveModelData());
}

TEST_F(LtpvTest, AnyOtherChangeMakesTheModelNotOrigin) {
    Start();
    ASSERT_EQ(ResetFlag(), ResetToFactoryData::origin);
    AddProfile("p");
    // An Add notification alone turns the flag to notOrigin, and that change asks the environment
    // for no reset.
    Model().NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Add, "p");
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::notOrigin);
    EXPECT_EQ(environment.resets, 0);

    // The next timer and the setting count too.
    ltpv.reset();
    Start();
    // A change to the next-timer element and a change to the active-profile setting each turn the
    // flag to notOrigin.
    NextElement()->SetTargetReachable(cme::NextChargingTimerElement::TargetReachable::reachable);
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::notOrigin);
    ltpv.reset();
    Start();
    Model().GetSettings()->SetActiveProfile(nullptr);
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::notOrigin);
}

// What the stop's warning reads: a change stays unsaved until a save stores it.
TEST_F(LtpvTest, AChangeStaysUnsavedUntilASaveStoresIt) {
    Start();
    EXPECT_FALSE(ltpv->ChangedSinceSave()) << "seeding is no change";
    AddProfile("p");
    Model().NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Add, "p");
    EXPECT_TRUE(ltpv->ChangedSinceSave());
    environment.saving_works = false;
    ASSERT_FALSE(ltpv->SaveModelData());
    EXPECT_TRUE(ltpv->ChangedSinceSave());
    environment.saving_works = true;
    ASSERT_TRUE(ltpv->SaveModelData());
    EXPECT_FALSE(ltpv->ChangedSinceSave());
}

// A save that failed on the storage stays pending there, and a later sync may
// write it: the model then counts as saved, unless it changed meanwhile.
TEST_F(LtpvTest, AFailedSaveCountsOnceTheStorageWritesIt) {
    // Each round builds a fresh LTPV and restores saving_works at its end, so the second round
    // starts clean.
    for (const bool changed_meanwhile : {false, true}) {
        SCOPED_TRACE(changed_meanwhile ? "changed meanwhile" : "unchanged");
        Start();
        AddProfile("p");
        Model().NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Add, "p");
        environment.saving_works = false;
        ASSERT_FALSE(ltpv->SaveModelData());
        if (changed_meanwhile) {
            Model().NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Update, "p");
        }
        EXPECT_TRUE(ltpv->ChangedSinceSave());
        EXPECT_FALSE(ltpv->SavedLater());
        // Clearing save_pending acts as the storage writing the failed save later. The model then
        // counts as saved only if nothing changed after the failed attempt.
        environment.save_pending = false;
        EXPECT_EQ(ltpv->ChangedSinceSave(), changed_meanwhile);
        EXPECT_EQ(ltpv->SavedLater(), !changed_meanwhile);
        ltpv.reset();
        environment.saving_works = true;
    }
}

// A reset the environment refuses (the stored model stays) leaves the
// element as it was and notes the refusal for the writer, once; the element's
// own notification of its way back asks for nothing.
TEST_F(LtpvTest, RefusedResetLeavesTheFlagAsItWasAndIsNoted) {
    for (const auto before : {ResetToFactoryData::notOrigin, ResetToFactoryData::origin}) {
        SCOPED_TRACE(before == ResetToFactoryData::origin ? "from origin" : "from notOrigin");
        Start();
        environment.resets = 0;
        environment.reset_refused = true;
        const auto reset = Model().GetResetToFactoryData();
        reset->SetResetToFactoryData(before);
        // Writing origin asks for a reset even when the flag already reads origin. In the origin
        // round that first request is refused and noted here; writing notOrigin asks for nothing.
        EXPECT_EQ(Model().TakeResetRefused(), before == ResetToFactoryData::origin);
        reset->SetResetToFactoryData("origin");
        // The refused request raises the reset count by one, yet the flag returns to its earlier
        // value and the refusal can be taken exactly once.
        EXPECT_EQ(environment.resets, before == ResetToFactoryData::origin ? 2 : 1);
        EXPECT_EQ(ResetFlag(), before);
        EXPECT_TRUE(Model().TakeResetRefused());
        EXPECT_FALSE(Model().TakeResetRefused());

        environment.reset_refused = false;
        // Once resets are accepted, writing origin sticks and notes no refusal.
        reset->SetResetToFactoryData("origin");
        EXPECT_EQ(ResetFlag(), ResetToFactoryData::origin);
        EXPECT_FALSE(Model().TakeResetRefused());
        ltpv.reset();
    }
}

TEST_F(LtpvTest, WritingOriginAsksForOneReset) {
    Start();
    // Seeding sets origin before anyone listens, so the count starts at 0.
    EXPECT_EQ(environment.resets, 0);  // seeding sets origin before anyone listens
    const auto reset = Model().GetResetToFactoryData();
    reset->SetResetToFactoryData(ResetToFactoryData::notOrigin);
    EXPECT_EQ(environment.resets, 0);
    reset->SetResetToFactoryData("origin");
    EXPECT_EQ(environment.resets, 1);

    // Without an environment there is nobody to ask: writing origin must not
    // reach the null pointer (a fault here ends the test).
    ltpv.reset();
    LTPV without_environment(Unlocked(), nullptr);
    without_environment.Init();
    Model().GetResetToFactoryData()->SetResetToFactoryData(ResetToFactoryData::notOrigin);
    Model().GetResetToFactoryData()->SetResetToFactoryData(ResetToFactoryData::origin);
    // With a null environment, writing origin still sets the flag and makes no reset request.
    EXPECT_EQ(ResetFlag(), ResetToFactoryData::origin);
}

TEST_F(LtpvTest, DestructionResetsTheChargingModel) {
    Start();
    AddProfile("p");
    // The profile was added without any notification, yet destroying LTPV still removes it from
    // the shared model.
    ltpv.reset();
    EXPECT_EQ(CountOf<ChargingProfileElement>(), 0u);
}

}  // namespace
}  // namespace testing_support
}  // namespace ltpv
}  // namespace basic_functions
