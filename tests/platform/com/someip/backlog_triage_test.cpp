#include "com/someip/backlog_triage.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ac::com::someip::Backlog_triage;
using ac::com::someip::Time;
using std::chrono::milliseconds;

const Time k_start = Time{} + std::chrono::hours(1);
const std::vector<std::uint32_t> k_no_providers;

/// The indices of the datagrams from `senders` that `triage` reads; each
/// read counted as one message.
std::vector<std::size_t> Chosen(Backlog_triage& triage, const std::vector<std::uint32_t>& senders, bool backlogged,
                                Time now, const std::vector<std::uint32_t>& providers = k_no_providers) {
    const std::vector<bool>& read = triage.choose(senders.data(), senders.size(), backlogged, providers, now);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i]) {
            chosen.push_back(i);
        }
    }
    for (const std::size_t i : chosen) {
        triage.read(senders[i], 1, now);
    }
    return chosen;
}

TEST(BacklogTriageTest, ASteadyClientAndAProviderAreReadThroughAFloodFromThousandsOfAddresses) {
    // A client that reads every 20 ms since before the flood, and a provider
    // (the vehicle) that reads every 100 ms, beside 4,000 addresses that
    // send 31 datagrams of each batch between them, each under every bound
    // per address: 3 s of batches, every one with a backlog.
    constexpr std::uint32_t k_client = 5;
    constexpr std::uint32_t k_provider = 9;
    const std::vector<std::uint32_t> providers = {3, k_provider};
    Backlog_triage triage(2, 4096, std::chrono::seconds(1));
    Time now = k_start;
    for (int read = 0; read < 100; ++read, now += milliseconds(20)) {
        EXPECT_EQ(Chosen(triage, {k_client}, false, now, providers).size(), 1U);
    }
    std::uint32_t flood = 1000;
    std::size_t client = 0;
    std::size_t provider = 0;
    std::size_t flooding = 0;
    for (int batch = 0; batch < 150; ++batch, now += milliseconds(20)) {
        std::vector<std::uint32_t> senders;
        for (int i = 0; i < 31; ++i) {
            senders.push_back(flood);
            flood = flood == 4999 ? 1000 : flood + 1;
        }
        senders.insert(senders.begin() + batch % 31, batch % 5 == 0 ? k_provider : k_client);
        for (const std::size_t i : Chosen(triage, senders, true, now, providers)) {
            client += senders[i] == k_client ? 1U : 0U;
            provider += senders[i] == k_provider ? 1U : 0U;
            flooding += senders[i] >= 1000 ? 1U : 0U;
        }
    }
    EXPECT_EQ(client, 120U) << "the client's reads refused";
    EXPECT_EQ(provider, 30U) << "the provider's reads refused";
    // Newcomers share what is left of two a batch: one.
    EXPECT_EQ(flooding, 150U);
}

TEST(BacklogTriageTest, SendersReadBeforeTheBacklogAreReadUpToTheirRateOfTheSecondBeforeIt) {
    Backlog_triage triage(2, 4096, std::chrono::seconds(1));
    // Sender 5 has 4 read in the second before the backlog, sender 6 one.
    Chosen(triage, {5, 5, 5, 5, 6}, false, k_start);
    Time now = k_start + milliseconds(1000);
    EXPECT_EQ(Chosen(triage, {5, 5, 6}, false, now).size(), 3U) << "no backlog: all";
    // A backlog: sender 5 is read four times, not five, beside the flood; sender 6 once.
    now += milliseconds(100);
    EXPECT_EQ(Chosen(triage, {7, 5, 7, 5, 5, 5, 5, 7, 7, 6, 6}, true, now), (std::vector<std::size_t>{1, 3, 4, 5, 9}));
    // Its rate comes back with time: a quarter second brings one more; of
    // the rest, the one with the fewest read.
    EXPECT_EQ(Chosen(triage, {7, 5, 5, 7}, true, now + milliseconds(250)), (std::vector<std::size_t>{0, 1}));
    // Beyond its rate a sender stands with the newcomers: the fewest read first.
    EXPECT_EQ(Chosen(triage, {5, 8, 5, 8, 9}, true, now + milliseconds(250)), (std::vector<std::size_t>{1, 4}));
}

