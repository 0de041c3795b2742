/*
 * Tests Element's id, its property bits and its change notification. PlainElement covers the base
 * behaviour, and SampleElement supplies setters that notify. Outside a batch each setter notifies
 * at once; BeginUpdate opens a batch, and the first FinishUpdate sends at most one notification
 * for it. RegisterObserver returns an ElementObserverReference whose lifetime, active state and
 * Call decide whether a callback runs, and UnregisterObserver removes registrations by observer or
 * by reference. The later tests call back into the element during a pass to remove registrations,
 * add them, change values or destroy the element, and then check which callbacks still run.
 */
#include "BasicFunctions/model/element.h"

#include "BasicFunctions/model/element_observer.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "ara/rest/uuid.h"
#include "support/element_pattern.h"
#include "support/sample_element.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using basic_functions::model::Element;
using basic_functions::model::ElementObserver;
using basic_functions::model::ElementObserverReference;
using test_support::NotificationCounter;
using test_support::SampleElement;

// The smallest concrete Element, for tests that need no setters. The static local keeps the
// returned reference valid after the call.
class PlainElement : public Element {
public:
    explicit PlainElement(const std::string& id) : Element(id) {}
    const std::string& GetSpecName() const override {
        static const std::string name = "PlainElement";
        return name;
    }
};

// The observer-object form of registration; it keeps the ids it was told, in order.
class RecordingObserver final : public ElementObserver {
public:
    void UpdateElementCallback(const std::string& id) override { ids.push_back(id); }
    std::vector<std::string> ids;
};

TEST(ElementTest, EmptyIdGetsFreshUuidOtherIdsAreKeptVerbatim) {
    // Two empty ids must give two different version-5 UUIDs, and each must come back unchanged
    // after a parse and print.
    const PlainElement first("");
    const PlainElement second("");
    const auto uuid = ara::rest::Uuid::Parse(first.GetID());
    ASSERT_TRUE(uuid.has_value()) << first.GetID();
    EXPECT_EQ(uuid->ToString(), first.GetID());
    EXPECT_EQ(uuid->GetVersion(), 5);
    EXPECT_NE(first.GetID(), second.GetID());

    // Any non-empty id is kept as given, even with spaces or when it does not parse as a UUID.
    for (const std::string id : {"ab", " x ", "NOT-A-UUID"}) {
        EXPECT_EQ(PlainElement(id).GetID(), id);
    }
}

TEST(ElementTest, PropertyFlagsReachBit63AndLeaveOtherBitsAlone) {
    PlainElement element("e");
    // All 64 bits start clear.
    for (unsigned char p = 0; p < 64; ++p) {
        EXPECT_FALSE(element.IsPropertySet(p));
    }
    // Bits 63, 1 and 5 are set together, and clearing one of them must leave the others as they
    // were.
    element.MarkPropertyAsSet(63);
    element.MarkPropertyAsSet(1);
    element.MarkPropertyAsSet(5);
    EXPECT_TRUE(element.IsPropertySet(63));
    element.ClearProperty(5);
    EXPECT_FALSE(element.IsPropertySet(5));
    EXPECT_TRUE(element.IsPropertySet(1));
    EXPECT_TRUE(element.IsPropertySet(63));
    element.ClearProperty(63);
    EXPECT_FALSE(element.IsPropertySet(63));
    EXPECT_TRUE(element.IsPropertySet(1));
}

// Numbers 64 and up end the process instead of being ignored or wrapped, so each call runs in a
// death test; the empty pattern accepts any message.
TEST(ElementDeathTest, PropertyNumberAbove63EndsTheProcess) {
    PlainElement element("e");
    EXPECT_DEATH(element.IsPropertySet(64), "");
    EXPECT_DEATH(element.MarkPropertyAsSet(64), "");
    EXPECT_DEATH(element.ClearProperty(255), "");
}

TEST(ElementTest, FlagsChangeWithoutNotification) {
    PlainElement element("e");
    NotificationCounter counter(element);
    // Marking and clearing bits is bookkeeping only, and the counter shows that no observer was
    // called.
    element.MarkPropertyAsSet(3);
    element.ClearProperty(3);
    EXPECT_EQ(counter.Count(), 0u);
}

