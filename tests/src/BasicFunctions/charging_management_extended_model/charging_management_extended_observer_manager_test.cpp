/*
 * Checks how ChargingManagementExtendedObserverManager spreads a change to observers. Each element
 * type has its own observable, reached through GetObservable<T>, and NotifyObservers<T> calls only
 * the observers attached to that type. An optional generic callback runs before them. Each
 * ChangeLog recorder appends one "name kind id" line per call, so every test compares the order of
 * calls against `log`. An ObserverReference holds a raw observer pointer, so each recorder is
 * declared before its reference and outlives it.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_observer_manager.h"

#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/model/observer_reference.h"
#include "change_log.h"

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

struct Observers : ChargingManagementExtendedObserverManager {};

class ObserverManagerTest : public ::testing::Test {
protected:
    // The returned observer is owned here and not by the reference, so the caller must keep it
    // alive until every reference to it is gone.
    std::unique_ptr<ModelLambdaObserver> Recorder(const std::string& name) { return changes.Recorder(name); }
    void SetRecordingGenericCallback(const std::string& name) {
        observers.SetGenericChangeCallback(changes.GenericCallback(name));
    }

    Observers observers;
    ChangeLog changes;
    // Declared after `changes`, so members are built in declaration order and `changes` already
    // exists when this reference binds to its lines.
    std::vector<std::string>& log = changes.lines;
};

// For each notification the generic callback runs first, then the observers of that type in the
// order they attached; the ValueControlElement observer never appears.
TEST_F(ObserverManagerTest, GenericCallbackFirstThenObserversOfTheTypeInOrder) {
    auto first = Recorder("first");
    auto second = Recorder("second");
    auto other_type = Recorder("value");
    ObserverReference<SwitchControlElement> a(first.get(), &observers.GetObservable<SwitchControlElement>());
    ObserverReference<SwitchControlElement> b(second.get(), &observers.GetObservable<SwitchControlElement>());
    ObserverReference<ValueControlElement> c(other_type.get(), &observers.GetObservable<ValueControlElement>());
    // The generic callback is set after both references attach, yet it still runs first, so its
    // place does not depend on when it was registered.
    SetRecordingGenericCallback("generic");

    observers.NotifyObservers<SwitchControlElement>(ObserverCallback::Add, "s1");
    observers.NotifyObservers<SwitchControlElement>(ObserverCallback::Update, "s1");
    observers.NotifyObservers<SwitchControlElement>(ObserverCallback::Remove, "s1");

    EXPECT_EQ(log, (std::vector<std::string>{"generic add s1", "first add s1", "second add s1", "generic update s1",
                                             "first update s1", "second update s1", "generic remove s1",
                                             "first remove s1", "second remove s1"}));
}

TEST_F(ObserverManagerTest, WithoutGenericCallbackOnlyActiveAttachedObservers) {
    auto active = Recorder("active");
    auto inactive = Recorder("inactive");
    ObserverReference<SwitchControlElement> a(active.get(), &observers.GetObservable<SwitchControlElement>());
    ObserverReference<SwitchControlElement> b(inactive.get(), &observers.GetObservable<SwitchControlElement>());
    // `b` stays attached but inactive, and an inactive observer receives nothing.
    b.SetActive(false);

    observers.NotifyObservers<SwitchControlElement>(ObserverCallback::Update, "s1");
    EXPECT_EQ(log, std::vector<std::string>{"active update s1"});
}

// An observer attached while a notification pass runs is not called in that pass; it only joins
// the next one.
TEST_F(ObserverManagerTest, RegistrationDuringAPassWaitsForTheNextOne) {
    auto late = Recorder("late");
    std::unique_ptr<ObserverReference<SwitchControlElement>> late_reference;
    ModelLambdaObserver registering([&](const std::string&, ObserverCallback) {
        // The null check creates the late reference only once; without it each pass would attach
        // another reference to `late`.
        if (!late_reference) {
            late_reference = std::make_unique<ObserverReference<SwitchControlElement>>(
                late.get(), &observers.GetObservable<SwitchControlElement>());
        }
    });
    ObserverReference<SwitchControlElement> a(&registering, &observers.GetObservable<SwitchControlElement>());

    observers.NotifyObservers<SwitchControlElement>(ObserverCallback::Add, "s1");
    // The registering observer logs nothing itself, so an empty log proves that `late` missed the
    // pass in which it was attached.
    EXPECT_TRUE(log.empty());
    observers.NotifyObservers<SwitchControlElement>(ObserverCallback::Update, "s1");
    EXPECT_EQ(log, std::vector<std::string>{"late update s1"});
}

TEST_F(ObserverManagerTest, SecondGenericCallbackReplacesTheFirst) {
    SetRecordingGenericCallback("one");
    SetRecordingGenericCallback("two");
    observers.NotifyObservers<ValueControlElement>(ObserverCallback::Update, "v");
    EXPECT_EQ(log, std::vector<std::string>{"two update v"});

    // Passing nullptr removes the generic callback, so the second notification adds no line and
    // the size stays 1.
    observers.SetGenericChangeCallback(nullptr);
    observers.NotifyObservers<ValueControlElement>(ObserverCallback::Update, "v");
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ObserverManagerTest, GenericCallbackMayReplaceItselfWhileRunning) {
    auto owned = std::make_shared<std::string>("kept alive by the running call");
    observers.SetGenericChangeCallback([this, owned](ObserverCallback, const std::string&) {
        observers.SetGenericChangeCallback(nullptr);
        log.push_back(*owned);  // the capture must still exist here
    });
    // After this reset the lambda's capture is the only owner of the string. The callback clears
    // itself while it runs, so the manager must keep the running callable alive until it returns,
    // or reading `*owned` would touch a destroyed string.
    owned.reset();
    observers.NotifyObservers<ValueControlElement>(ObserverCallback::Update, "v");
    // The second notification logs nothing because the first call removed the callback.
    observers.NotifyObservers<ValueControlElement>(ObserverCallback::Update, "v");
    EXPECT_EQ(log, std::vector<std::string>{"kept alive by the running call"});
}

TEST_F(ObserverManagerTest, DestroyingTheManagerDetachesRegistrations) {
    auto observer = Recorder("o");
    auto manager = std::make_unique<Observers>();
    ObserverReference<SwitchControlElement> reference(observer.get(), &manager->GetObservable<SwitchControlElement>());
    // Destroying the manager while a reference to one of its observables still exists must leave
    // that reference with a null observable.
    manager.reset();
    EXPECT_EQ(reference.GetObservable(), nullptr);
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
