/*
 * Tests NextChargingTimerElement, which owns three control elements: two value indications for the
 * estimated finish and start times and one switch control for the skip state. It also holds a
 * shared reference to a ChargingTimerElement and a target-reachability value. The traits
 * specialization plugs the element into the shared ElementPatternTest suite. The standalone
 * fixture then checks setters, clearing, Update, copying, equality and the init-function
 * constructor on an element outside any model. The tests on ChargingModelTest check lookups by ID
 * against the model, and that Added and Removed move the control elements through the model's
 * collections in a fixed order with matching reports.
 */
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"

#include "model_reports.h"
#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::ChargingTimerElement;
using basic_functions::charging_management_extended_model::NextChargingTimerElement;

// Per-element data that the typed ElementPatternTest suite reads for NextChargingTimerElement; the
// names and values must match the element's Property enum and setters.
template <>
struct ElementPatternTraits<NextChargingTimerElement> {
    static constexpr const char* kSpecName = "nextChargingTimers";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::NextChargingTimers;
    static constexpr bool kHasDeepCopy = false;

    // Lists all five properties in alphabetical order, one per Property value used in this file.
    static std::vector<std::string> PropertyNames() {
        return {"estimatedFinishTimeDate", "estimatedStartTimeDate", "nextChargingTimer", "skipTimerState",
                "targetReachable"};
    }
    static std::unique_ptr<NextChargingTimerElement> Make(const std::string& id) {
        return std::make_unique<NextChargingTimerElement>(id);
    }
    // Sets exactly one property with an accepted enum value and returns that same Property, so the
    // set value and the reported property stay paired.
    static NextChargingTimerElement::Property SetOne(NextChargingTimerElement& element) {
        element.SetTargetReachable(NextChargingTimerElement::TargetReachable::reachable);
        return NextChargingTimerElement::Property::targetReachable;
    }
    // Gives every property in PropertyNames an accepted value. The finish time is a UTC time
    // ending in Z, and the start time carries fractional seconds and an offset. The reference is a
    // fresh timer, and the skip state is one of its two configured values. Reachability is set
    // through its string form.
    static void Fill(NextChargingTimerElement& element) {
        element.SetEstimatedFinishTimeDate("2024-05-01T06:30:00Z");
        element.SetEstimatedStartTimeDate("2024-05-01T02:30:00.500+02:00");
        element.SetNextChargingTimer(std::make_shared<ChargingTimerElement>("due"));
        element.SetSkipTimerState(
            basic_functions::charging_management_extended_model::SwitchControlElement::SwitchValue::timerSkipped);
        element.SetTargetReachable("notReachable");
    }
    // Each entry pairs a label with a setter call whose bool result the suite receives. The cases
    // cover date-times without the T, a date alone, an empty string and a time alone. They also
    // cover a skip value that is valid but not configured, an enum value outside the table, a
    // capitalised word and a word from another table.
    static std::vector<RefusedSetter<NextChargingTimerElement>> RefusedSetters() {
        using N = NextChargingTimerElement;
        using SwitchValue = basic_functions::charging_management_extended_model::SwitchControlElement::SwitchValue;
        return {
            {"finish with a blank for the T", [](N& e) { return e.SetEstimatedFinishTimeDate("2024-05-01 06:30:00"); }},
            {"finish as a date", [](N& e) { return e.SetEstimatedFinishTimeDate("2024-05-01"); }},
            {"start empty", [](N& e) { return e.SetEstimatedStartTimeDate(""); }},
            {"start as a time", [](N& e) { return e.SetEstimatedStartTimeDate("06:30:00"); }},
            {"skip state off", [](N& e) { return e.SetSkipTimerState(SwitchValue::off); }},
            {"skip state outside the table", [](N& e) { return e.SetSkipTimerState(SwitchValue{7}); }},
            {"reachability capitalised", [](N& e) { return e.SetTargetReachable("Reachable"); }},
            {"reachability of another table", [](N& e) { return e.SetTargetReachable("defect"); }},
        };
    }
};