// Each step is a call on the element; the table gives the notifications seen
// after the whole sequence.
TEST(ElementTest, BatchesNotifyAtMostOnceAtTheirFirstFinish) {
    enum Step { Begin, Finish, Change };
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::size_t notifications;
    } cases[] = {
        {"change outside a batch", {Change, Change}, 2},
        {"three changes in a batch", {Begin, Change, Change, Change, Finish}, 1},
        {"batch without change", {Begin, Finish}, 0},
        {"finish without batch", {Finish}, 0},
        {"batches do not nest", {Begin, Begin, Change, Finish, Finish}, 1},
        {"change after the batch", {Begin, Change, Finish, Change}, 2},
    };
    // Each case gets a fresh element and counter. In the nesting case, the first Finish closes the
    // batch and sends its one notification, and the second Finish finds no batch open.
    for (const auto& c : cases) {
        SampleElement element("e");
        NotificationCounter counter(element);
        for (const Step step : c.steps) {
            switch (step) {
                case Begin:
                    element.BeginUpdate();
                    break;
                case Finish:
                    element.FinishUpdate();
                    break;
                case Change:
                    // The same value each time: two calls outside a batch still give two
                    // notifications, even though the second changes nothing.
                    element.SetFlag(true);
                    break;
            }
        }
        EXPECT_EQ(counter.Count(), c.notifications) << c.what;
    }
}

TEST(ElementTest, NothingIsToldBeforeTheFinish) {
    SampleElement element("e");
    NotificationCounter counter(element);
    element.BeginUpdate();
    element.SetCount(1);
    element.SetName("n");
    // Two different setters in one batch stay silent until FinishUpdate, which then sends a single
    // notification.
    EXPECT_EQ(counter.Count(), 0u);
    element.FinishUpdate();
    EXPECT_EQ(counter.Count(), 1u);
}

TEST(ElementTest, ChangeByObserverDuringFinishNotifiesAtOnce) {
    SampleElement element("e");
    std::vector<std::string> seen;
    // The callback reads the name when it runs, so the list shows the value each pass saw.
    auto registration = element.RegisterObserver([&](const std::string&) {
        seen.push_back(element.GetName());
        if (element.GetName() == "first") {
            element.SetName("second");  // the batch is over: its own pass
        }
    });
    element.BeginUpdate();
    element.SetName("first");
    element.FinishUpdate();
    // The inner SetName notified at once inside the outer callback, so the observer ran twice. The
    // check for "first" stops a third pass.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST(ElementTest, ObserversAreCalledInRegistrationOrderWithTheId) {
    SampleElement element("e");
    RecordingObserver observer;
    std::vector<std::string> order;
    // The observer object sits between the two callbacks. order records only the callbacks, and
    // the observer keeps its own list.
    auto first = element.RegisterObserver([&](const std::string& id) { order.push_back("callback " + id); });
    auto second = element.RegisterObserver(&observer);
    auto third = element.RegisterObserver([&](const std::string& id) { order.push_back("last " + id); });
    // Each registration is called once, with the element's id e.
    element.SetFlag(true);
    EXPECT_EQ(order, (std::vector<std::string>{"callback e", "last e"}));
    EXPECT_EQ(observer.ids, std::vector<std::string>{"e"});
}

TEST(ElementTest, RegistrationMadeDuringPassWaitsForTheNextChange) {
    SampleElement element("e");
    std::unique_ptr<ElementObserverReference> late;
    int late_calls = 0;
    auto registering = element.RegisterObserver([&](const std::string&) {
        // This check registers only once; without it, every pass would add another registration.
        if (!late) {
            late = element.RegisterObserver([&](const std::string&) { ++late_calls; });
        }
    });
    element.SetFlag(true);
    // It was registered during the first pass, so that pass did not call it.
    EXPECT_EQ(late_calls, 0);
    element.SetFlag(false);
    EXPECT_EQ(late_calls, 1);
}

