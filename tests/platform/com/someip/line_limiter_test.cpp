/*
 * Tests a log limiter keyed by line kind, peer address and a third value. Each key gets at most
 * one line per log_interval, and the admitted line reports how many were held back. Each line kind
 * across all peers also has a burst and then a steady rate. The table of keys is emptied whole
 * once full, which drops the counts it held.
 */
#include "com/someip/line_limiter.h"

#include <gtest/gtest.h>

namespace line_limiter_test {

namespace sip = ac::com::someip;
using Line = sip::Line_limiter::Line;
using sip::Someip_bounds;
using std::chrono::milliseconds;

class LineLimiterTest : public ::testing::Test {
protected:
    sip::Time now{std::chrono::hours(1)};
    // The limiter reads the fixture's now through this lambda, so a test moves time by assigning
    // to now.
    sip::Line_limiter limiter{[this] { return now; }};
};

TEST_F(LineLimiterTest, ALineAboutOnePeerGoesOutOnceAnIntervalWithTheCountLeftOut) {
    ASSERT_TRUE(limiter.admit(Line::refused, 1, 0));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(limiter.admit(Line::refused, 1, 0));
    }
    // Another subject, line or peer has its own interval.
    EXPECT_TRUE(limiter.admit(Line::refused, 1, 7));
    EXPECT_TRUE(limiter.admit(Line::lost, 1, 0));
    EXPECT_TRUE(limiter.admit(Line::refused, 2, 0));

    // One millisecond short of the interval still counts as inside it.
    now += Someip_bounds::log_interval - milliseconds(1);
    EXPECT_FALSE(limiter.admit(Line::refused, 1, 0));
    now += milliseconds(1);
    const auto next = limiter.admit(Line::refused, 1, 0);
    ASSERT_TRUE(next);
    // Six were held back: five in the loop and one just above.
    EXPECT_EQ(next->suppressed, 6U);
    // Nothing of this line kind was held back across peers, because peers 7 and 2 went out.
    EXPECT_EQ(next->suppressed_all_peers, 0U);
}

TEST_F(LineLimiterTest, EachRecordAboutAllPeersGoesOutInABurstThenAtItsRate) {
    std::uint32_t address = 1;
    // Every peer here is new, so only the record's burst can hold lines back.
    for (std::size_t i = 0; i < Someip_bounds::log_record_burst; ++i) {
        ASSERT_TRUE(limiter.admit(Line::found, address++, 0)) << i;
    }
    // The burst is spent, so even lines about new peers are left out.
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(limiter.admit(Line::found, address++, 0));
    }
    EXPECT_TRUE(limiter.admit(Line::lost, address, 0)) << "another record has its own rate";
    now += Someip_bounds::log_record_period;
    // One record period frees one line, which reports the ten left out; the line after it is held
    // back again.
    const auto next = limiter.admit(Line::found, address++, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->suppressed_all_peers, 10U);
    EXPECT_FALSE(limiter.admit(Line::found, address++, 0));
}

TEST_F(LineLimiterTest, TheTableOfLinesLoggedIsEmptiedWholeWhenFull) {
    ASSERT_TRUE(limiter.admit(Line::refused, 0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(limiter.admit(Line::refused, 0, 0));
    }
    // Lines about as many other peers as fill the table (their record's rate leaves them out).
    for (std::uint32_t address = 1; address < Someip_bounds::logged_lines; ++address) {
        limiter.admit(Line::refused, address, 0);
    }
    now += Someip_bounds::log_interval;
    const auto next = limiter.admit(Line::refused, 0, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->suppressed, 0U) << "the three left out were forgotten with the table";
}

}  // namespace line_limiter_test
