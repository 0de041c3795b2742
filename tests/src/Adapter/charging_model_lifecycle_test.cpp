#include "Adapter/charging_model_lifecycle.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace plom {
namespace lifecycle_test {
namespace {

using basic_functions::ltpv::Parameter;
using Phase = ChargingModelLifecycle::Phase;

Parameter Minor(std::uint8_t minor) {
    Parameter parameter;
    parameter.p_u8MinorVersion = minor;
    return parameter;
}

/// One transition: what it is called, what it answers (none for one that
/// answers nothing), the phase after it and whether the charging service
/// then waits for a reset job to get its resources.
struct Step {
    std::string name;
    std::function<std::optional<bool>(ChargingModelLifecycle&)> call;
    std::optional<bool> answer;
    Phase phase;
    bool services_await;
};

using ResetAnswer = ChargingModelLifecycle::Reset;

// Answers whether the caller posts the job; the stored model removed first.
std::function<std::optional<bool>(ChargingModelLifecycle&)> Reset() {
    return [](ChargingModelLifecycle& lifecycle) {
        bool forgotten = false;
        const ResetAnswer answer = lifecycle.RequestReset([&forgotten] { return forgotten = true; });
        EXPECT_TRUE(forgotten);
        EXPECT_NE(answer, ResetAnswer::kRefused);
        return std::optional<bool>(answer == ResetAnswer::kPost);
    };
}
std::function<std::optional<bool>(ChargingModelLifecycle&)> TakeOver(std::uint8_t minor) {
    return [minor](ChargingModelLifecycle& lifecycle) { return lifecycle.TakeOver(Minor(minor)); };
}
// Answers whether the rebuild carries a set, and checks which and whether it
// keeps the stored model.
std::function<std::optional<bool>(ChargingModelLifecycle&)> Take(std::optional<std::uint8_t> minor,
                                                                 bool keeps_model = false) {
    return [minor, keeps_model](ChargingModelLifecycle& lifecycle) {
        const auto rebuild = lifecycle.TakeRequests();
        EXPECT_EQ(rebuild.keeps_model, keeps_model);
        EXPECT_EQ(rebuild.parameter.has_value(), minor.has_value());
        if (rebuild.parameter && minor) {
            EXPECT_EQ(rebuild.parameter->p_u8MinorVersion, *minor);
        }
        return std::optional<bool>(rebuild.parameter.has_value());
    };
}
std::function<std::optional<bool>(ChargingModelLifecycle&)> Rebuilt() {
    return [](ChargingModelLifecycle& lifecycle) { return lifecycle.Rebuilt(); };
}
std::function<std::optional<bool>(ChargingModelLifecycle&)> Resuming() {
    return [](ChargingModelLifecycle& lifecycle) {
        lifecycle.Resuming();
        return std::nullopt;
    };
}
std::function<std::optional<bool>(ChargingModelLifecycle&)> Resumed() {
    return [](ChargingModelLifecycle& lifecycle) { return lifecycle.Resumed(); };
}
std::function<std::optional<bool>(ChargingModelLifecycle&)> StandIn() {
    return [](ChargingModelLifecycle& lifecycle) {
        lifecycle.StandIn();
        return std::nullopt;
    };
}
// Answers whether the model in memory is outdated for a current set of 0.
std::function<std::optional<bool>(ChargingModelLifecycle&)> Outdated() {
    return [](ChargingModelLifecycle& lifecycle) { return lifecycle.ModelOutdated(Minor(0)); };
}
std::function<std::optional<bool>(ChargingModelLifecycle&)> Dropped() {
    return [](ChargingModelLifecycle& lifecycle) {
        lifecycle.JobDropped();
        return std::nullopt;
    };
}

void RunSteps(const std::vector<Step>& steps) {
    ChargingModelLifecycle lifecycle;
    EXPECT_EQ(lifecycle.GetPhase(), Phase::kIdle);
    EXPECT_FALSE(lifecycle.ServicesAwaitReset());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.call(lifecycle), step.answer);
        EXPECT_EQ(lifecycle.GetPhase(), step.phase);
        EXPECT_EQ(lifecycle.ServicesAwaitReset(), step.services_await);
    }
}