// Runs every pattern test of ElementPatternTest for this type under the NextChargingTimer prefix.
INSTANTIATE_TYPED_TEST_SUITE_P(NextChargingTimer, ElementPatternTest, ::testing::Types<NextChargingTimerElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using NextTimerProperty = NextChargingTimerElement::Property;
using SwitchValue = SwitchControlElement::SwitchValue;
using test_support::NotificationCounter;

// Each test gets a fresh element with ID "next" that belongs to no model.
class NextChargingTimerElementTest : public ::testing::Test {
protected:
    NextChargingTimerElement next{"next"};
};

// A new element already has its three control elements, so those three properties count as set
// even though none holds a value. The timer reference and reachability stay unset, and
// reachability then reads "calculating".
TEST_F(NextChargingTimerElementTest, NewElementOwnsItsControlElements) {
    // An empty ID is not kept; a generated one replaces it.
    const NextChargingTimerElement fresh("");
    EXPECT_FALSE(fresh.GetID().empty());
    EXPECT_TRUE(fresh.IsPropertySet(NextTimerProperty::estimatedFinishTimeDate));
    EXPECT_TRUE(fresh.IsPropertySet(NextTimerProperty::estimatedStartTimeDate));
    EXPECT_FALSE(fresh.IsPropertySet(NextTimerProperty::nextChargingTimer));
    EXPECT_TRUE(fresh.IsPropertySet(NextTimerProperty::skipTimerState));
    EXPECT_FALSE(fresh.IsPropertySet(NextTimerProperty::targetReachable));
    EXPECT_EQ(fresh.GetNextChargingTimer(), nullptr);
    EXPECT_EQ(fresh.GetTargetReachableString(), "calculating");

    const auto finish = fresh.GetEstimatedFinishTimeDateElement();
    const auto start = fresh.GetEstimatedStartTimeDateElement();
    const auto skip = fresh.GetSkipTimerStateElement();
    ASSERT_TRUE(finish && start && skip);
    EXPECT_NE(finish->GetID(), start->GetID());
    EXPECT_NE(finish->GetID(), fresh.GetID());
    EXPECT_NE(skip->GetID(), fresh.GetID());
    // The skip element comes configured with exactly two values, yet has no switch value. Unset,
    // the parent reads it as reduced.
    EXPECT_EQ(skip->GetSwitchValueConfiguration(), (std::vector<std::string>{"timerSkipped", "timerActive"}));
    EXPECT_TRUE(skip->IsPropertySet(SwitchControlElement::Property::switchValueConfiguration));
    EXPECT_FALSE(skip->IsPropertySet(SwitchControlElement::Property::switchValue));
    EXPECT_EQ(fresh.GetSkipTimerState(), SwitchValue::reduced);
    EXPECT_FALSE(finish->IsPropertySet(ValueIndicationElement::Property::dateTimeValue));
}

// Off is a valid switch value but not one of the two configured ones, so it is refused without any
// notification. Each accepted value notifies the parent once, under the parent's own ID.
TEST_F(NextChargingTimerElementTest, SkipStateTakesOnlyItsConfiguredValues) {
    NotificationCounter counter(next);
    EXPECT_FALSE(next.SetSkipTimerState(SwitchValue::off));
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(next.SetSkipTimerState(SwitchValue::timerSkipped));
    EXPECT_TRUE(next.SetSkipTimerState(SwitchValue::timerActive));
    EXPECT_EQ(next.GetSkipTimerState(), SwitchValue::timerActive);
    EXPECT_EQ(counter.Count(), 2u) << "heard through the registration on the skip element";
    ASSERT_EQ(counter.ids.size(), 2u);
    EXPECT_EQ(counter.ids.back(), "next");
}

// Date-time strings are kept exactly as given, fraction and offset included, and each accepted
// setter notifies once.
TEST_F(NextChargingTimerElementTest, EstimatedTimesAreStoredUnchanged) {
    NotificationCounter counter(next);
    ASSERT_TRUE(next.SetEstimatedFinishTimeDate("2024-05-01T06:30:00.500+02:00"));
    EXPECT_EQ(next.GetEstimatedFinishTimeDate(), "2024-05-01T06:30:00.500+02:00");
    ASSERT_TRUE(next.SetEstimatedStartTimeDate("2024-05-01T02:00:00Z"));
    EXPECT_EQ(next.GetEstimatedStartTimeDate(), "2024-05-01T02:00:00Z");
    EXPECT_EQ(counter.Count(), 2u);
}

// Clearing unsets the reference property, while setting a null reference marks it set again and
// the getter returns null.
TEST_F(NextChargingTimerElementTest, EmptyTimerReferenceStillMarksTheProperty) {
    ASSERT_TRUE(next.SetNextChargingTimer(std::make_shared<ChargingTimerElement>("due")));
    next.ClearProperty(NextTimerProperty::nextChargingTimer);
    EXPECT_FALSE(next.IsPropertySet(NextTimerProperty::nextChargingTimer));
    EXPECT_TRUE(next.SetNextChargingTimer(nullptr));
    EXPECT_TRUE(next.IsPropertySet(NextTimerProperty::nextChargingTimer));
    EXPECT_EQ(next.GetNextChargingTimer(), nullptr);
}

// Clearing a control property notifies once per property and empties only the control element's
// value. The switch configuration stays, and the parent still reports the property as set, since
// the control elements remain.
TEST_F(NextChargingTimerElementTest, ClearingAControlPropertyClearsOnlyTheControlValue) {
    ASSERT_TRUE(next.SetEstimatedFinishTimeDate("2024-05-01T06:30:00Z"));
    ASSERT_TRUE(next.SetEstimatedStartTimeDate("2024-05-01T02:30:00Z"));
    ASSERT_TRUE(next.SetSkipTimerState(SwitchValue::timerSkipped));
    NotificationCounter counter(next);

    next.ClearProperty(NextTimerProperty::estimatedFinishTimeDate);
    next.ClearProperty(NextTimerProperty::estimatedStartTimeDate);
    next.ClearProperty(NextTimerProperty::skipTimerState);

    EXPECT_EQ(counter.Count(), 3u);
    EXPECT_EQ(next.GetEstimatedFinishTimeDate(), "");
    EXPECT_EQ(next.GetEstimatedStartTimeDate(), "");
    EXPECT_EQ(next.GetSkipTimerState(), SwitchValue::reduced);
    EXPECT_FALSE(
        next.GetEstimatedFinishTimeDateElement()->IsPropertySet(ValueIndicationElement::Property::dateTimeValue));
    EXPECT_FALSE(next.GetSkipTimerStateElement()->IsPropertySet(SwitchControlElement::Property::switchValue));
    EXPECT_EQ(next.GetSkipTimerStateElement()->GetSwitchValueConfiguration().size(), 2u);
    for (const auto property : {NextTimerProperty::estimatedFinishTimeDate, NextTimerProperty::estimatedStartTimeDate,
                                NextTimerProperty::skipTimerState}) {
        EXPECT_TRUE(next.IsPropertySet(property));
    }
}

// The source is a fresh element. Its empty times do not overwrite the stored ones, its skip value
// is not accepted, and its unset reference leaves the current timer in place. Update still returns
// true and notifies the parent once.
TEST_F(NextChargingTimerElementTest, UpdateNeverClearsTheEstimatedTimes) {
    ASSERT_TRUE(next.SetEstimatedFinishTimeDate("2024-05-01T06:30:00Z"));
    ASSERT_TRUE(next.SetEstimatedStartTimeDate("2024-05-01T02:30:00Z"));
    ASSERT_TRUE(next.SetSkipTimerState(SwitchValue::timerSkipped));
    const auto due = std::make_shared<ChargingTimerElement>("due");
    ASSERT_TRUE(next.SetNextChargingTimer(due));
    NotificationCounter counter(next);

    EXPECT_TRUE(next.Update(NextChargingTimerElement("unset")));
    EXPECT_EQ(next.GetEstimatedFinishTimeDate(), "2024-05-01T06:30:00Z");
    EXPECT_EQ(next.GetEstimatedStartTimeDate(), "2024-05-01T02:30:00Z");
    EXPECT_EQ(next.GetSkipTimerState(), SwitchValue::timerSkipped) << "0 is outside the configuration";
    EXPECT_EQ(next.GetNextChargingTimer(), due) << "not set in the source: kept";
    EXPECT_EQ(counter.Count(), 1u);
}

// The source sets every property, including a null reference, which replaces the timer already
// held.
TEST_F(NextChargingTimerElementTest, UpdateTakesTimesSkipStateAndReference) {
    NextChargingTimerElement source("source");
    ASSERT_TRUE(source.SetEstimatedFinishTimeDate("2024-05-02T06:30:00Z"));
    ASSERT_TRUE(source.SetEstimatedStartTimeDate("2024-05-02T02:30:00Z"));
    ASSERT_TRUE(source.SetSkipTimerState(SwitchValue::timerActive));
    ASSERT_TRUE(source.SetNextChargingTimer(nullptr));
    ASSERT_TRUE(source.SetTargetReachable(NextChargingTimerElement::TargetReachable::notReachable));
    ASSERT_TRUE(next.SetNextChargingTimer(std::make_shared<ChargingTimerElement>("due")));
    NotificationCounter counter(next);
    NotificationCounter finish_counter(*next.GetEstimatedFinishTimeDateElement());

    // The values are copied into next's own control elements, as the differing element pointers
    // show. The parent hears the whole Update as one notification, while the finish element's own
    // observers are notified directly.
    EXPECT_TRUE(next.Update(source));
    EXPECT_EQ(counter.Count(), 1u) << "once, not once per control value";
    EXPECT_EQ(finish_counter.Count(), 1u) << "the control element's own observers hear at once";
    EXPECT_EQ(next.GetEstimatedFinishTimeDate(), "2024-05-02T06:30:00Z");
    EXPECT_EQ(next.GetEstimatedStartTimeDate(), "2024-05-02T02:30:00Z");
    EXPECT_EQ(next.GetSkipTimerState(), SwitchValue::timerActive);
    EXPECT_EQ(next.GetNextChargingTimer(), nullptr) << "an empty reference is shared too";
    EXPECT_EQ(next.GetTargetReachableString(), "notReachable");
    EXPECT_NE(next.GetEstimatedFinishTimeDateElement(), source.GetEstimatedFinishTimeDateElement());

    // The parent's registration on the skip element still works after Update.
    ASSERT_TRUE(next.SetSkipTimerState(SwitchValue::timerSkipped));
    EXPECT_EQ(counter.Count(), 2u) << "registrations on again";
}

// Copying keeps the ID and the same timer pointer but builds new control elements with new IDs
// that carry the values over. Changes on the copy do not reach the original's observers.
TEST_F(NextChargingTimerElementTest, CopySharesTheTimerAndOwnsCopiesOfTheControls) {
    const auto due = std::make_shared<ChargingTimerElement>("due");
    ASSERT_TRUE(next.SetNextChargingTimer(due));
    ASSERT_TRUE(next.SetSkipTimerState(SwitchValue::timerSkipped));
    NextChargingTimerElement copy(next);

    EXPECT_EQ(copy.GetID(), "next");
    EXPECT_EQ(copy.GetNextChargingTimer(), due);
    EXPECT_NE(copy.GetSkipTimerStateElement()->GetID(), next.GetSkipTimerStateElement()->GetID());
    EXPECT_EQ(copy.GetSkipTimerState(), SwitchValue::timerSkipped);
    NotificationCounter counter(copy);
    NotificationCounter original_counter(next);
    ASSERT_TRUE(copy.SetEstimatedStartTimeDate("2024-05-02T02:30:00Z"));
    EXPECT_EQ(counter.Count(), 1u);
    EXPECT_EQ(original_counter.Count(), 0u);
}

// Equality compares referenced timers by their content. A null and a non-null reference differ.
// Timers with IDs "a" and "b" compare equal, and so do the elements "next" and "other", so neither
// ID enters the comparison. A changed cyclic flag makes them differ.
TEST_F(NextChargingTimerElementTest, ReferencedTimersCompareByValue) {
    NextChargingTimerElement other("other");
    ASSERT_TRUE(next.SetNextChargingTimer(std::make_shared<ChargingTimerElement>("a")));
    ASSERT_TRUE(other.SetNextChargingTimer(nullptr));
    EXPECT_FALSE(next == other);
    ASSERT_TRUE(other.SetNextChargingTimer(std::make_shared<ChargingTimerElement>("b")));
    EXPECT_TRUE(next == other);
    ASSERT_TRUE(other.GetNextChargingTimer()->SetIsCyclic(true));
    EXPECT_FALSE(next == other);
}

// The init function installs an external skip element and creates no finish element. The finish
// property therefore stays unset, its getter returns empty and its setter is refused. The
// function's bool decides whether the parent registers on its control elements. With true, a
// change on the skip element notifies the parent once; with false, nothing arrives. Both loop
// passes reuse the same skip element.
TEST_F(NextChargingTimerElementTest, InitFunctionDecidesTheRegistrations) {
    const auto skip = std::make_shared<SwitchControlElement>("skip");
    for (const bool result : {true, false}) {
        NextChargingTimerElement read("read", [&](NextChargingTimerElement& n) {
            n.SetSkipTimerState(skip);
            return result;
        });
        EXPECT_TRUE(read.IsPropertySet(NextTimerProperty::skipTimerState));
        EXPECT_FALSE(read.IsPropertySet(NextTimerProperty::estimatedFinishTimeDate)) << "no finish element";
        EXPECT_EQ(read.GetEstimatedFinishTimeDate(), "");
        EXPECT_FALSE(read.SetEstimatedFinishTimeDate("2024-05-02T06:30:00Z"));
        NotificationCounter counter(read);
        ASSERT_TRUE(skip->SetSwitchValue(SwitchValue::onOnce));
        EXPECT_EQ(counter.Count(), result ? 1u : 0u);
    }
}

// The setter accepts a value outside the string table, which then reads "unknown". Clearing
// restores "calculating" and the unset state.
TEST_F(NextChargingTimerElementTest, ReachabilityOutsideTheTableReadsUnknown) {
    EXPECT_TRUE(next.SetTargetReachable(NextChargingTimerElement::TargetReachable{3}));
    EXPECT_EQ(next.GetTargetReachableString(), "unknown");
    next.ClearProperty(NextTimerProperty::targetReachable);
    EXPECT_EQ(next.GetTargetReachableString(), "calculating");
    EXPECT_FALSE(next.IsPropertySet(NextTimerProperty::targetReachable));
}

using NextChargingTimerInModelTest = ChargingModelTest;

// Lookup by ID goes through the model's ChargingTimerElement collection and stores the very shared
// pointer found there. An unknown or empty ID is refused and keeps the current timer. Only the one
// successful call notifies.
TEST_F(NextChargingTimerInModelTest, NextTimerByIdTakesOnlyTimersOfTheModel) {
    auto timer = std::make_shared<ChargingTimerElement>("timer");
    Model().GetResource<ChargingTimerElement>().Add(timer);
    NextChargingTimerElement next("next");
    NotificationCounter counter(next);

    EXPECT_TRUE(next.SetNextChargingTimerByID("timer"));
    EXPECT_EQ(next.GetNextChargingTimer(), timer) << "the model's object, not a copy";
    EXPECT_FALSE(next.SetNextChargingTimerByID("unknown"));
    EXPECT_FALSE(next.SetNextChargingTimerByID(""));
    EXPECT_EQ(next.GetNextChargingTimer(), timer);
    EXPECT_EQ(counter.Count(), 1u);
}

// Added puts the finish, start and skip elements into their model collections in that order. Each
// addition yields the generic report first, then the collection observer's report. Removed reports
// in the same order, after which lookups by those IDs return null.
TEST_F(NextChargingTimerInModelTest, HooksMoveTheControlElementsInOrder) {
    NextChargingTimerElement next("next");
    const std::string finish = next.GetEstimatedFinishTimeDateElement()->GetID();
    const std::string start = next.GetEstimatedStartTimeDateElement()->GetID();
    const std::string skip = next.GetSkipTimerStateElement()->GetID();

    next.Added();
    EXPECT_EQ(reports, Concat({Reported("valueIndications", "add", finish), Reported("valueIndications", "add", start),
                               Reported("switchControls", "add", skip)}));
    EXPECT_EQ(Model().GetResource<ValueIndicationElement>().Get(start), next.GetEstimatedStartTimeDateElement());
    EXPECT_EQ(Model().GetResource<SwitchControlElement>().Get(skip), next.GetSkipTimerStateElement());

    reports.clear();
    next.Removed();
    EXPECT_EQ(reports,
              Concat({Reported("valueIndications", "remove", finish), Reported("valueIndications", "remove", start),
                      Reported("switchControls", "remove", skip)}));
    EXPECT_EQ(Model().GetResource<ValueIndicationElement>().Get(finish), nullptr);
    EXPECT_EQ(Model().GetResource<SwitchControlElement>().Get(skip), nullptr);
}

// The start element is put into the collection beforehand. Added and Removed then handle only the
// finish and skip elements, still in order, so each control element is checked on its own.
TEST_F(NextChargingTimerInModelTest, EachControlElementAlreadyThereIsSkippedOnItsOwn) {
    NextChargingTimerElement next("next");
    const std::string start = next.GetEstimatedStartTimeDateElement()->GetID();
    Model().GetResource<ValueIndicationElement>().Add(next.GetEstimatedStartTimeDateElement());

    next.Added();
    EXPECT_EQ(reports, Concat({Reported("valueIndications", "add", next.GetEstimatedFinishTimeDateElement()->GetID()),
                               Reported("switchControls", "add", next.GetSkipTimerStateElement()->GetID())}));

    Model().GetResource<ValueIndicationElement>().Remove(next.GetEstimatedStartTimeDateElement());
    reports.clear();
    next.Removed();
    EXPECT_EQ(reports,
              Concat({Reported("valueIndications", "remove", next.GetEstimatedFinishTimeDateElement()->GetID()),
                      Reported("switchControls", "remove", next.GetSkipTimerStateElement()->GetID())}));
}

// After Added, the model's skip control is next's own element. Updating that collection entry from
// a separate request element changes next's skip state and notifies next once. Removed then takes
// the control elements back out of the collections.
TEST_F(NextChargingTimerInModelTest, ChangesThroughTheCollectionsReachTheNextTimer) {
    NextChargingTimerElement next("next");
    next.Added();
    NotificationCounter counter(next);
    const auto skip = Model().GetResource<SwitchControlElement>().Get(next.GetSkipTimerStateElement()->GetID());
    ASSERT_NE(skip, nullptr);
    SwitchControlElement request("request");
    ASSERT_TRUE(request.SetSwitchValue(SwitchValue::timerSkipped));
    EXPECT_TRUE(skip->Update(request));
    EXPECT_EQ(next.GetSkipTimerState(), SwitchValue::timerSkipped);
    EXPECT_EQ(counter.Count(), 1u);
    next.Removed();
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
