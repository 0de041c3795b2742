#include "Adapter/someip/usercode/Proxy/sample_hold.h"

#include "support/vehicle_service_fixture.h"

#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace plom {
namespace services {
namespace {

using Feed = SampleHold::Feed;

/// Samples that note their name on the worker, through a hold of the test's own.
class SampleHoldTest : public test_support::VehicleServiceTest {
protected:
    void Post(Feed feed, const std::string& name) {
        hold.Post(feed, __FILE__, __LINE__, [this, name] { applied.push_back(name); });
    }
    /// What was applied, read on the worker that writes it.
    std::vector<std::string> Applied() {
        std::vector<std::string> copy;
        OnWorker([&] { copy = applied; });
        return copy;
    }
    /// Keeps the worker in a job, as a rebuild does, until `release` is set.
    void HoldWorker(std::promise<void>& release) {
        Queue().Async(__FILE__, __LINE__, [released = release.get_future().share()] { released.wait(); }, {});
    }

    SampleHold hold;
    std::vector<std::string> applied;
};

// Dropped while waiting or refused while paused, the latest of each feed is
// kept; a sample that comes after the pause runs after them, in the order
// they all came, and so does the replay of what is left.
TEST_F(SampleHoldTest, TheLatestOfEachFeedIsAppliedInTheOrderTheyCame) {
    std::promise<void> release;
    HoldWorker(release);
    Post(Feed::kExtendedInformations, "soc 40");
    Post(Feed::kPlugState, "plug out");
    Queue().SetPause(true, true);  // drops the two
    Post(Feed::kExtendedInformations, "soc 0");
    Post(Feed::kTime, "time 1");
    Post(Feed::kTime, "time 2");
    EXPECT_EQ(hold.Held(), 3U);  // plug out, soc 0, time 2
    Queue().SetPause(false, true);
    release.set_value();
    Post(Feed::kPosition, "position");
    DrainQueue();
    EXPECT_EQ(Applied(), (std::vector<std::string>{"plug out", "soc 0", "time 2", "position"}));
    EXPECT_EQ(hold.Held(), 0U);

    // Refused again while the worker runs no sample: the replay applies them.
    Queue().SetPause(true, false);
    Post(Feed::kEstimatedTimes, "estimate");
    Post(Feed::kCoreInformations, "energy");
    Queue().SetPause(false, false);
    hold.Replay();
    DrainQueue();
    EXPECT_EQ(Applied(), (std::vector<std::string>{"plug out", "soc 0", "time 2", "position", "estimate", "energy"}));
}

// A replay the queue refuses leaves the samples held for the next one; once
// the deliveries end they are forgotten.
TEST_F(SampleHoldTest, AReplayRefusedKeepsTheSamplesAndDropForgetsThem) {
    Queue().SetPause(true, false);
    Post(Feed::kPlugState, "plug in");
    hold.Replay();
    EXPECT_EQ(hold.Held(), 1U);
    Queue().SetPause(false, false);
    hold.Replay();
    DrainQueue();
    EXPECT_EQ(Applied(), std::vector<std::string>{"plug in"});

    Queue().SetPause(true, false);
    Post(Feed::kPlugState, "plug out");
    hold.Drop();
    Queue().SetPause(false, false);
    hold.Replay();
    Post(Feed::kTime, "time");
    DrainQueue();
    EXPECT_EQ(Applied(), (std::vector<std::string>{"plug in", "time"}));
}

}  // namespace
}  // namespace services
}  // namespace plom