TEST(ChargingModelLifecycleTest, OneResetRunsThroughEveryPhase) {
    RunSteps({
        {"reset: post the job", Reset(), true, Phase::kPosted, true},
        {"job takes it", Take(std::nullopt), false, Phase::kRebuilding, true},
        {"rebuilt: install now", Rebuilt(), true, Phase::kInstalling, false},
        {"resuming", Resuming(), std::nullopt, Phase::kResuming, false},
        {"resumed: nothing more", Resumed(), false, Phase::kIdle, false},
        {"the next reset posts again", Reset(), true, Phase::kPosted, true},
    });
}

// A reset asked for while one waits or rebuilds is done by it; a takeover
// never is, since it brings a set.
TEST(ChargingModelLifecycleTest, ResetsCollapseIntoTheJobOnItsWayTakeoversDoNot) {
    RunSteps({
        {"reset", Reset(), true, Phase::kPosted, true},
        {"reset while it waits", Reset(), false, Phase::kPosted, true},
        {"job takes one rebuild", Take(std::nullopt), false, Phase::kRebuilding, true},
        {"reset while it rebuilds", Reset(), false, Phase::kRebuilding, true},
        {"takeover while it rebuilds", TakeOver(4), false, Phase::kRebuilding, true},
        {"rebuilt: the takeover waits, no install", Rebuilt(), false, Phase::kInstalling, true},
        {"reset while it installs", Reset(), false, Phase::kInstalling, true},
        {"resuming", Resuming(), std::nullopt, Phase::kResuming, true},
        {"resumed: post the next", Resumed(), true, Phase::kPosted, true},
        {"the next job takes the takeover alone", Take(4), true, Phase::kRebuilding, true},
        {"rebuilt", Rebuilt(), true, Phase::kInstalling, false},
    });
}

// Once the job resumes the queue, a request waits for the job it posts next.
TEST(ChargingModelLifecycleTest, RequestWhileResumingGoesToTheNextJob) {
    RunSteps({
        {"reset", Reset(), true, Phase::kPosted, true},
        {"take", Take(std::nullopt), false, Phase::kRebuilding, true},
        {"rebuilt", Rebuilt(), true, Phase::kInstalling, false},
        {"resuming", Resuming(), std::nullopt, Phase::kResuming, false},
        {"reset: no post, the job posts it", Reset(), false, Phase::kResuming, true},
        {"resumed: post it", Resumed(), true, Phase::kPosted, true},
    });
}

// Requests that wait together make one rebuild with the last set taken over.
TEST(ChargingModelLifecycleTest, WaitingRequestsRebuildWithTheLastSetTakenOver) {
    RunSteps({
        {"takeover 4", TakeOver(4), true, Phase::kPosted, true},
        {"reset", Reset(), false, Phase::kPosted, true},
        {"takeover 5", TakeOver(5), false, Phase::kPosted, true},
        {"one rebuild with 5", Take(5), true, Phase::kRebuilding, true},
    });
}

// Only the stop drops the job; its requests go with it, and a later request
// posts a job of its own.
TEST(ChargingModelLifecycleTest, DroppedJobTakesItsRequestsAlong) {
    RunSteps({
        {"takeover", TakeOver(4), true, Phase::kPosted, true},
        {"dropped", Dropped(), std::nullopt, Phase::kIdle, false},
        {"reset posts again", Reset(), true, Phase::kPosted, true},
        {"the job has the reset alone", Take(std::nullopt), false, Phase::kRebuilding, true},
    });
}

