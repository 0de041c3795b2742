/*
 * Tests Connect_backoff, which keeps a wait per host key before the next connect attempt. attempt
 * records a try at a given time, wait reports what is left of that wait at a time, and proven
 * forgets a host's tries. A table of bounded size drops entries to make room for new hosts.
 */
#include "com/someip/connect_backoff.h"

#include <gtest/gtest.h>
#include <vector>

namespace connect_backoff_test {

namespace sip = ac::com::someip;
using sip::Connect_backoff;
using sip::Someip_bounds;
using sip::Time;
using std::chrono::milliseconds;

const Time k_start{std::chrono::hours(1)};
const std::uint32_t k_host = 0x7F000002;

TEST(ConnectBackoffTest, AHostTriedWaitsTwiceAsLongAfterEachAttemptInARowUpToTheLimit) {
    Connect_backoff backoff;
    // A host never tried has nothing to wait for.
    EXPECT_EQ(backoff.wait(k_host, k_start), milliseconds(0));
    // Each attempt, none made, as soon as the last wait is over: 1, 2, 4, 8, 16, 32, 32 s.
    std::vector<milliseconds> waits;
    Time at = k_start;
    for (int i = 0; i < 7; ++i) {
        backoff.attempt(k_host, at);
        const auto wait = std::chrono::duration_cast<milliseconds>(backoff.wait(k_host, at));
        waits.push_back(wait);
        // Stepping to exactly the end of each wait shows the wait reads zero at that instant, and
        // makes the next attempt one in a row.
        at += wait;
        EXPECT_EQ(backoff.wait(k_host, at), milliseconds(0)) << "over after its time";
    }
    EXPECT_EQ(waits,
              (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000), milliseconds(4000), milliseconds(8000),
                                         milliseconds(16000), milliseconds(32000), milliseconds(32000)}));
    // Waits are kept per host, so the tries above leave any other key untouched.
    EXPECT_EQ(backoff.wait(0x7F000003, k_start), milliseconds(0)) << "another host";
}

TEST(ConnectBackoffTest, AConnectionThatServedItsPurposeOrALongQuietForgetsTheAttempts) {
    const auto limit = Someip_bounds::connect_backoff_limit;
    Connect_backoff backoff;
    backoff.attempt(k_host, k_start);
    backoff.attempt(k_host, k_start + milliseconds(1000));  // waits 2 s
    // After proven, the next attempt starts again from the first wait, not the 4 s a third try in
    // a row would get.
    backoff.proven(k_host);
    EXPECT_EQ(backoff.wait(k_host, k_start + milliseconds(1000)), milliseconds(0));
    backoff.attempt(k_host, k_start + milliseconds(2000));
    EXPECT_EQ(backoff.wait(k_host, k_start + milliseconds(2000)), Someip_bounds::connect_backoff);
    // An attempt the limit after the last wait ended waits the first wait again.
    backoff.attempt(k_host, k_start + milliseconds(3000) + limit);
    EXPECT_EQ(backoff.wait(k_host, k_start + milliseconds(3000) + limit), Someip_bounds::connect_backoff);
}

TEST(ConnectBackoffTest, AFullTableForgetsTheHostsWhoseWaitIsOverThenTheOneWhoseWaitEndsFirst) {
    Connect_backoff backoff(3);
    for (std::uint32_t host = 1; host <= 3; ++host) {
        backoff.attempt(host, k_start + milliseconds(host * 100));
    }
    // At 1.15 s the wait of host 1 is over: it makes room.
    backoff.attempt(4, k_start + milliseconds(1150));
    EXPECT_EQ(backoff.size(), 3U);
    EXPECT_GT(backoff.wait(2, k_start + milliseconds(1150)), milliseconds(0));
    // None over: host 2's ends first.
    backoff.attempt(5, k_start + milliseconds(1160));
    EXPECT_EQ(backoff.size(), 3U);
    // Hosts 1 to 3, tried at 100, 200 and 300 ms, wait until 1100, 1200 and 1300 ms. Host 4
    // replaced host 1 and waits until 2150 ms, so at 1160 ms host 2's wait ends first; it is
    // dropped and its wait reads zero.
    EXPECT_EQ(backoff.wait(2, k_start + milliseconds(1160)), milliseconds(0));
    EXPECT_GT(backoff.wait(3, k_start + milliseconds(1160)), milliseconds(0));
}

}  // namespace connect_backoff_test
