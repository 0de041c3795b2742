#include "com/someip/connect_backoff.h"

#include <gtest/gtest.h>
#include <vector>

namespace connect_backoff_test {

namespace sip = ac::com::someip;
using sip::Connect_backoff;
using sip::Peer;
using sip::Someip_bounds;
using sip::Time;
using std::chrono::milliseconds;

const Time k_start{std::chrono::hours(1)};
const Peer k_endpoint{0x7F000002, 30501};

TEST(ConnectBackoffTest, AnEndpointTriedWaitsTwiceAsLongAfterEachAttemptInARowUpToTheLimit) {
    Connect_backoff backoff;
    EXPECT_EQ(backoff.wait(k_endpoint, k_start), milliseconds(0));
    // Each attempt, none made, as soon as the last wait is over: 1, 2, 4, 8, 16, 32, 32 s.
    std::vector<milliseconds> waits;
    Time at = k_start;
    for (int i = 0; i < 7; ++i) {
        backoff.attempt(k_endpoint, at);
        const auto wait = std::chrono::duration_cast<milliseconds>(backoff.wait(k_endpoint, at));
        waits.push_back(wait);
        at += wait;
        EXPECT_EQ(backoff.wait(k_endpoint, at), milliseconds(0)) << "over after its time";
    }
    EXPECT_EQ(waits,
              (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000), milliseconds(4000), milliseconds(8000),
                                         milliseconds(16000), milliseconds(32000), milliseconds(32000)}));
    EXPECT_EQ(backoff.wait(Peer{0x7F000002, 30502}, k_start), milliseconds(0)) << "another port of the address";
}

TEST(ConnectBackoffTest, AConnectionMadeOrALongQuietForgetsTheAttempts) {
    const auto limit = Someip_bounds::connect_backoff_limit;
    Connect_backoff backoff;
    backoff.attempt(k_endpoint, k_start);
    backoff.attempt(k_endpoint, k_start + milliseconds(1000));  // waits 2 s
    backoff.connected(k_endpoint);
    EXPECT_EQ(backoff.wait(k_endpoint, k_start + milliseconds(1000)), milliseconds(0));
    backoff.attempt(k_endpoint, k_start + milliseconds(2000));
    EXPECT_EQ(backoff.wait(k_endpoint, k_start + milliseconds(2000)), Someip_bounds::connect_backoff);
    // An attempt the limit after the last wait ended waits the first wait again.
    backoff.attempt(k_endpoint, k_start + milliseconds(3000) + limit);
    EXPECT_EQ(backoff.wait(k_endpoint, k_start + milliseconds(3000) + limit), Someip_bounds::connect_backoff);
}

TEST(ConnectBackoffTest, AFullTableForgetsTheEndpointsWhoseWaitIsOverThenTheOneWhoseWaitEndsFirst) {
    Connect_backoff backoff(3);
    for (std::uint16_t port = 1; port <= 3; ++port) {
        backoff.attempt(Peer{1, port}, k_start + milliseconds(port * 100));
    }
    // At 1.15 s the wait of port 1 is over: it makes room.
    backoff.attempt(Peer{1, 4}, k_start + milliseconds(1150));
    EXPECT_EQ(backoff.size(), 3U);
    EXPECT_GT(backoff.wait(Peer{1, 2}, k_start + milliseconds(1150)), milliseconds(0));
    // None over: port 2's ends first.
    backoff.attempt(Peer{1, 5}, k_start + milliseconds(1160));
    EXPECT_EQ(backoff.size(), 3U);
    EXPECT_EQ(backoff.wait(Peer{1, 2}, k_start + milliseconds(1160)), milliseconds(0));
    EXPECT_GT(backoff.wait(Peer{1, 3}, k_start + milliseconds(1160)), milliseconds(0));
}

}  // namespace connect_backoff_test