// The set taken over is in force at once for what comes after it; the model
// in memory is outdated while its rebuild waits, and, seeded from another
// set, until a rebuild has seeded that set.
TEST(ChargingModelLifecycleTest, SetTakenOverIsInForceBeforeItsRebuild) {
    ChargingModelLifecycle lifecycle;
    EXPECT_EQ(lifecycle.InForce(Minor(3)).p_u8MinorVersion, 3);
    EXPECT_FALSE(lifecycle.ModelOutdated(Minor(3)));
    lifecycle.TakeOver(Minor(4));
    EXPECT_EQ(lifecycle.InForce(Minor(3)).p_u8MinorVersion, 4);
    EXPECT_TRUE(lifecycle.ModelOutdated(Minor(3)));
    EXPECT_TRUE(lifecycle.ModelOutdated(Minor(4))) << "the rebuild waits";
    lifecycle.JobDropped();
    EXPECT_EQ(lifecycle.InForce(Minor(3)).p_u8MinorVersion, 4) << "a dropped job does not undo the takeover";
    EXPECT_TRUE(lifecycle.ModelOutdated(Minor(3)));
    EXPECT_FALSE(lifecycle.ModelOutdated(Minor(4))) << "seeded from the set taken over";
}

// The set that stands in for a stored one that could not be read is
// followed by a takeover that keeps the stored model; only the first, and a
// reset then still gets a rebuild of its own.
TEST(ChargingModelLifecycleTest, TakeoverInPlaceOfAnUnreadableSetKeepsTheModel) {
    RunSteps({
        {"stand in", StandIn(), std::nullopt, Phase::kIdle, false},
        {"takeover 3", TakeOver(3), true, Phase::kPosted, true},
        {"kept: not outdated", Outdated(), false, Phase::kPosted, true},
        {"the job keeps the model", Take(3, true), true, Phase::kRebuilding, true},
        {"reset while it rebuilds: not done by it", Reset(), false, Phase::kRebuilding, true},
        {"outdated by the reset", Outdated(), true, Phase::kRebuilding, true},
        {"rebuilt: the reset waits", Rebuilt(), false, Phase::kInstalling, true},
        {"resuming", Resuming(), std::nullopt, Phase::kResuming, true},
        {"resumed: post it", Resumed(), true, Phase::kPosted, true},
        {"the reset's own rebuild", Take(std::nullopt), false, Phase::kRebuilding, true},
        {"rebuilt", Rebuilt(), true, Phase::kInstalling, false},
        {"resuming", Resuming(), std::nullopt, Phase::kResuming, false},
        {"resumed", Resumed(), false, Phase::kIdle, false},
        {"the next takeover discards", TakeOver(4), true, Phase::kPosted, true},
        {"outdated", Outdated(), true, Phase::kPosted, true},
        {"its job drops the model", Take(4), true, Phase::kRebuilding, true},
    });
}

// A reset whose removal of the stored model fails adds nothing: no job, no
// outdated model, the waiting requests as they were.
TEST(ChargingModelLifecycleTest, ResetThatCannotForgetTheStoredModelChangesNothing) {
    ChargingModelLifecycle lifecycle;
    EXPECT_EQ(lifecycle.RequestReset([] { return false; }), ResetAnswer::kRefused);
    EXPECT_EQ(lifecycle.GetPhase(), Phase::kIdle);
    EXPECT_FALSE(lifecycle.ServicesAwaitReset());
    EXPECT_FALSE(lifecycle.ModelOutdated(Minor(0)));

    lifecycle.StandIn();
    EXPECT_TRUE(lifecycle.TakeOver(Minor(3)));
    EXPECT_EQ(lifecycle.RequestReset([] { return false; }), ResetAnswer::kRefused);
    EXPECT_FALSE(lifecycle.ModelOutdated(Minor(0))) << "only the takeover that keeps the model waits";
    EXPECT_TRUE(lifecycle.TakeRequests().keeps_model);
}

// kPrepSD saves the model unless a rebuild on its way drops it.
TEST(ChargingModelLifecycleTest, SaveOfTheModelIsLeftOutWhileARebuildWillDropIt) {
    ChargingModelLifecycle lifecycle;
    int saves = 0;
    const auto save = [&saves] {
        ++saves;
        return saves != 2;  // the second save fails
    };
    EXPECT_EQ(lifecycle.SaveModel(Minor(0), save), true);
    EXPECT_EQ(lifecycle.RequestReset([] { return true; }), ResetAnswer::kPost);
    EXPECT_EQ(lifecycle.SaveModel(Minor(0), save), std::nullopt);
    lifecycle.TakeRequests();
    lifecycle.Rebuilt();
    EXPECT_EQ(lifecycle.SaveModel(Minor(0), save), false) << "the rebuilt model, its save failing";
    lifecycle.Resuming();
    lifecycle.Resumed();
    lifecycle.TakeOver(Minor(4));
    EXPECT_EQ(lifecycle.SaveModel(Minor(0), save), std::nullopt);
    lifecycle.JobDropped();
    EXPECT_EQ(lifecycle.SaveModel(Minor(0), save), std::nullopt) << "still seeded from the set before";
    EXPECT_EQ(lifecycle.SaveModel(Minor(4), save), true);
    EXPECT_EQ(saves, 3);
}

