/*
 * Checks Sender_rates, a per-address bucket limiter with an optional shared bucket for all
 * addresses and a bounded table of addresses. A Rate gives a burst and the period that refills one
 * grant. take() spends a grant, while holds() only asks the address's own bucket. At a full table,
 * unknown addresses share one overflow bucket until full buckets can be forgotten.
 */
#include "com/someip/sender_rates.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using ac::com::someip::Rate;
using ac::com::someip::Sender_rates;
using ac::com::someip::Time;
using std::chrono::milliseconds;

/// How many `rates.take(address, at)` grants in a row, up to `most`.
std::size_t Taken(Sender_rates& rates, std::uint32_t address, Time at, std::size_t most = 1000) {
    std::size_t taken = 0;
    // most bounds the loop, so a take that never refuses ends the count instead of hanging the
    // test.
    while (taken < most && rates.take(address, at)) {
        ++taken;
    }
    return taken;
}

TEST(SenderRatesTest, AnAddressTakesItsBurstThenOneAPeriodAndNeverMoreThanItsBurstSaved) {
    Sender_rates rates(Rate{4, milliseconds(100)}, std::nullopt, 16);
    const Time start = Time{} + std::chrono::hours(1);
    struct Step {
        milliseconds after;  // since the start
        std::size_t taken;
    };
    // Burst 4, one grant per 100 ms. At 50 ms half a period has passed and nothing is back. At 100
    // ms one grant is back. From 100 to 350 ms two and a half periods give two. After 10 s the
    // bucket holds no more than its burst of 4.
    for (const Step& step : {Step{milliseconds(0), 4}, Step{milliseconds(50), 0}, Step{milliseconds(100), 1},
                             Step{milliseconds(350), 2}, Step{milliseconds(10000), 4}}) {
        EXPECT_TRUE(rates.holds(1, start + step.after) == (step.taken > 0)) << step.after.count() << " ms";
        EXPECT_EQ(Taken(rates, 1, start + step.after), step.taken) << step.after.count() << " ms";
    }
    EXPECT_EQ(Taken(rates, 2, start), 4U) << "another address has a bucket of its own";
}

TEST(SenderRatesTest, AllAddressesTogetherTakeNoMoreThanTheirRate) {
    Sender_rates rates(Rate{4, milliseconds(100)}, Rate{6, milliseconds(10)}, 16);
    const Time start = Time{} + std::chrono::hours(1);
    // The shared Rate allows a burst of 6: address 1 spends 4, address 2 gets the remaining 2, and
    // address 3 is refused by the shared bucket alone. At 20 ms two 10 ms periods give the shared
    // bucket two grants back, so address 3 takes exactly two.
    EXPECT_EQ(Taken(rates, 1, start), 4U);
    EXPECT_EQ(Taken(rates, 2, start), 2U);
    EXPECT_EQ(Taken(rates, 3, start), 0U);
    EXPECT_TRUE(rates.holds(3, start)) << "its own bucket is full";
    // Taken of its own bucket alone (a senior's), whatever all took, and
    // leaving all's untouched.
    EXPECT_TRUE(rates.take(4, start, true));
    EXPECT_EQ(Taken(rates, 3, start + milliseconds(20)), 2U);
}

TEST(SenderRatesTest, AtAFullTableNewAddressesShareABucketUntilTheOthersAreFullAgain) {
    Sender_rates rates(Rate{2, milliseconds(100)}, std::nullopt, 3);
    const Time start = Time{} + std::chrono::hours(1);
    for (std::uint32_t address = 1; address <= 3; ++address) {
        EXPECT_EQ(Taken(rates, address, start), 2U);
    }
    // Addresses 4 and 5 share one bucket while the table is full.
    EXPECT_EQ(Taken(rates, 4, start), 2U);
    // Address 4's two takes emptied the shared overflow bucket, so address 5 gets none. size
    // counts only the three addresses holding buckets of their own.
    EXPECT_EQ(Taken(rates, 5, start), 0U);
    EXPECT_EQ(rates.size(), 3U);
    // Address 1 takes again, so that only 2 and 3 are full again later.
    EXPECT_EQ(Taken(rates, 1, start + milliseconds(100)), 1U);
    // By 200 ms addresses 2 and 3 have refilled to their burst of 2, no different from a fresh
    // bucket, so dropping them loses nothing. Address 1, emptied at 100 ms, holds one grant and
    // keeps its bucket.
    EXPECT_EQ(Taken(rates, 6, start + milliseconds(200)), 2U) << "2 and 3 forgotten: room for a bucket of its own";
    EXPECT_EQ(Taken(rates, 7, start + milliseconds(200)), 2U);
    EXPECT_EQ(rates.size(), 3U);
    EXPECT_EQ(Taken(rates, 1, start + milliseconds(200)), 1U) << "address 1 kept its bucket, not a full one";
}

}  // namespace
