/*
 * Checks ModelLambdaObserver, which adapts the ModelObserver callbacks to lambdas. It takes either
 * one generic callback that receives the element id and an ObserverCallback kind, or three
 * per-kind callbacks for add, update and remove. Null or empty callbacks are skipped instead of
 * being invoked.
 */
#include "BasicFunctions/model/model_lambda_observer.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using basic_functions::model::ModelLambdaObserver;
using basic_functions::model::ModelObserver;
using basic_functions::model::ObserverCallback;

TEST(ModelLambdaObserverTest, GenericCallbackGetsIdAndKind) {
    std::vector<std::pair<std::string, ObserverCallback>> seen;
    ModelLambdaObserver observer([&](const std::string& id, ObserverCallback kind) { seen.emplace_back(id, kind); });
    // Calling through the base reference proves the three callbacks are virtual overrides.
    ModelObserver& base = observer;
    base.AddElementCallback("a");
    base.UpdateElementCallback("b");
    base.RemoveElementCallback("c");
    const std::vector<std::pair<std::string, ObserverCallback>> expected{
        {"a", ObserverCallback::Add}, {"b", ObserverCallback::Update}, {"c", ObserverCallback::Remove}};
    EXPECT_EQ(seen, expected);
    // The kind numbers are fixed because the Log in the observable tests indexes its name table by
    // them.
    EXPECT_EQ(static_cast<int>(ObserverCallback::Add), 0);
    EXPECT_EQ(static_cast<int>(ObserverCallback::Update), 1);
    EXPECT_EQ(static_cast<int>(ObserverCallback::Remove), 2);
}

TEST(ModelLambdaObserverTest, PerKindCallbacksGetOnlyTheirOwnKind) {
    std::vector<std::string> seen;
    ModelLambdaObserver observer([&](const std::string& id) { seen.push_back("add " + id); },
                                 [&](const std::string& id) { seen.push_back("update " + id); },
                                 [&](const std::string& id) { seen.push_back("remove " + id); });
    // The calls come in a different order from the constructor arguments, showing each lambda is
    // bound to its kind and not to call order.
    observer.RemoveElementCallback("1");
    observer.AddElementCallback("2");
    observer.UpdateElementCallback("3");
    EXPECT_EQ(seen, (std::vector<std::string>{"remove 1", "add 2", "update 3"}));
}

TEST(ModelLambdaObserverTest, UnsetCallbacksAreSkipped) {
    std::vector<std::string> seen;
    // Add and remove are null, so only the update lambda runs.
    ModelLambdaObserver observer(
        nullptr, [&](const std::string& id) { seen.push_back(id); }, nullptr);
    observer.AddElementCallback("a");
    observer.UpdateElementCallback("b");
    observer.RemoveElementCallback("c");
    EXPECT_EQ(seen, std::vector<std::string>{"b"});

    // A default-constructed empty generic callback must also be skipped; invoking an empty
    // std::function would throw std::bad_function_call.
    ModelLambdaObserver empty{ModelLambdaObserver::GenericCallback()};
    empty.AddElementCallback("a");
}

}  // namespace
