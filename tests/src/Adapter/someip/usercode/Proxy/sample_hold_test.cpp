#include "Adapter/someip/usercode/Proxy/sample_hold.h"

#include "support/vehicle_service_fixture.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <utility>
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
    /// A plug change, named "in" or "out".
    void Plug(bool connected) {
        const std::string name = connected ? "in" : "out";
        hold.Post(Feed::kPlugState, __FILE__, __LINE__,
                  SampleHold::PlugChange(connected, [this, name] { applied.push_back(name); }));
    }
    /// Holds what `send` posts as a rebuild would, then applies it: what applied.
    std::vector<std::string> HeldThrough(const std::function<void()>& send) {
        Queue().SetPause(true, true);
        send();
        Queue().SetPause(false, true);
        hold.Replay();
        DrainQueue();
        std::vector<std::string> copy;
        OnWorker([&] { copy = std::exchange(applied, {}); });
        return copy;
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

// Dropped while waiting or refused while paused, the latest of each feed
// between two plug changes is kept; a sample that comes after the pause runs
// after them, in the order they all came, and so does the replay of what is
// left.
TEST_F(SampleHoldTest, TheLatestOfEachFeedIsAppliedInTheOrderTheyCame) {
    std::promise<void> release;
    HoldWorker(release);
    Post(Feed::kExtendedInformations, "soc 40");
    Post(Feed::kPlugState, "plug out");
    Queue().SetPause(true, true);  // drops the two
    Post(Feed::kExtendedInformations, "soc 0");
    Post(Feed::kTime, "time 1");
    Post(Feed::kTime, "time 2");
    EXPECT_EQ(hold.Held(), 4U);  // soc 40, plug out, soc 0, time 2
    Queue().SetPause(false, true);
    release.set_value();
    Post(Feed::kPosition, "position");
    DrainQueue();
    EXPECT_EQ(Applied(), (std::vector<std::string>{"soc 40", "plug out", "soc 0", "time 2", "position"}));
    EXPECT_EQ(hold.Held(), 0U);

    // Refused again while the worker runs no sample: the replay applies them.
    Queue().SetPause(true, false);
    Post(Feed::kEstimatedTimes, "estimate");
    Post(Feed::kCoreInformations, "energy");
    Queue().SetPause(false, false);
    hold.Replay();
    DrainQueue();
    EXPECT_EQ(Applied(),
              (std::vector<std::string>{"soc 40", "plug out", "soc 0", "time 2", "position", "estimate", "energy"}));
}

// Each plug change is held in its order, the same state again joins it, and
// the readings between two changes belong to the stretch they came in: the
// first state of charge of each, which a session starts at, and the latest
// of each feed. Of a connector that bounces beyond the bound, the second and
// third changes go and the readings around them join.
TEST_F(SampleHoldTest, PlugChangesAreHeldInTheirOrder) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(HeldThrough([this] {
                  Post(Feed::kExtendedInformations, "soc 40");
                  Plug(false);
                  Post(Feed::kExtendedInformations, "soc 50");
                  Plug(true);
                  Post(Feed::kExtendedInformations, "soc 60");
                  Plug(true);
                  Post(Feed::kExtendedInformations, "soc 70");
              }),
              (Names{"soc 40", "out", "soc 50", "in", "soc 60", "soc 70"}));
    EXPECT_EQ(HeldThrough([this] {
                  Post(Feed::kTime, "time 1");
                  Plug(true);
                  Post(Feed::kExtendedInformations, "soc 40");
                  Post(Feed::kCoreInformations, "energy 1");
                  Post(Feed::kExtendedInformations, "soc 45");
                  Post(Feed::kCoreInformations, "energy 5");
                  Post(Feed::kExtendedInformations, "soc 50");
                  Post(Feed::kTime, "time 2");
                  Plug(false);
              }),
              (Names{"time 1", "in", "soc 40", "energy 5", "soc 50", "time 2", "out"}));
    EXPECT_EQ(HeldThrough([this] {
                  for (int i = 1; i <= 5; ++i) {
                      Plug(i % 2 == 0);
                      Post(Feed::kExtendedInformations, "soc " + std::to_string(i));
                  }
              }),
              (Names{"out", "soc 1", "soc 3", "in", "soc 4", "out", "soc 5"}));
}

// A flood of samples of every feed during one rebuild: never more held than
// the bound, and what applies changes the plug state at every change, ends
// in the state sent last, and applies the last sample of each other feed,
// after the last change when it came after it.
TEST_F(SampleHoldTest, AFloodKeepsTheBoundAndTheLastOfEachFeed) {
    std::mt19937 random(74);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> last(SampleHold::kFeeds);
        std::vector<bool> after_last_change(SampleHold::kFeeds, false);
        const auto names = HeldThrough([&] {
            for (int i = 0; i < 300; ++i) {
                const auto feed = static_cast<std::size_t>(random() % SampleHold::kFeeds);
                if (static_cast<Feed>(feed) == Feed::kPlugState) {
                    const bool connected = random() % 2 == 0;
                    Plug(connected);
                    const std::string state = connected ? "in" : "out";
                    // The same state again changes nothing.
                    if (state != last[feed]) {
                        after_last_change.assign(SampleHold::kFeeds, false);
                    }
                    last[feed] = state;
                } else {
                    last[feed] = std::to_string(feed) + "/" + std::to_string(i);
                    after_last_change[feed] = true;
                    Post(static_cast<Feed>(feed), last[feed]);
                }
                ASSERT_LE(hold.Held(), SampleHold::kMostHeld);
            }
        });
        std::vector<std::string> changes;
        std::copy_if(names.begin(), names.end(), std::back_inserter(changes),
                     [](const std::string& name) { return name == "in" || name == "out"; });
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), last[0]);
        EXPECT_EQ(std::adjacent_find(changes.begin(), changes.end()), changes.end());
        const auto last_change = std::find(names.rbegin(), names.rend(), changes.back()).base() - 1;
        for (std::size_t feed = 1; feed < SampleHold::kFeeds; ++feed) {
            if (last[feed].empty()) {
                continue;
            }
            const auto applied_at = std::find(names.begin(), names.end(), last[feed]);
            ASSERT_NE(applied_at, names.end()) << last[feed];
            EXPECT_EQ(applied_at > last_change, after_last_change[feed]) << last[feed];
        }
    }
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
