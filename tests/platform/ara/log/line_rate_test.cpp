#include "ara/log/line_rate.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using ara::log::LineRate;

// Admits `count` lines of `statement` at `now`; returns how many went out.
std::size_t Burst(LineRate& rate, const std::string& statement, std::size_t count, LineRate::Clock::time_point now) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        out += rate.Admit(statement, now) ? 1U : 0U;
    }
    return out;
}

TEST(LineRateTest, LetsABurstThroughThenOneAPeriodWithTheCountLeftOut) {
    LineRate rate;
    const LineRate::Clock::time_point start{};
    EXPECT_EQ(Burst(rate, "a.cpp:1", 100, start), LineRate::kBurst);
    // Another statement has a rate of its own.
    EXPECT_EQ(rate.Admit("a.cpp:2", start), std::optional<std::uint64_t>(0));

    struct Step {
        LineRate::Clock::duration after;  // since the start
        std::optional<std::uint64_t> admitted;
    };
    const Step steps[] = {
        {LineRate::Clock::duration::zero(), std::nullopt},
        {LineRate::kPeriod, 100 - LineRate::kBurst + 1},  // those after the burst and the one just before
        {LineRate::kPeriod, std::nullopt},
        {LineRate::kPeriod * 2, 1},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(rate.Admit("a.cpp:1", start + step.after), step.admitted) << step.after.count();
    }
    // Quiet for a burst's time: a whole burst again.
    EXPECT_EQ(Burst(rate, "a.cpp:1", 100, start + LineRate::kPeriod * (2 + LineRate::kBurst)), LineRate::kBurst);
}

TEST(LineRateTest, StatementsBeyondTheTableShareOneRate) {
    LineRate rate;
    const LineRate::Clock::time_point now{};
    for (std::size_t i = 0; i < LineRate::kMaxStatements; ++i) {
        ASSERT_TRUE(rate.Admit("s" + std::to_string(i), now));
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < 100; ++i) {
        out += rate.Admit("beyond" + std::to_string(i), now) ? 1U : 0U;
    }
    EXPECT_EQ(out, LineRate::kBurst);
    // Those in the table keep theirs.
    EXPECT_TRUE(rate.Admit("s0", now));
}

}  // namespace