TEST(BacklogTriageTest, ABacklogEndsAfterAQuietTimeAndTheNextTakesTheRatesOfTheSecondBeforeIt) {
    Backlog_triage triage(2, 4096, std::chrono::seconds(1));
    Chosen(triage, {5}, false, k_start);
    // Sender 5, read once the second before, by its rate; of the rest one newcomer.
    EXPECT_EQ(Chosen(triage, {7, 8, 5}, true, k_start + milliseconds(1000)), (std::vector<std::size_t>{0, 2}));
    // Backlogs less than the quiet time apart are one: the rates stay those
    // of the second before the first, though sender 7 has been read since.
    EXPECT_EQ(Chosen(triage, {7, 7}, false, k_start + milliseconds(1500)).size(), 2U);
    EXPECT_EQ(Chosen(triage, {7, 7, 7}, true, k_start + milliseconds(1900)), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(Chosen(triage, {7, 7, 5}, true, k_start + milliseconds(2800)), (std::vector<std::size_t>{0, 2}));
    // Quiet for longer: the next backlog takes the second before it, in
    // which sender 7 was read three times and sender 5 not.
    EXPECT_EQ(Chosen(triage, {7, 7, 7}, false, k_start + milliseconds(5800)).size(), 3U);
    EXPECT_EQ(Chosen(triage, {5, 8, 7}, true, k_start + milliseconds(6800)), (std::vector<std::size_t>{0, 2}));
}

TEST(BacklogTriageTest, NewcomersShareWhatIsLeftTheSendersWithTheFewestMessagesReadThisSecondFirst) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> senders;
        bool backlogged;
        std::vector<std::size_t> chosen;
    };
    // Sender 1 has had 10 messages read this second, sender 2 one, the
    // others none; none was read the second before.
    const std::vector<Case> cases = {
        {"no backlog: all", {1, 1, 1, 1, 1, 1}, false, {0, 1, 2, 3, 4, 5}},
        {"a backlog, as many as may be read: all", {1, 1, 2}, true, {0, 1, 2}},
        {"a flood and one other", {1, 1, 1, 1, 1, 2}, true, {0, 1, 5}},
        {"one new sender takes no more than its turn", {1, 3, 3, 3, 3, 2}, true, {1, 2, 5}},
        {"of as many, those that came first", {4, 5, 6, 7}, true, {0, 1, 2}},
    };
    for (const Case& test : cases) {
        Backlog_triage triage(3, 16, std::chrono::seconds(1));
        Chosen(triage, {}, false, k_start + std::chrono::seconds(5));
        triage.read(1, 10, k_start + std::chrono::seconds(5));
        triage.read(2, 1, k_start + std::chrono::seconds(5));
        EXPECT_EQ(Chosen(triage, test.senders, test.backlogged, k_start + std::chrono::seconds(5)), test.chosen)
            << test.what;
    }
}

TEST(BacklogTriageTest, CountsStartAgainEachSecondAndSendersBeyondTheTableCountAsOne) {
    Backlog_triage triage(1, 2, std::chrono::seconds(1));
    Chosen(triage, {}, false, k_start);
    triage.read(1, 5, k_start);
    triage.read(2, 1, k_start);
    // Two seconds later, the counts of the second before tell nothing.
    const Time later = k_start + std::chrono::seconds(3);
    EXPECT_EQ(Chosen(triage, {1, 2}, true, later), std::vector<std::size_t>{0})
        << "a new second: none has had any read";
    Chosen(triage, {}, false, later + std::chrono::seconds(5));
    triage.read(1, 5, later + std::chrono::seconds(5));
    triage.read(2, 1, later + std::chrono::seconds(5));
    // 3 and 4 share one count beyond the table of two.
    triage.read(3, 3, later + std::chrono::seconds(5));
    EXPECT_EQ(Chosen(triage, {4, 2}, true, later + std::chrono::seconds(5)), std::vector<std::size_t>{1});
}

}  // namespace