// What a takeover asks of the storage is done in order, the stored model's
// step before the set's, each step tried only once the one before is done,
// and what the storage refuses stays owed. A move aside asked for stays one;
// a reset's removal of the stored model settles the model's step.
TEST(ChargingModelLifecycleTest, StorageStepsAreDoneInOrderAndOwedUntilTheStorageTakesThem) {
    using StoredModel = ChargingModelLifecycle::StoredModel;
    ChargingModelLifecycle lifecycle;
    std::vector<std::string> done;
    bool storage_takes = false;
    ChargingModelLifecycle::StorageSteps steps;
    steps.remove_model = [&] {
        done.push_back("remove");
        return storage_takes;
    };
    steps.keep_model_aside = [&](const std::string& reason) {
        done.push_back("aside: " + reason);
        return storage_takes;
    };
    steps.store_data_set = [&](const std::vector<std::uint8_t>& bytes) {
        done.push_back("store " + std::to_string(bytes.front()));
        return storage_takes;
    };
    EXPECT_TRUE(lifecycle.Settle(steps)) << "nothing owed";
    EXPECT_TRUE(done.empty());

    lifecycle.Owe(StoredModel::kRemoved);
    lifecycle.OweDataSet({3});
    EXPECT_FALSE(lifecycle.Settle(steps));
    EXPECT_EQ(done, std::vector<std::string>{"remove"}) << "the set waits for the model's step";
    lifecycle.Owe(StoredModel::kKeptAside, "breaks it");
    lifecycle.Owe(StoredModel::kRemoved);
    lifecycle.OweDataSet({4});
    EXPECT_EQ(lifecycle.ModelOwed(), StoredModel::kKeptAside) << "a move aside keeps the model";
    storage_takes = true;
    done.clear();
    EXPECT_TRUE(lifecycle.Settle(steps));
    EXPECT_EQ(done, (std::vector<std::string>{"aside: breaks it", "store 4"}));

    // Nothing owed: a storage that takes nothing is not even asked.
    storage_takes = false;
    done.clear();
    EXPECT_TRUE(lifecycle.Settle(steps));
    EXPECT_TRUE(done.empty());

    lifecycle.Owe(StoredModel::kKeptAside, "breaks it");
    EXPECT_EQ(lifecycle.RequestReset([] { return true; }), ResetAnswer::kPost);
    EXPECT_EQ(lifecycle.ModelOwed(), StoredModel::kStays) << "removed by the reset";
    EXPECT_TRUE(lifecycle.Settle(steps));
    EXPECT_TRUE(done.empty());
}

// Before the first seeding a data set waits (the last one), and only once.
TEST(ChargingModelLifecycleTest, DataSetWaitsForTheFirstSeeding) {
    ChargingModelLifecycle lifecycle;
    EXPECT_FALSE(lifecycle.Seeded());
    EXPECT_TRUE(lifecycle.DeferUntilSeeded({1}));
    EXPECT_TRUE(lifecycle.DeferUntilSeeded({2}));
    lifecycle.MarkSeeded();
    EXPECT_TRUE(lifecycle.Seeded());
    EXPECT_FALSE(lifecycle.DeferUntilSeeded({3}));
    EXPECT_EQ(lifecycle.TakeDeferred(), std::vector<std::uint8_t>{2});
    EXPECT_EQ(lifecycle.TakeDeferred(), std::nullopt);
}

}  // namespace
}  // namespace lifecycle_test
}  // namespace plom
