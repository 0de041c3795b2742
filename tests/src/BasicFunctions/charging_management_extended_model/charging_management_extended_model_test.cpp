/*
 * Tests the ChargingManagementExtendedModel singleton. Instance creates one model until Reset
 * destroys it, and that model holds three single elements plus collections kept per element type.
 * Get looks an element up by id, EachElement visits a collection in insertion order even while the
 * callback removes elements, and every change to an element is reported to the generic change
 * callback before the type's observers. Reset drops the model, the registrations and the callback
 * without reporting anything, and Clear empties the collections silently while keeping the single
 * elements. ChangeLog turns every report into a "<source> <kind> <id>" line that the tests
 * compare.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"

#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/model/observer_reference.h"
#include "change_log.h"
#include "element_ids.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using model::ModelLambdaObserver;
using model::ObserverCallback;
using model::ObserverReference;
using Model = ChargingManagementExtendedModel;

class ChargingManagementExtendedModelTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps one test's singleton and registrations out of the next.
    void SetUp() override { Model::Reset(); }
    void TearDown() override { Model::Reset(); }

    // Observers are returned owned; ObserverReference registers one for as long as the reference
    // lives.
    std::unique_ptr<ModelLambdaObserver> Recorder(const std::string& name) { return changes.Recorder(name); }
    void RecordGenericChanges(Model& model) { model.SetGenericChangeCallback(changes.GenericCallback("generic")); }

    ChangeLog changes;
    // An alias for the log lines; it is valid because `changes` is declared, and so built, first.
    std::vector<std::string>& log = changes.lines;
};

TEST_F(ChargingManagementExtendedModelTest, InstanceIsOneModelUntilReset) {
    Model* const first = Model::Instance();
    EXPECT_EQ(Model::Instance(), first);
    Model::Reset();
    // Reset with no model has nothing to do.
    Model::Reset();  // no model: nothing to do
    Model* const second = Model::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Model::Instance(), second);
}

// The three single elements exist with distinct, non-empty ids, and they start with the skip timer
// active, no active profile set, and factory reset at origin and not set.
TEST_F(ChargingManagementExtendedModelTest, InitMakesTheThreeSingleElements) {
    const Model& model = *Model::Instance();
    const auto next = model.GetNextChargingTimers();
    const auto settings = model.GetSettings();
    const auto reset = model.GetResetToFactoryData();
    ASSERT_TRUE(next && settings && reset);
    EXPECT_FALSE(next->GetID().empty());
    EXPECT_NE(next->GetID(), settings->GetID());
    EXPECT_NE(settings->GetID(), reset->GetID());

    EXPECT_EQ(next->GetSkipTimerState(), SwitchControlElement::SwitchValue::timerActive);
    EXPECT_FALSE(settings->IsPropertySet(SettingElement::Property::activeProfile));
    EXPECT_EQ(settings->GetActiveProfile(), nullptr);
    EXPECT_EQ(reset->GetResetToFactoryData(), ResetToFactoryDataElement::ResetToFactoryData::origin);
    EXPECT_FALSE(reset->IsPropertySet(ResetToFactoryDataElement::Property::resetToFactoryData));
}

// A new model holds only the next timers' skip-timer switch and two value indications; every other
// collection is empty.
TEST_F(ChargingManagementExtendedModelTest, NewModelHoldsOnlyTheNextTimersControlElements) {
    const Model& model = *Model::Instance();
    const auto next = model.GetNextChargingTimers();
    EXPECT_EQ(IdsOf<SwitchControlElement>(model), std::vector<std::string>{next->GetSkipTimerStateElement()->GetID()});
    EXPECT_EQ(IdsOf<ValueIndicationElement>(model).size(), 2u);
    EXPECT_TRUE(IdsOf<ValueControlElement>(model).empty());
    EXPECT_TRUE(IdsOf<ChargingProfileElement>(model).empty());
    EXPECT_TRUE(IdsOf<ChargingTimerElement>(model).empty());
    EXPECT_TRUE(IdsOf<PreferredChargingTimeElement>(model).empty());
}

// Get of a single element type matches only that element's id; another element's id or an empty id
// gives null.
TEST_F(ChargingManagementExtendedModelTest, GetOfSingleElementsMatchesOnlyTheirOwnId) {
    const Model& model = *Model::Instance();
    const auto settings = model.GetSettings();
    EXPECT_EQ(model.Get<SettingElement>(settings->GetID()), settings);
    EXPECT_EQ(model.Get<SettingElement>(model.GetResetToFactoryData()->GetID()), nullptr);
    EXPECT_EQ(model.Get<SettingElement>(""), nullptr);
    EXPECT_EQ(model.Get<ResetToFactoryDataElement>(model.GetResetToFactoryData()->GetID()),
              model.GetResetToFactoryData());
    EXPECT_EQ(model.Get<NextChargingTimerElement>(model.GetNextChargingTimers()->GetID()),
              model.GetNextChargingTimers());
}

TEST_F(ChargingManagementExtendedModelTest, GetAndEachElementOfCollections) {
    Model& model = *Model::Instance();
    const std::string skip_id = model.GetNextChargingTimers()->GetSkipTimerStateElement()->GetID();
    EXPECT_EQ(model.Get<SwitchControlElement>(skip_id), model.GetNextChargingTimers()->GetSkipTimerStateElement());
    EXPECT_EQ(model.Get<SwitchControlElement>("no such id"), nullptr);

    // Collections keep insertion order, not id order: b, a, c is returned as added.
    model.GetResource<ValueControlElement>().Add(std::make_shared<ValueControlElement>("b"));
    model.GetResource<ValueControlElement>().Add(std::make_shared<ValueControlElement>("a"));
    model.GetResource<ValueControlElement>().Add(std::make_shared<ValueControlElement>("c"));
    EXPECT_EQ(IdsOf<ValueControlElement>(model), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(IdsOf<SettingElement>(model), std::vector<std::string>{model.GetSettings()->GetID()});
}

// The callback removes each element as it is visited; both are still visited in order, and the
// collection ends empty.
TEST_F(ChargingManagementExtendedModelTest, EachElementMayChangeTheCollection) {
    Model& model = *Model::Instance();
    auto& controls = model.GetResource<ValueControlElement>();
    controls.Add(std::make_shared<ValueControlElement>("a"));
    controls.Add(std::make_shared<ValueControlElement>("b"));
    std::vector<std::string> seen;
    model.EachElement<ValueControlElement>([&](const ValueControlElement& element) {
        seen.push_back(element.GetID());
        controls.Remove(controls.Get(element.GetID()));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(controls.GetOrder().empty());
}

// Each of the three changes gives a generic line followed by its observer line, in the order the
// changes were made.
TEST_F(ChargingManagementExtendedModelTest, SingleElementChangesReachGenericCallbackThenObservers) {
    Model& model = *Model::Instance();
    RecordGenericChanges(model);
    auto settings_recorder = Recorder("settings");
    auto reset_recorder = Recorder("reset");
    auto next_recorder = Recorder("next");
    ObserverReference<SettingElement> a(settings_recorder.get(), &model.GetObservable<SettingElement>());
    ObserverReference<ResetToFactoryDataElement> b(reset_recorder.get(),
                                                   &model.GetObservable<ResetToFactoryDataElement>());
    ObserverReference<NextChargingTimerElement> c(next_recorder.get(),
                                                  &model.GetObservable<NextChargingTimerElement>());
    const std::string settings_id = model.GetSettings()->GetID();
    const std::string reset_id = model.GetResetToFactoryData()->GetID();
    const std::string next_id = model.GetNextChargingTimers()->GetID();

    // Setting a null active profile still counts as an update, because it sets a property that was
    // not set before.
    model.GetSettings()->SetActiveProfile(nullptr);
    model.GetResetToFactoryData()->SetResetToFactoryData("notOrigin");
    model.GetNextChargingTimers()->SetTargetReachable(NextChargingTimerElement::TargetReachable::reachable);

    EXPECT_EQ(log, (std::vector<std::string>{"generic update " + settings_id, "settings update " + settings_id,
                                             "generic update " + reset_id, "reset update " + reset_id,
                                             "generic update " + next_id, "next update " + next_id}));
}

// An Update from an element with another id reports once, under the reset element's own id.
TEST_F(ChargingManagementExtendedModelTest, BatchedSingleElementChangeIsForwardedOnce) {
    Model& model = *Model::Instance();
    RecordGenericChanges(model);
    const auto reset = model.GetResetToFactoryData();
    reset->Update(ResetToFactoryDataElement("source"));
    EXPECT_EQ(log, std::vector<std::string>{"generic update " + reset->GetID()});
}

TEST_F(ChargingManagementExtendedModelTest, ResetDetachesEverythingAndNotifiesNothing) {
    Model& model = *Model::Instance();
    RecordGenericChanges(model);
    auto recorder = Recorder("settings");
    ObserverReference<SettingElement> registration(recorder.get(), &model.GetObservable<SettingElement>());
    const auto old_settings = model.GetSettings();
    model.GetResource<ValueControlElement>().Add(std::make_shared<ValueControlElement>("v"));

    // Reset sends no reports and detaches the registration from its observable.
    Model::Reset();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(registration.GetObservable(), nullptr);

    // The old element outlives the model; its changes reach no one.
    EXPECT_TRUE(old_settings->SetActiveProfile(nullptr));
    EXPECT_TRUE(log.empty());

    // The new model has none of the old collections and new single elements, and the old generic
    // callback is not carried over.
    Model& fresh = *Model::Instance();
    EXPECT_TRUE(IdsOf<ValueControlElement>(fresh).empty());
    EXPECT_NE(fresh.GetSettings(), old_settings);
    fresh.GetSettings()->SetActiveProfile(nullptr);
    EXPECT_TRUE(log.empty()) << "the generic change callback went with the old model";
}

TEST_F(ChargingManagementExtendedModelTest, ClearEmptiesCollectionsSilently) {
    Model& model = *Model::Instance();
    RecordGenericChanges(model);
    auto recorder = Recorder("switches");
    ObserverReference<SwitchControlElement> registration(recorder.get(), &model.GetObservable<SwitchControlElement>());
    // A profile's Removed hook would withdraw its switches with a report.
    model.GetResource<ChargingProfileElement>().Add(std::make_shared<ChargingProfileElement>("p"));
    ASSERT_EQ(IdsOf<SwitchControlElement>(model).size(), 4u);
    log.clear();

    // Clear empties every collection, including the next timers' switch and value indications,
    // without running Removed hooks or reporting anything, and the single elements remain.
    model.Clear();
    EXPECT_TRUE(IdsOf<ChargingProfileElement>(model).empty());
    EXPECT_TRUE(IdsOf<SwitchControlElement>(model).empty());
    EXPECT_TRUE(IdsOf<ValueControlElement>(model).empty());
    EXPECT_TRUE(IdsOf<ValueIndicationElement>(model).empty());
    EXPECT_TRUE(log.empty()) << "no Removed hook, no notification";
    EXPECT_NE(model.GetNextChargingTimers(), nullptr) << "single elements stay";
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