TEST(ElementTest, InactiveRegistrationHearsOnlyLaterChangesOnceActiveAgain) {
    SampleElement element("e");
    NotificationCounter counter(element);
    int calls = 0;
    auto registration = element.RegisterObserver([&](const std::string&) { ++calls; });

    // The element still notifies while this registration is inactive; the counter, a separate
    // registration, hears both changes.
    registration->SetActive(false);
    EXPECT_FALSE(registration->IsActive());
    element.SetCount(1);
    EXPECT_EQ(calls, 0);
    registration->SetActive(true);
    EXPECT_EQ(calls, 0) << "nothing replayed";
    element.SetCount(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(counter.Count(), 2u);
}

TEST(ElementTest, RegistrationSwitchedInactiveBeforeItsTurnIsSkipped) {
    SampleElement element("e");
    std::unique_ptr<ElementObserverReference> second;
    int second_calls = 0;
    // second is assigned before any change, so by the time this callback runs it is set, and it
    // switches the next registration off within the same pass.
    auto first = element.RegisterObserver([&](const std::string&) { second->SetActive(false); });
    second = element.RegisterObserver([&](const std::string&) { ++second_calls; });
    element.SetFlag(true);
    EXPECT_EQ(second_calls, 0);
}

TEST(ElementTest, DestroyingElementFirstLeavesRegistrationHarmless) {
    int calls = 0;
    auto element = std::make_unique<SampleElement>("e");
    auto registration = element->RegisterObserver([&](const std::string&) { ++calls; });
    // The registration outlives its element, so Call and destruction afterwards must do nothing.
    element.reset();
    registration->Call();
    registration.reset();
    EXPECT_EQ(calls, 0);
}

TEST(ElementTest, DestroyingRegistrationFirstTakesItOff) {
    SampleElement element("e");
    int calls = 0;
    auto registration = element.RegisterObserver([&](const std::string&) { ++calls; });
    // Destroying the reference is enough to remove the registration.
    registration.reset();
    element.SetFlag(true);
    EXPECT_EQ(calls, 0);
}

TEST(ElementTest, UnregisterTakesOffEveryRegistrationOfTheObserver) {
    SampleElement element("e");
    RecordingObserver observer;
    NotificationCounter counter(element);
    auto first = element.RegisterObserver(&observer);
    // The same observer object registered twice is called twice for each change.
    auto second = element.RegisterObserver(&observer);
    element.SetFlag(true);
    EXPECT_EQ(observer.ids.size(), 2u);

    // The cast gives the null pointer the observer type, which selects the removal by observer
    // object.
    element.UnregisterObserver(static_cast<ElementObserver*>(nullptr));  // callbacks stay
    element.UnregisterObserver(&observer);
    element.SetFlag(false);
    // Call on a registration removed by UnregisterObserver delivers nothing. The counter's 2 comes
    // from the two SetFlag calls.
    first->Call();
    EXPECT_EQ(observer.ids.size(), 2u);
    EXPECT_EQ(counter.Count(), 2u) << "other registrations stay";
}

TEST(ElementTest, UnregisterOneReferenceAndIgnoreForeignOnes) {
    SampleElement element("e");
    SampleElement other("o");
    int calls = 0;
    int other_calls = 0;
    auto registration = element.RegisterObserver([&](const std::string&) { ++calls; });
    auto foreign = other.RegisterObserver([&](const std::string&) { ++other_calls; });

    element.UnregisterObserver(foreign.get());  // not on this element: nothing happens
    // Removes only this reference from the element; the reference object itself stays alive until
    // the reset below.
    element.UnregisterObserver(registration.get());
    element.SetFlag(true);
    other.SetFlag(true);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(other_calls, 1);
    registration.reset();
    foreign.reset();
    other.SetFlag(false);  // the foreign registration took itself off
}

TEST(ElementTest, CallDeliversOneNotification) {
    SampleElement element("e");
    RecordingObserver observer;
    std::vector<std::string> ids;
    auto by_callback = element.RegisterObserver([&](const std::string& id) { ids.push_back(id); });
    auto by_observer = element.RegisterObserver(&observer);
    // A registration holding an empty std::function: Call does nothing, and a pass skips it.
    auto empty = element.RegisterObserver(std::function<void(const std::string&)>());
    by_callback->Call();
    by_observer->Call();
    empty->Call();
    EXPECT_EQ(ids, std::vector<std::string>{"e"});
    EXPECT_EQ(observer.ids, std::vector<std::string>{"e"});
    element.SetFlag(true);  // the empty registration is skipped
    // One notification from Call and one from the pass.
    EXPECT_EQ(ids.size(), 2u);
}

// Regression: the pass walks a copy of the registration list; a callback that
// destroyed a later registration left a dangling pointer in that copy.
TEST(ElementNotificationSafetyTest, RegistrationDestroyedByEarlierCallbackIsNotCalled) {
    SampleElement element("e");
    std::unique_ptr<ElementObserverReference> victim;
    int victim_calls = 0;
    // killer runs first and destroys victim before victim's turn in the same pass.
    auto killer = element.RegisterObserver([&](const std::string&) { victim.reset(); });
    victim = element.RegisterObserver([&](const std::string&) { ++victim_calls; });
    // Registered after victim, so its count shows that the pass went on past the removed
    // registration.
    NotificationCounter after(element);

    element.SetFlag(true);
    EXPECT_EQ(victim_calls, 0);
    EXPECT_EQ(after.Count(), 1u) << "the rest of the pass goes on";
}

// Regression: a callback that destroys its own registration destroyed the
// callable (and its captures) while it was still running.
TEST(ElementNotificationSafetyTest, CallbackMayDestroyItsOwnRegistration) {
    SampleElement element("e");
    std::unique_ptr<ElementObserverReference> self;
    std::string seen;
    const std::string captured(100, 'x');  // heap-allocated inside the closure's copy
    // The closure holds its own copy of captured. The callback destroys its own registration and
    // then still reads that copy.
    self = element.RegisterObserver([&self, &seen, captured](const std::string& id) {
        self.reset();
        seen = captured + id;  // uses the closure after its registration is gone
    });
    element.SetFlag(true);
    EXPECT_EQ(seen, captured + "e");
    // The reset through the captured reference left the outer pointer null.
    EXPECT_EQ(self, nullptr);
    element.SetFlag(false);  // nothing left to call
}

TEST(ElementNotificationSafetyTest, CallbackMayDestroyTheElement) {
    auto element = std::make_unique<SampleElement>("e");
    int later_calls = 0;
    std::string seen_id;
    // Destroys the element from inside the pass that FinishUpdate starts, so FinishUpdate must
    // return without touching the freed element.
    auto destroyer = element->RegisterObserver([&](const std::string& id) {
        element.reset();
        seen_id = id;  // the id stays readable
    });
    // It comes after destroyer, so it would run only if the pass went on after the element was
    // gone.
    auto later = element->RegisterObserver([&](const std::string&) { ++later_calls; });

    element->BeginUpdate();
    element->SetFlag(true);
    element->FinishUpdate();
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(seen_id, "e");
    EXPECT_EQ(later_calls, 0) << "registrations of a destroyed element are not called";
    // Both references are destroyed after their element, and this must do no harm.
    later.reset();
    destroyer.reset();
}

TEST(ElementNotificationSafetyTest, RegistrationDestroyedInNestedPassIsSkippedByOuterPass) {
    SampleElement element("e");
    std::unique_ptr<ElementObserverReference> victim;
    int victim_calls = 0;
    // SetCount(1) starts the outer pass. This callback's SetCount(2) starts a nested pass that
    // runs killer and skips victim before the outer pass reaches them.
    auto changer = element.RegisterObserver([&](const std::string&) {
        if (element.GetCount() == 1) {
            element.SetCount(2);  // nested pass on the same element
        }
    });
    auto killer = element.RegisterObserver([&](const std::string&) { victim.reset(); });
    // The outer pass must also see that victim was destroyed in the nested pass, and skip it.
    victim = element.RegisterObserver([&](const std::string&) { ++victim_calls; });

    element.SetCount(1);
    EXPECT_EQ(victim_calls, 0);
}

TEST(ElementNotificationSafetyTest, RegistrationTakenOffDuringPassIsNotCalled) {
    SampleElement element("e");
    RecordingObserver observer;
    // Runs before observed and unregisters its observer object, so the same pass skips observed.
    auto unhooker = element.RegisterObserver([&](const std::string&) { element.UnregisterObserver(&observer); });
    auto observed = element.RegisterObserver(&observer);
    element.SetFlag(true);
    EXPECT_TRUE(observer.ids.empty());
}

}  // namespace
