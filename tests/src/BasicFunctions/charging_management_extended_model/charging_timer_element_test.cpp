/*
 * Tests ChargingTimerElement through the shared ElementPatternTest suite and through direct tests.
 * A timer owns one ValueControlElement for targetSoc, marked set from creation; SetTargetSoc
 * writes through it, and its changes reach the timer's observers by a registration that the
 * init-function constructor, Update, copying and RegisterForControlElements govern. Departure
 * times are stored with the vehicle offset from vehicle_clock, which TearDown resets. In a model,
 * adding a timer enters its targetSoc into valueControls and derives the departure date from the
 * cyclic weekdays, departure time and vehicle time.
 */
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"

#include "model_reports.h"
#include "support/element_pattern.h"
#include "vehicle_clock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::ChargingTimerElement;

template <>
struct ElementPatternTraits<ChargingTimerElement> {
    // Collection name and error resource for the shared suite; kHasDeepCopy is true because
    // DeepCopy exists, as CopiesOwnAndObserveATargetSocOfTheirOwn shows.
    static constexpr const char* kSpecName = "chargingTimers";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ChargingTimers;
    static constexpr bool kHasDeepCopy = true;

    // The nine property names; Marks probes Property values 1 to 9, the same count.
    static std::vector<std::string> PropertyNames() {
        return {"cyclicWeekdays",
                "departureDate",
                "departureTime",
                "isChargingOptionActivated",
                "isClimatingOptionActivated",
                "isCyclic",
                "isTimerActivated",
                "restrictionReason",
                "targetSoc"};
    }
    // Every number of the targetSoc set: an update copies all four of them.
    static std::unique_ptr<ChargingTimerElement> Make(const std::string& id) {
        // Current 80 lies inside min 50 and max 100 at resolution 10, so all four numbers are
        // valid together.
        auto timer = std::make_unique<ChargingTimerElement>(id);
        const auto target_soc = timer->GetTargetSocElement();
        target_soc->SetCurrentValue(80);
        target_soc->SetMinValue(50);
        target_soc->SetMaxValue(100);
        target_soc->SetResolution(10);
        return timer;
    }
    // Marks isCyclic and returns that Property.
    static ChargingTimerElement::Property SetOne(ChargingTimerElement& element) {
        element.SetIsCyclic(true);
        return ChargingTimerElement::Property::isCyclic;
    }
    // Sets every plain property except isClimatingOptionActivated and isCyclic, which
    // ClearPropertyResetsEachPlainProperty sets itself, plus targetSoc 90 through the control.
    static void Fill(ChargingTimerElement& element) {
        element.SetCyclicWeekdays(std::vector<std::string>{"monday", "friday"});
        element.SetDepartureDate("2024-05-03");
        element.SetDepartureTime("07:00:00");
        element.SetIsChargingOptionActivated(true);
        element.SetIsTimerActivated(true);
        element.SetRestrictionReason(ChargingTimerElement::RestrictionReason::initializing);
        element.SetTargetSoc(90);
    }
    static std::vector<RefusedSetter<ChargingTimerElement>> RefusedSetters() {
        using T = ChargingTimerElement;
        using Names = std::vector<std::string>;
        using Days = std::vector<T::CyclicWeekdays>;
        // Weekday names must be full lowercase names without blanks and number at most 255;
        // numeric days must lie in 0 to 6; dates need a two-digit month and day and no time part;
        // times need a leading zero and either no fraction or a three-digit one; targetSoc is
        // limited to 0 to 3000.
        return {
            {"weekday capitalised",
             [](T& e) {
                 // One bad name rejects the whole list, as WeekdayNamesAreStoredAsGiven confirms.
                 return e.SetCyclicWeekdays(Names{"saturday", "Saturday"});
             }},
            {"weekday with a blank", [](T& e) { return e.SetCyclicWeekdays(Names{" monday"}); }},
            {"weekday abbreviated", [](T& e) { return e.SetCyclicWeekdays(Names{"mon"}); }},
            {"256 weekday names", [](T& e) { return e.SetCyclicWeekdays(Names(256, "monday")); }},
            {"weekday value 7",
             [](T& e) {
                 return e.SetCyclicWeekdays(Days{T::CyclicWeekdays{2}, T::CyclicWeekdays{7}});
             }},
            {"weekday value -1", [](T& e) { return e.SetCyclicWeekdays(Days{T::CyclicWeekdays{-1}}); }},
            {"256 weekday values", [](T& e) { return e.SetCyclicWeekdays(Days(256, T::CyclicWeekdays::monday)); }},
            {"date with one-digit month and day", [](T& e) { return e.SetDepartureDate("2024-2-3"); }},
            {"date with a time", [](T& e) { return e.SetDepartureDate("2024-02-03T07:00:00"); }},
            {"date empty", [](T& e) { return e.SetDepartureDate(""); }},
            {"time without leading zero", [](T& e) { return e.SetDepartureTime("6:45:00"); }},
            {"time with two-digit milliseconds", [](T& e) { return e.SetDepartureTime("06:45:00.12"); }},
            {"reason of another table", [](T& e) { return e.SetRestrictionReason("calculating"); }},
            {"reason capitalised", [](T& e) { return e.SetRestrictionReason("Defect"); }},
            {"target state of charge 3001", [](T& e) { return e.SetTargetSoc(3001); }},
            {"target state of charge -1", [](T& e) { return e.SetTargetSoc(-1); }},
        };
    }
};

