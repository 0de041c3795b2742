/*
 * Checks how Observable and ObserverReference work together. A reference joins the observable's
 * list on construction and leaves it on destruction. It can be switched inactive, and it is
 * detached when the observable is destroyed. Deliver calls each active registered observer, in
 * registration order, with the change kind and id. The tests also change the list during delivery:
 * references made mid-delivery wait for the next change, references destroyed mid-delivery are not
 * called, and an observer may destroy the observable while it is being called.
 */
#include "BasicFunctions/model/observable.h"

#include "BasicFunctions/model/model_lambda_observer.h"
#include "BasicFunctions/model/observer_reference.h"
#include "support/sample_element.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using basic_functions::model::ModelLambdaObserver;
using basic_functions::model::Observable;
using basic_functions::model::ObserverCallback;
using basic_functions::model::ObserverReference;
using test_support::SampleElement;

using SampleObservable = Observable<SampleElement>;
using SampleReference = ObserverReference<SampleElement>;

// Records "<name> <kind> <id>" for each callback.
class Log {
public:
    // Each observer captures this and its name, so the Log must outlive every observer it hands
    // out.
    ModelLambdaObserver Observer(const std::string& name) {
        return ModelLambdaObserver([this, name](const std::string& id, ObserverCallback kind) {
            // Indexed by the ObserverCallback number: 0 is add, 1 is update, 2 is remove.
            static const char* const kKinds[] = {"add", "update", "remove"};
            lines.push_back(name + " " + kKinds[static_cast<int>(kind)] + " " + id);
        });
    }
    std::vector<std::string> lines;
};

TEST(ObservableTest, DeliversEachKindInRegistrationOrder) {
    Log log;
    auto first_observer = log.Observer("first");
    auto second_observer = log.Observer("second");
    SampleObservable observable;
    SampleReference first(&first_observer, &observable);
    SampleReference second(&second_observer, &observable);

    // Each delivery reaches all observers in registration order before the next delivery starts.
    observable.Deliver(ObserverCallback::Add, "a");
    observable.Deliver(ObserverCallback::Update, "a");
    observable.Deliver(ObserverCallback::Remove, "a");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"first add a", "second add a", "first update a", "second update a",
                                                   "first remove a", "second remove a"}));
}

TEST(ObservableTest, InactiveReferenceIsSkipped) {
    Log log;
    auto observer = log.Observer("o");
    SampleObservable observable;
    SampleReference reference(&observer, &observable);
    EXPECT_TRUE(reference.IsActive());
    // An inactive reference stays registered, so turning it back on makes it receive the next
    // delivery without registering again.
    reference.SetActive(false);
    observable.Deliver(ObserverCallback::Add, "a");
    EXPECT_TRUE(log.lines.empty());
    reference.SetActive(true);
    observable.Deliver(ObserverCallback::Update, "a");
    EXPECT_EQ(log.lines, std::vector<std::string>{"o update a"});
}

TEST(ObservableTest, DestroyedReferenceLeavesTheList) {
    Log log;
    auto observer = log.Observer("o");
    SampleObservable observable;
    {
        // Leaving the scope destroys the reference, which must unregister itself, or Deliver would
        // reach a dead entry.
        SampleReference reference(&observer, &observable);
        EXPECT_EQ(reference.GetObservable(), &observable);
        EXPECT_EQ(reference.GetObserver(), &observer);
    }
    observable.Deliver(ObserverCallback::Add, "a");
    EXPECT_TRUE(log.lines.empty());
}

TEST(ObservableTest, ModelResetDetachesReferencesUntilTheHolderRegistersAgain) {
    Log log;
    auto observer = log.Observer("o");
    auto old_model = std::make_unique<SampleObservable>();
    auto reference = std::make_unique<SampleReference>(&observer, old_model.get());
    // Destroying the observable nulls the surviving reference's GetObservable, so its destructor
    // has nothing left to unregister from.
    old_model.reset();
    EXPECT_EQ(reference->GetObservable(), nullptr);

    SampleObservable new_model;
    // A detached reference does not move to another observable, so the new model starts with no
    // observers.
    new_model.Deliver(ObserverCallback::Add, "a");
    EXPECT_TRUE(log.lines.empty());

    // The holder must build a new reference to observe the new model.
    reference = std::make_unique<SampleReference>(&observer, &new_model);  // destroys the detached one
    new_model.Deliver(ObserverCallback::Add, "b");
    EXPECT_EQ(log.lines, std::vector<std::string>{"o add b"});
}

TEST(ObservableTest, ReferenceMadeDuringDeliveryWaitsForTheNextChange) {
    Log log;
    auto late_observer = log.Observer("late");
    SampleObservable observable;
    std::unique_ptr<SampleReference> late;
    ModelLambdaObserver registering([&](const std::string&, ObserverCallback) {
        // The guard makes only one late reference, although this lambda runs on every delivery.
        if (!late) {
            late = std::make_unique<SampleReference>(&late_observer, &observable);
        }
    });
    SampleReference first(&registering, &observable);

    observable.Deliver(ObserverCallback::Add, "a");
    // The reference made during the Add delivery is not called for that same delivery.
    EXPECT_TRUE(log.lines.empty());
    observable.Deliver(ObserverCallback::Update, "a");
    EXPECT_EQ(log.lines, std::vector<std::string>{"late update a"});
}

// Regression: the delivery walks a copy of the list; an observer that
// re-registered another one left a dangling pointer in that copy.
TEST(ObservableTest, ReferenceDestroyedDuringDeliveryIsNotCalled) {
    Log log;
    auto victim_observer = log.Observer("victim");
    auto after_observer = log.Observer("after");
    SampleObservable observable;
    std::unique_ptr<SampleReference> victim;
    // Destroys victim, which is registered after killer, while killer is being called.
    ModelLambdaObserver killer([&](const std::string&, ObserverCallback) { victim.reset(); });
    SampleReference first(&killer, &observable);
    victim = std::make_unique<SampleReference>(&victim_observer, &observable);
    SampleReference after(&after_observer, &observable);

    observable.Deliver(ObserverCallback::Remove, "a");
    // The destroyed victim is skipped, but delivery still goes on to the observer registered after
    // it.
    EXPECT_EQ(log.lines, std::vector<std::string>{"after remove a"});
}

TEST(ObservableTest, ObserverMayResetTheModelDuringDelivery) {
    Log log;
    auto after_observer = log.Observer("after");
    auto model = std::make_unique<SampleObservable>();
    std::string id = "a";
    ModelLambdaObserver resetter([&](const std::string&, ObserverCallback) {
        // This destroys the observable while its Deliver is still running. The remaining reference
        // is detached by that destruction, so Deliver must call nothing more.
        model.reset();
        id = "changed";  // the delivered id was copied
    });
    SampleReference first(&resetter, model.get());
    SampleReference after(&after_observer, model.get());

    model->Deliver(ObserverCallback::Add, id);
    EXPECT_EQ(model, nullptr);
    EXPECT_TRUE(log.lines.empty()) << "detached references are not called";
    EXPECT_EQ(after.GetObservable(), nullptr);
}

}  // namespace
