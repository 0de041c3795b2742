#include "posix/descriptor_budget.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using posix::CappedConnections;
using posix::kOwnDescriptors;

class DescriptorBudgetTest : public ::testing::Test {
protected:
    void TearDown() override { posix::PlanConnections(0, {}); }
    static void Plan(std::size_t limit) {
        posix::PlanConnections(limit, {{"SOME/IP over TCP", 256}, {"REST", 512}, {"state socket", 16}});
    }
};

TEST_F(DescriptorBudgetTest, CapsStayWhileTheLimitLeavesTheProcessItsOwn) {
    EXPECT_EQ(CappedConnections(256), 256U) << "without a plan";
    for (const std::size_t limit : {kOwnDescriptors + 784, std::size_t{1} << 20}) {
        Plan(limit);
        EXPECT_EQ(CappedConnections(256), 256U) << limit;
        EXPECT_EQ(CappedConnections(512), 512U) << limit;
        EXPECT_EQ(posix::DescriptorShortage(), "") << limit;
    }
}

TEST_F(DescriptorBudgetTest, BelowThatEachCapTakesItsShareOfWhatIsLeftAndOneAtLeast) {
    struct Case {
        std::size_t limit;
        std::size_t someip, rest, state;
    };
    for (const Case& c : {Case{kOwnDescriptors + 783, 255, 511, 15}, Case{kOwnDescriptors + 392, 128, 256, 8},
                          Case{kOwnDescriptors + 49, 16, 32, 1}, Case{80, 1, 1, 1}, Case{0, 1, 1, 1}}) {
        Plan(c.limit);
        EXPECT_EQ(CappedConnections(256), c.someip) << c.limit;
        EXPECT_EQ(CappedConnections(512), c.rest) << c.limit;
        EXPECT_EQ(CappedConnections(16), c.state) << c.limit;
        // Together they leave the process its own, where the limit allows.
        EXPECT_LE(kOwnDescriptors + c.someip + c.rest + c.state, std::max<std::size_t>(c.limit, kOwnDescriptors + 3));
    }
    Plan(80);
    EXPECT_EQ(posix::DescriptorShortage(),
              "Open file limit (RLIMIT_NOFILE, hard) 80 is below the 912 this process needs; connections accepted at "
              "once: SOME/IP over TCP 1 of 256, REST 1 of 512, state socket 1 of 16; raise the hard limit "
              "(LimitNOFILE= of its systemd unit, ulimit -Hn)");
}

TEST_F(DescriptorBudgetTest, TheSoftLimitIsRaisedToTheHardOne) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max < 2) {
        GTEST_SKIP() << "no hard limit to raise to";
    }
    rlimit lowered = before;
    lowered.rlim_cur = before.rlim_max / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(posix::RaiseDescriptorLimit(), before.rlim_max);
    rlimit after{};
    ::getrlimit(RLIMIT_NOFILE, &after);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