// Runs the shared typed suite for ChargingTimerElement using the traits above.
INSTANTIATE_TYPED_TEST_SUITE_P(ChargingTimer, ElementPatternTest, ::testing::Types<ChargingTimerElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using TimerProperty = ChargingTimerElement::Property;
using Names = std::vector<std::string>;
using Days = std::vector<ChargingTimerElement::CyclicWeekdays>;
using test_support::NotificationCounter;

// Set marks for Property values 1 to 9 in order; value 9 is targetSoc, the only mark a fresh timer
// has set.
std::vector<bool> Marks(const ChargingTimerElement& timer) {
    std::vector<bool> marks;
    for (std::uint64_t p = 1; p <= 9; ++p) {
        marks.push_back(timer.IsPropertySet(static_cast<TimerProperty>(p)));
    }
    return marks;
}

class ChargingTimerElementTest : public ::testing::Test {
protected:
    // Resets the vehicle offset so one test's SetVehicleOffset cannot leak into the next.
    void TearDown() override { ClearVehicleOffset(); }

    ChargingTimerElement timer{"timer"};
};

TEST_F(ChargingTimerElementTest, NewTimerOwnsAFreshTargetSoc) {
    const ChargingTimerElement fresh("");
    // An empty id yields generated ids for both the timer and its control, and the two ids differ.
    ASSERT_FALSE(fresh.GetID().empty());
    const auto target_soc = fresh.GetTargetSocElement();
    ASSERT_NE(target_soc, nullptr);
    EXPECT_FALSE(target_soc->GetID().empty());
    EXPECT_NE(target_soc->GetID(), fresh.GetID());
    EXPECT_EQ(Marks(fresh), (std::vector<bool>{false, false, false, false, false, false, false, false, true}));
    for (std::uint64_t p = 1; p <= 6; ++p) {
        EXPECT_FALSE(target_soc->IsPropertySet(static_cast<ValueControlElement::Property>(p)));
    }
    EXPECT_EQ(fresh.GetTargetSoc(), 0);
    EXPECT_EQ(fresh.GetRestrictionReasonString(), "defect");
}

TEST_F(ChargingTimerElementTest, DepartureDateIsCheckedByFormOnly) {
    // Only the form is checked, so an impossible calendar day is stored as given, while a refused
    // form keeps the previous value.
    EXPECT_TRUE(timer.SetDepartureDate("2024-02-30"));
    EXPECT_EQ(timer.GetDepartureDate(), "2024-02-30");
    EXPECT_FALSE(timer.SetDepartureDate("2024-2-3"));
    EXPECT_EQ(timer.GetDepartureDate(), "2024-02-30");
}

TEST_F(ChargingTimerElementTest, DepartureTimeIsStoredAsEightCharactersAndTheVehicleOffset) {
    // With no offset, Z is appended; a fraction of a second and any offset in the input are
    // dropped and replaced by the current vehicle offset, so 06:45:00.123-01:00 becomes
    // 06:45:00+02:00 once the offset is +02:00.
    ClearVehicleOffset();
    ASSERT_TRUE(timer.SetDepartureTime("06:45:00"));
    EXPECT_EQ(timer.GetDepartureTime(), "06:45:00Z");
    ASSERT_TRUE(timer.SetDepartureTime("06:45:00.123Z"));
    EXPECT_EQ(timer.GetDepartureTime(), "06:45:00Z");

    SetVehicleOffset("+02:00");
    ASSERT_TRUE(timer.SetDepartureTime("06:45:00"));
    EXPECT_EQ(timer.GetDepartureTime(), "06:45:00+02:00");
    ASSERT_TRUE(timer.SetDepartureTime("06:45:00.123-01:00"));
    EXPECT_EQ(timer.GetDepartureTime(), "06:45:00+02:00");
}

TEST_F(ChargingTimerElementTest, WeekdayNamesAreStoredAsGiven) {
    // Order and duplicates are kept as given.
    ASSERT_TRUE(timer.SetCyclicWeekdays(Names{"friday", "monday", "friday"}));
    EXPECT_EQ(timer.GetCyclicWeekdays(), (Names{"friday", "monday", "friday"}));

    EXPECT_FALSE(timer.SetCyclicWeekdays(Names{"saturday", "Saturday"}));
    EXPECT_EQ(timer.GetCyclicWeekdays(), (Names{"friday", "monday", "friday"})) << "refused whole";

    // Numeric days map 4 to friday and 0 to monday; 7 is out of range and rejects the whole list,
    // keeping the previous one.
    ASSERT_TRUE(timer.SetCyclicWeekdays(
        Days{ChargingTimerElement::CyclicWeekdays{4}, ChargingTimerElement::CyclicWeekdays{0}}));
    EXPECT_EQ(timer.GetCyclicWeekdays(), (Names{"friday", "monday"}));
    EXPECT_FALSE(timer.SetCyclicWeekdays(
        Days{ChargingTimerElement::CyclicWeekdays{2}, ChargingTimerElement::CyclicWeekdays{7}}));
    EXPECT_EQ(timer.GetCyclicWeekdays(), (Names{"friday", "monday"}));

    // 255 names is the largest count accepted; 256 is refused in RefusedSetters.
    ASSERT_TRUE(timer.SetCyclicWeekdays(Names(255, "sunday")));
    EXPECT_EQ(timer.GetCyclicWeekdays().size(), 255u);

    ChargingTimerElement empty("empty");
    // An empty list is accepted and still marks the property set.
    ASSERT_TRUE(empty.SetCyclicWeekdays(Names{}));
    EXPECT_TRUE(empty.IsPropertySet(TimerProperty::cyclicWeekdays));
    EXPECT_TRUE(empty.GetCyclicWeekdays().empty());
}

TEST_F(ChargingTimerElementTest, WeekdayTableConvertsEveryDay) {
    const Names all{"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    Days days;
    // Values 0 to 6 map in order to monday through sunday, and the names are accepted back.
    for (int day = 0; day < 7; ++day) {
        days.push_back(ChargingTimerElement::CyclicWeekdays{day});
    }
    ASSERT_TRUE(timer.SetCyclicWeekdays(days));
    EXPECT_EQ(timer.GetCyclicWeekdays(), all);
    ASSERT_TRUE(timer.SetCyclicWeekdays(all));
}

TEST_F(ChargingTimerElementTest, TargetSocChangesReachTheTimerObserversOnce) {
    NotificationCounter counter(timer);
    const std::vector<bool> marks = Marks(timer);

    // 3000 is accepted and produces one notification carrying the timer's id, while the timer's
    // marks stay as they were, since the value lives on the control.
    EXPECT_TRUE(timer.SetTargetSoc(3000));
    EXPECT_EQ(timer.GetTargetSoc(), 3000);
    ASSERT_EQ(counter.Count(), 1u);
    EXPECT_EQ(counter.ids.front(), "timer") << "the timer's own id, not the targetSoc's";
    EXPECT_EQ(Marks(timer), marks) << "the timer's own marks do not change";

    // A change made on the element itself, as through the valueControls collection.
    EXPECT_TRUE(timer.GetTargetSocElement()->SetMaxValue(100));
    // A change made directly on the control reaches the timer's observers too.
    EXPECT_EQ(counter.Count(), 2u);
}

TEST_F(ChargingTimerElementTest, ClearingTargetSocClearsOnlyItsCurrentValue) {
    ASSERT_TRUE(timer.SetTargetSoc(80));
    ASSERT_TRUE(timer.GetTargetSocElement()->SetMaxValue(100));
    NotificationCounter counter(timer);

    // Clearing targetSoc unsets only the control's currentValue, which then reads 0; the timer's
    // mark and the control's maxValue stay, and one notification is sent.
    timer.ClearProperty(TimerProperty::targetSoc);
    EXPECT_TRUE(timer.IsPropertySet(TimerProperty::targetSoc));
    const auto target_soc = timer.GetTargetSocElement();
    EXPECT_EQ(target_soc->GetCurrentValue(), 0);
    EXPECT_FALSE(target_soc->IsPropertySet(ValueControlElement::Property::currentValue));
    EXPECT_TRUE(target_soc->IsPropertySet(ValueControlElement::Property::maxValue));
    EXPECT_EQ(counter.Count(), 1u);
}

TEST_F(ChargingTimerElementTest, ClearPropertyResetsEachPlainProperty) {
    test_support::ElementPatternTraits<ChargingTimerElement>::Fill(timer);
    ASSERT_TRUE(timer.SetIsClimatingOptionActivated(true));
    ASSERT_TRUE(timer.SetIsCyclic(true));
    // Clears the eight plain properties, values 1 to 8; targetSoc at value 9 is left alone.
    for (std::uint64_t p = 1; p <= 8; ++p) {
        timer.ClearProperty(static_cast<TimerProperty>(p));
    }
    EXPECT_EQ(timer.GetTargetSoc(), 90) << "the targetSoc is no plain property";
    EXPECT_EQ(Marks(timer), (std::vector<bool>{false, false, false, false, false, false, false, false, true}));
    EXPECT_TRUE(timer.GetCyclicWeekdays().empty());
    EXPECT_EQ(timer.GetDepartureDate(), "");
    EXPECT_EQ(timer.GetDepartureTime(), "");
    EXPECT_FALSE(timer.IsChargingOptionActivated() || timer.IsClimatingOptionActivated() || timer.IsCyclic() ||
                 timer.IsTimerActivated());
    // Cleared plain values fall back to an empty list, empty texts, false flags and the defect
    // reason.
    EXPECT_EQ(timer.GetRestrictionReason(), ChargingTimerElement::RestrictionReason::defect);
}

TEST_F(ChargingTimerElementTest, UpdateCopiesTheTargetSocNumbersSetInTheSourceChecked) {
    // The target's control holds min 50, max 100, resolution 10 and reason calculating; the
    // source's control sets only current 70, max 90 and a miles unit.
    auto& target_soc = *timer.GetTargetSocElement();
    ASSERT_TRUE(target_soc.SetMinValue(50));
    ASSERT_TRUE(target_soc.SetMaxValue(100));
    ASSERT_TRUE(target_soc.SetResolution(10));
    ASSERT_TRUE(target_soc.SetRestrictionReason(ValueControlElement::RestrictionReason::calculating));
    ChargingTimerElement source("source");
    ASSERT_TRUE(source.GetTargetSocElement()->SetCurrentValue(70));
    ASSERT_TRUE(source.GetTargetSocElement()->SetMaxValue(90));
    ASSERT_TRUE(source.GetTargetSocElement()->SetUnitDistance(ValueControlElement::UnitDistance::miles));
    ASSERT_TRUE(source.SetIsCyclic(true));
    ASSERT_TRUE(timer.SetIsTimerActivated(true));
    NotificationCounter timer_counter(timer);
    NotificationCounter target_soc_counter(target_soc);

    // Update notifies the timer once, copies into the timer's own control only the numbers set in
    // the source (so the control notifies twice) and keeps the target's control object.
    EXPECT_TRUE(timer.Update(source));

    EXPECT_EQ(timer_counter.Count(), 1u) << "once, not once per copied number";
    EXPECT_EQ(target_soc_counter.Count(), 2u) << "current and maximum, the two set in the source";
    EXPECT_EQ(target_soc.GetCurrentValue(), 70);
    EXPECT_EQ(target_soc.GetMaxValue(), 90);
    EXPECT_EQ(target_soc.GetMinValue(), 50) << "not set in the source: kept, not 0";
    EXPECT_EQ(target_soc.GetResolution(), 10);
    EXPECT_EQ(target_soc.GetRestrictionReason(), ValueControlElement::RestrictionReason::calculating);
    // The source's unitDistance of miles is not copied; km stays.
    EXPECT_EQ(target_soc.GetUnitDistance(), ValueControlElement::UnitDistance::km);
    EXPECT_NE(timer.GetTargetSocElement(), source.GetTargetSocElement()) << "the element stays the timer's own";
    EXPECT_TRUE(timer.IsCyclic());
    EXPECT_TRUE(timer.IsTimerActivated()) << "not set in the source: kept";

    // A currentValue that is not set stays unset, never 0 below the minimum.
    target_soc.ClearProperty(ValueControlElement::Property::currentValue);
    // A copy of the timer itself serves as the update source, with currentValue unset.
    const ChargingTimerElement request(timer);
    EXPECT_TRUE(timer.Update(request));
    EXPECT_FALSE(target_soc.IsPropertySet(ValueControlElement::Property::currentValue));
    EXPECT_EQ(target_soc.GetMinValue(), 50);

    // The registration is on again after the update.
    const std::size_t before = timer_counter.Count();
    ASSERT_TRUE(timer.SetTargetSoc(60));
    EXPECT_EQ(timer_counter.Count(), before + 1);
}

TEST_F(ChargingTimerElementTest, UpdateCopiesPlainValuesUnchecked) {
    // Other's values were patched with the offset of their time; they are
    // taken as they are, not patched again.
    SetVehicleOffset("+02:00");
    ChargingTimerElement source("source");
    ASSERT_TRUE(source.SetDepartureTime("07:00:00"));
    ASSERT_TRUE(source.SetRestrictionReason(ChargingTimerElement::RestrictionReason{5}));
    SetVehicleOffset("-03:00");
    EXPECT_TRUE(timer.Update(source));
    // The time keeps the +02:00 it got in the source, although the current offset is -03:00.
    EXPECT_EQ(timer.GetDepartureTime(), "07:00:00+02:00");
    // RestrictionReason value 5, accepted by the source, reads back as unknown after the update.
    EXPECT_EQ(timer.GetRestrictionReasonString(), "unknown");
}

TEST_F(ChargingTimerElementTest, CopiesOwnAndObserveATargetSocOfTheirOwn) {
    ASSERT_TRUE(timer.SetTargetSoc(80));
    // The copy constructor and DeepCopy, with an empty and a non-empty id, each give the copy its
    // own targetSoc control with a new id and the same value 80, and a change on the copy notifies
    // only the copy and leaves the original at 80.
    for (const auto& copy : {std::make_unique<ChargingTimerElement>(timer), timer.DeepCopy(""), timer.DeepCopy("x")}) {
        const auto target_soc = copy->GetTargetSocElement();
        EXPECT_NE(target_soc, timer.GetTargetSocElement());
        EXPECT_NE(target_soc->GetID(), timer.GetTargetSocElement()->GetID());
        EXPECT_EQ(copy->GetTargetSoc(), 80);
        EXPECT_TRUE(target_soc->IsPropertySet(ValueControlElement::Property::currentValue));

        NotificationCounter counter(*copy);
        NotificationCounter original_counter(timer);
        ASSERT_TRUE(copy->SetTargetSoc(90));
        EXPECT_EQ(counter.Count(), 1u);
        EXPECT_EQ(original_counter.Count(), 0u);
        EXPECT_EQ(timer.GetTargetSoc(), 80);
    }
}

TEST_F(ChargingTimerElementTest, InitFunctionDecidesTheRegistration) {
    const auto target_soc = std::make_shared<ValueControlElement>("soc");
    // The targetSoc mark is set whatever the init function returns, but the timer registers on the
    // control only when it returns true: 1 notification versus 0.
    for (const bool result : {true, false}) {
        SCOPED_TRACE(result ? "init succeeded" : "init failed");
        ChargingTimerElement read("read", [&](ChargingTimerElement& t) {
            t.SetTargetSoc(target_soc);
            return result;
        });
        EXPECT_EQ(read.GetTargetSocElement(), target_soc);
        EXPECT_TRUE(read.IsPropertySet(TimerProperty::targetSoc));
        NotificationCounter counter(read);
        ASSERT_TRUE(target_soc->SetCurrentValue(result ? 10 : 20));
        EXPECT_EQ(counter.Count(), result ? 1u : 0u);
    }
}

TEST_F(ChargingTimerElementTest, SettingAnotherTargetSocMovesNoRegistration) {
    const auto old_target_soc = timer.GetTargetSocElement();
    const auto new_target_soc = std::make_shared<ValueControlElement>("new");
    NotificationCounter counter(timer);

    // Replacing the control marks and notifies once, but the registration stays on the old control
    // until RegisterForControlElements moves it to the new one.
    ASSERT_TRUE(timer.SetTargetSoc(new_target_soc));
    EXPECT_EQ(counter.Count(), 1u);
    ASSERT_TRUE(new_target_soc->SetCurrentValue(10));
    ASSERT_TRUE(old_target_soc->SetCurrentValue(10));
    EXPECT_EQ(counter.Count(), 2u) << "still registered on the old element only";

    timer.RegisterForControlElements();
    ASSERT_TRUE(new_target_soc->SetCurrentValue(20));
    ASSERT_TRUE(old_target_soc->SetCurrentValue(20));
    EXPECT_EQ(counter.Count(), 3u) << "registered on the new element only";
}

TEST_F(ChargingTimerElementTest, ATimerWithoutTargetSocRefusesItsForwardingSetters) {
    // With no control the mark is unset, SetTargetSoc with a number fails and reads give 0;
    // clearing, updating both ways, copying and deep copying run without creating a control.
    ChargingTimerElement bare("bare", [](ChargingTimerElement&) { return true; });
    EXPECT_EQ(bare.GetTargetSocElement(), nullptr);
    EXPECT_FALSE(bare.IsPropertySet(TimerProperty::targetSoc));
    EXPECT_FALSE(bare.SetTargetSoc(50));
    EXPECT_EQ(bare.GetTargetSoc(), 0);
    bare.ClearProperty(TimerProperty::targetSoc);
    EXPECT_TRUE(bare.Update(timer));
    EXPECT_TRUE(timer.Update(bare));
    EXPECT_EQ(ChargingTimerElement(bare).GetTargetSocElement(), nullptr);
    EXPECT_EQ(bare.DeepCopy("")->GetTargetSocElement(), nullptr);

    // Setting an empty pointer succeeds; timers whose controls are both empty compare equal, while
    // one with a control differs.
    ASSERT_TRUE(bare.SetTargetSoc(std::shared_ptr<ValueControlElement>()));
    ChargingTimerElement empty_reference(
        "other", [](ChargingTimerElement& t) { return t.SetTargetSoc(std::shared_ptr<ValueControlElement>()); });
    EXPECT_TRUE(bare == empty_reference) << "two missing targetSoc elements are equal";
    ChargingTimerElement with(
        "with", [](ChargingTimerElement& t) { return t.SetTargetSoc(std::make_shared<ValueControlElement>("")); });
    EXPECT_FALSE(bare == with) << "a missing one differs from a present one";
}

TEST_F(ChargingTimerElementTest, TargetSocOutlivingItsTimerNotifiesNobody) {
    auto owner = std::make_unique<ChargingTimerElement>("owner");
    const auto target_soc = owner->GetTargetSocElement();
    owner.reset();
    // The orphaned control must still accept changes; the test requires only that SetCurrentValue
    // succeeds.
    EXPECT_TRUE(target_soc->SetCurrentValue(10));
}

class ChargingTimerInModelTest : public ChargingModelTest {
protected:
    // Each model test runs at the vehicle time kWednesday10am, the reference point for deriving
    // departure dates.
    void SetUp() override {
        ChargingModelTest::SetUp();
        SetVehicleTime(kWednesday10am);
    }
};

TEST_F(ChargingTimerInModelTest, AddedEntersTheTargetSocAndDerivesTheDepartureDate) {
    auto timer = std::make_shared<ChargingTimerElement>("timer");
    ASSERT_TRUE(timer->SetCyclicWeekdays(Names{"friday"}));
    ASSERT_TRUE(timer->SetDepartureTime("07:00:00"));
    NotificationCounter counter(*timer);
    const std::string soc_id = timer->GetTargetSocElement()->GetID();

    // Adding enters the targetSoc into valueControls and reports it, then derives the departure
    // date of the next friday from the vehicle time; the derived date causes one notification.
    Model().GetResource<ChargingTimerElement>().Add(timer);

    // The stored element is the very control the timer owns, so changes made through the
    // collection reach the timer.
    EXPECT_EQ(Model().GetResource<ValueControlElement>().Get(soc_id), timer->GetTargetSocElement());
    EXPECT_EQ(reports, Reported("valueControls", "add", soc_id));
    EXPECT_EQ(timer->GetDepartureDate(), "2024-05-03");
    EXPECT_EQ(counter.Count(), 1u) << "one notification for the derived date";

    // A change of the targetSoc as an element of the collection reaches the timer.
    ASSERT_TRUE(Model().GetResource<ValueControlElement>().Get(soc_id)->SetCurrentValue(90));
    EXPECT_EQ(counter.Count(), 2u);
}

TEST_F(ChargingTimerInModelTest, AddedReportsNothingForATargetSocAlreadyThere) {
    auto timer = std::make_shared<ChargingTimerElement>("timer");
    ASSERT_TRUE(timer->SetCyclicWeekdays(Names{"monday"}));
    ASSERT_TRUE(timer->SetDepartureTime("07:00:00"));
    const auto imported = std::make_shared<ValueControlElement>(timer->GetTargetSocElement()->GetID());
    Model().GetResource<ValueControlElement>().Add(imported);

    // An element with the control's id is already in valueControls, so Added reports nothing and
    // keeps that stored element, yet still derives the date of the next monday.
    timer->Added();

    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Model().GetResource<ValueControlElement>().Get(imported->GetID()), imported) << "the stored one stays";
    EXPECT_EQ(timer->GetDepartureDate(), "2024-05-06") << "the date is derived all the same";
}

TEST_F(ChargingTimerInModelTest, AddedWithoutWeekdaysNotifiesNobody) {
    auto timer = std::make_shared<ChargingTimerElement>("timer");
    ASSERT_TRUE(timer->SetDepartureDate("2024-06-01"));
    NotificationCounter counter(*timer);
    // Without weekdays the explicit date stays and nobody is notified.
    timer->Added();
    EXPECT_EQ(timer->GetDepartureDate(), "2024-06-01");
    EXPECT_EQ(counter.Count(), 0u);
}

TEST_F(ChargingTimerInModelTest, RemovedWithdrawsTheTargetSoc) {
    auto timer = std::make_shared<ChargingTimerElement>("timer");
    const std::string soc_id = timer->GetTargetSocElement()->GetID();
    Model().GetResource<ChargingTimerElement>().Add(timer);
    reports.clear();

    // Removal withdraws the targetSoc, leaving valueControls empty, and reports it; a second
    // Removed finds nothing and reports nothing.
    Model().GetResource<ChargingTimerElement>().Remove(timer);
    EXPECT_EQ(Model().GetResource<ValueControlElement>().Get(soc_id), nullptr);
    EXPECT_TRUE(Model().GetResource<ValueControlElement>().GetOrder().empty());
    EXPECT_EQ(reports, Reported("valueControls", "remove", soc_id));

    reports.clear();
    timer->Removed();
    EXPECT_TRUE(reports.empty()) << "already gone: nothing to report";
}

TEST_F(ChargingTimerInModelTest, UpdateDerivesTheDepartureDateAgain) {
    ChargingTimerElement source("source");
    ASSERT_TRUE(source.SetCyclicWeekdays(Names{"wednesday"}));
    ASSERT_TRUE(source.SetDepartureTime("09:00:00"));
    ASSERT_TRUE(source.SetDepartureDate("2000-01-01"));
    ChargingTimerElement target("target");
    NotificationCounter counter(target);

    // Update derives the date again from the copied weekday and time instead of copying the
    // source's date: wednesday 09:00 is before the 10:00 vehicle time, so the result is a week
    // later; one notification in all.
    EXPECT_TRUE(target.Update(source));
    EXPECT_EQ(target.GetDepartureDate(), "2024-05-08") << "09:00 has passed today: next week";
    EXPECT_EQ(counter.Count(), 1u);
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
