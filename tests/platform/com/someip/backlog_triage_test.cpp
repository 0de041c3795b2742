#include "com/someip/backlog_triage.h"

#include "com/someip/someip_bounds.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using ac::com::someip::Backlog_triage;
using ac::com::someip::Someip_bounds;
using ac::com::someip::Time;
using ac::com::someip::Triage_bounds;
using std::chrono::milliseconds;

const Time k_start = Time{} + std::chrono::hours(1);
const std::vector<std::uint32_t> k_no_providers;

/// Up to `standing` messages of a batch by standing, each sender's at
/// least `least_rate` a second, `newcomers` of the rest, a share saving up
/// to 64 for a datagram heavier than it; a backlog ends after a quiet
/// second, a sender is seen anew after 10 s of silence, and the two read
/// steadily longest (5 a second that earn it) are seniors.
Triage_bounds Bounds(std::size_t standing, std::size_t newcomers, std::size_t senders = 4096,
                     std::size_t least_rate = 0) {
    return Triage_bounds{standing,   newcomers, senders, std::chrono::seconds(1), std::chrono::seconds(10), 2,
                         least_rate, 64,        5};
}

/// The indices of the datagrams from `senders` (of one message each, or as
/// many as `weights` says) that `triage` reads; each message read earning
/// standing.
std::vector<std::size_t> Chosen(Backlog_triage& triage, const std::vector<std::uint32_t>& senders, bool backlogged,
                                Time now, const std::vector<std::uint32_t>& providers = k_no_providers,
                                std::vector<std::size_t> weights = {}) {
    weights.resize(senders.size(), 1);
    const std::vector<bool>& read =
        triage.choose(senders.data(), weights.data(), senders.size(), backlogged, providers, now);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i]) {
            chosen.push_back(i);
        }
    }
    for (const std::size_t i : chosen) {
        triage.read(senders[i], weights[i], weights[i], now);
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
    Backlog_triage triage(Bounds(8, 2));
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
    // Newcomers share two a batch.
    EXPECT_EQ(flooding, 300U);
}

TEST(BacklogTriageTest, SendersReadBeforeTheBacklogAreReadUpToTheirRateOfTheSecondBeforeIt) {
    Backlog_triage triage(Bounds(8, 0));
    // Sender 5 has 4 read in the second before the backlog, sender 6 one.
    Chosen(triage, {5, 5, 5, 5, 6}, false, k_start);
    Time now = k_start + milliseconds(1000);
    EXPECT_EQ(Chosen(triage, {5, 5, 6}, false, now).size(), 3U) << "no backlog: all";
    // A backlog: sender 5 is read five times (its four and one more, which a
    // second may cut off a steady sender), not six, beside the flood; sender 6 twice.
    now += milliseconds(100);
    EXPECT_EQ(Chosen(triage, {7, 5, 7, 5, 5, 5, 5, 5, 7, 7, 6, 6, 6}, true, now),
              (std::vector<std::size_t>{1, 3, 4, 5, 6, 10, 11}));
    // Its rate comes back with time: a quarter second brings one more.
    EXPECT_EQ(Chosen(triage, {7, 5, 5, 7}, true, now + milliseconds(250)), (std::vector<std::size_t>{1}));
    EXPECT_EQ(Chosen(triage, {5, 8, 5, 8, 9}, true, now + milliseconds(250)), (std::vector<std::size_t>{}));
    // Beyond its rate a sender stands with the newcomers: the fewest read first.
    Backlog_triage newcomers(Bounds(8, 2));
    Chosen(newcomers, {5}, false, k_start);
    EXPECT_EQ(Chosen(newcomers, {5, 5, 8, 5, 8, 9}, true, k_start + milliseconds(1000)),
              (std::vector<std::size_t>{0, 1, 2, 5}));
    // A rate below the least rate is read up to that: sender 5, read twice,
    // four times.
    Backlog_triage least(Bounds(8, 0, 4096, 4));
    Chosen(least, {5, 5}, false, k_start);
    EXPECT_EQ(Chosen(least, {5, 7, 5, 5, 5, 5}, true, k_start + milliseconds(1000)),
              (std::vector<std::size_t>{0, 2, 3, 4}));
}

TEST(BacklogTriageTest, ABacklogEndsAfterAQuietTimeAndTheNextTakesTheRatesOfTheSecondBeforeIt) {
    Backlog_triage triage(Bounds(8, 1));
    Chosen(triage, {5}, false, k_start);
    // Sender 5, read once the second before, by its rate; of the rest one newcomer.
    EXPECT_EQ(Chosen(triage, {7, 8, 5}, true, k_start + milliseconds(1000)), (std::vector<std::size_t>{0, 2}));
    // Backlogs less than the quiet time apart are one: the rates stay those
    // of the second before the first, though sender 7 has been read since.
    EXPECT_EQ(Chosen(triage, {7, 7}, false, k_start + milliseconds(1500)).size(), 2U);
    EXPECT_EQ(Chosen(triage, {7, 7, 7}, true, k_start + milliseconds(1900)), (std::vector<std::size_t>{0}));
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
        Backlog_triage triage(Bounds(8, 3, 16));
        Chosen(triage, {}, false, k_start + std::chrono::seconds(5));
        triage.read(1, 10, 10, k_start + std::chrono::seconds(5));
        triage.read(2, 1, 1, k_start + std::chrono::seconds(5));
        EXPECT_EQ(Chosen(triage, test.senders, test.backlogged, k_start + std::chrono::seconds(5)), test.chosen)
            << test.what;
    }
}

TEST(BacklogTriageTest, CountsStartAgainEachSecondAndSendersBeyondTheTableCountAsOne) {
    Backlog_triage triage(Bounds(8, 1, 2));
    Chosen(triage, {}, false, k_start);
    triage.read(1, 5, 5, k_start);
    triage.read(2, 1, 1, k_start);
    // Two seconds later, the counts of the second before tell nothing.
    const Time later = k_start + std::chrono::seconds(3);
    EXPECT_EQ(Chosen(triage, {1, 2}, true, later), std::vector<std::size_t>{0})
        << "a new second: none has had any read";
    Chosen(triage, {}, false, later + std::chrono::seconds(5));
    triage.read(1, 5, 5, later + std::chrono::seconds(5));
    triage.read(2, 1, 1, later + std::chrono::seconds(5));
    // 3 and 4 share one count beyond the table of two.
    triage.read(3, 3, 3, later + std::chrono::seconds(5));
    EXPECT_EQ(Chosen(triage, {4, 2}, true, later + std::chrono::seconds(5)), std::vector<std::size_t>{1});
}

/// Datagrams that arrive in batches of 32 at a link's rate, of which some
/// come from a client that reads at a steady rate, each counted as one
/// message once read: what a triage reads of them, and of whom.
class Link {
public:
    Link(Backlog_triage& triage, Time now) : m_triage(triage), m_now(now), m_client_next(now) {}

    Time now() const { return m_now; }
    /// Passes `seconds` without a backlog, the client reading every
    /// `client_every` and `others` read at `others_rate` a second in all.
    void Quiet(double seconds, std::uint32_t client, milliseconds client_every,
               const std::vector<std::uint32_t>& others, std::size_t others_rate) {
        Pass(seconds, client, client_every, others_rate, false, [&] { return others[m_next++ % others.size()]; });
    }
    /// Passes `seconds` of a backlog at `rate` datagrams a second, `from()`
    /// the sender of each but the client's.
    template <typename From>
    void Flood(double seconds, std::uint32_t client, milliseconds client_every, std::size_t rate, From from) {
        Pass(seconds, client, client_every, rate, true, from);
    }

    std::size_t client_sent{0};
    std::size_t client_read{0};
    std::size_t most_read{0};  // of one backlogged batch

private:
    template <typename From>
    void Pass(double seconds, std::uint32_t client, milliseconds client_every, std::size_t rate, bool backlogged,
              From from) {
        const auto end = m_now + std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(seconds));
        const auto batch_time = rate == 0 ? client_every : Time::duration(std::chrono::seconds(1)) * 32 / rate;
        std::vector<std::uint32_t> batch;
        for (; m_now < end; m_now += batch_time) {
            batch.clear();
            for (std::size_t i = 0; rate > 0 && i < 32; ++i) {
                batch.push_back(from());
            }
            const bool client_due = m_now >= m_client_next;
            if (client_due) {
                batch.insert(batch.begin() + static_cast<std::ptrdiff_t>(m_next++ % (batch.size() + 1)), client);
                m_client_next += client_every;
            }
            const std::vector<std::size_t> weights(batch.size(), 1);
            const std::vector<bool>& read = m_triage.choose(batch.data(), weights.data(), batch.size(),
                                                            backlogged && batch.size() >= 32, k_no_providers, m_now);
            std::size_t count = 0;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (read[i]) {
                    ++count;
                    m_triage.read(batch[i], 1, 1, m_now);
                    client_read += backlogged && batch[i] == client ? 1U : 0U;
                }
            }
            client_sent += backlogged && client_due ? 1U : 0U;
            most_read = backlogged ? std::max(most_read, count) : most_read;
        }
    }

    Backlog_triage& m_triage;
    Time m_now;
    Time m_client_next;
    std::size_t m_next{0};
};

TEST(BacklogTriageTest, WarmedSendersTakeNoMoreThanTheirShareOfABatchAndTheSenderSeenLongestIsReadFirst) {
    // A client reads every 20 ms; 3 s before a flood 4,000 addresses begin
    // to send 20 a second each, which the thread drains without a backlog,
    // then 4,000 others add 70,000 a second.
    constexpr std::uint32_t k_client = 5;
    std::vector<std::uint32_t> warmed;
    for (std::uint32_t address = 1000; address < 5000; ++address) {
        warmed.push_back(address);
    }
    Backlog_triage triage(Bounds(8, 2));
    Link link(triage, k_start);
    link.Quiet(7, k_client, milliseconds(20), {k_client}, 0);
    link.Quiet(3, k_client, milliseconds(20), warmed, 80000);
    std::uint32_t next_warmed = 0;
    std::uint32_t next_cold = 0;
    link.Flood(1, k_client, milliseconds(20), 150000, [&] {
        return ++next_warmed % 15 < 8 ? warmed[next_warmed % warmed.size()] : 10000 + next_cold++ % 4000;
    });
    EXPECT_EQ(link.client_read, link.client_sent) << "the client's reads refused";
    EXPECT_EQ(link.client_sent, 50U);
    EXPECT_LE(link.most_read, 8U + 2U) << "the warmed senders' standing takes more than its share of a batch";
}

TEST(BacklogTriageTest, AClientThatBeganReadingWithinTheSecondBeforeABacklogIsReadAtItsRateThroughIt) {
    // The vehicle reads every 100 ms from 300 ms before the end of a second
    // (three reads in it); a spread flood's backlog begins 200 ms into the
    // next and lasts 1 s.
    constexpr std::uint32_t k_client = 9;
    Backlog_triage triage(Bounds(Someip_bounds::backlog_standing, Someip_bounds::read_while_backlogged, 4096,
                                 Someip_bounds::standing_least_rate));
    Chosen(triage, {}, false, k_start);
    Link link(triage, k_start + milliseconds(700));
    link.Quiet(0.5, k_client, milliseconds(100), {k_client}, 0);
    std::uint32_t next = 0;
    link.Flood(1, k_client, milliseconds(100), 150000, [&] { return 10000 + next++ / 32 % 4000; });
    EXPECT_EQ(link.client_sent, 10U);
    EXPECT_EQ(link.client_read, link.client_sent) << "held to the three reads of its first second";
}

TEST(BacklogTriageTest, ASenderSeenBeforeAnyOfAFloodIsReadWhateverMixOfWarmedAndColdSendersFloodsIt) {
    // Random floods at a link's rate: warmed senders of random number, rate
    // and age (each younger than the client) beside cold ones, which may
    // send beyond their earlier rates; a stranger has rates and counts for
    // nothing, time not.
    std::mt19937 random(69);
    for (int flood = 0; flood < 12; ++flood) {
        constexpr std::uint32_t k_client = 5;
        const auto every = milliseconds(std::uniform_int_distribution<int>(20, 500)(random));
        const std::size_t warmed_count = std::uniform_int_distribution<std::size_t>(0, 2000)(random);
        const std::size_t warmed_rate = std::uniform_int_distribution<std::size_t>(1, 40)(random) * warmed_count;
        const double warmed_share = std::uniform_real_distribution<double>(0, 1)(random);
        const std::size_t cold_count = std::uniform_int_distribution<std::size_t>(1, 5000)(random);
        std::vector<std::uint32_t> warmed;
        for (std::uint32_t address = 1000; address < 1000 + warmed_count; ++address) {
            warmed.push_back(address);
        }
        Backlog_triage triage(Bounds(8, 2));
        Link link(triage, k_start);
        link.Quiet(std::uniform_real_distribution<double>(0.1, 8)(random), k_client, every, {k_client}, 0);
        if (!warmed.empty()) {
            link.Quiet(1.5, k_client, every, warmed, warmed_rate);
        }
        link.Flood(2, k_client, every, 150000, [&] {
            return !warmed.empty() && std::uniform_real_distribution<double>(0, 1)(random) < warmed_share
                       ? warmed[random() % warmed.size()]
                       : static_cast<std::uint32_t>(10000 + random() % cold_count);
        });
        EXPECT_EQ(link.client_read, link.client_sent)
            << "flood " << flood << ": every " << every.count() << " ms, " << warmed_count << " warmed at "
            << warmed_rate << " a second in all, a share of " << warmed_share << ", " << cold_count << " cold";
        EXPECT_LE(link.most_read, 8U + 2U) << "flood " << flood;
    }
}

TEST(BacklogTriageTest, TheSeniorsAreTheSendersReadSteadilyLongestAsOfTheSecondNotATrickleNorAWriter) {
    Backlog_triage triage(Bounds(8, 2));
    const auto at = [](double seconds) {
        return k_start + std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(seconds));
    };
    // `earned` of `messages` read of `sender` at each 100 ms of second `second`.
    const auto second_of = [&](std::uint32_t sender, double second, std::size_t messages, std::size_t earned) {
        for (int tenth = 0; tenth < 10; ++tenth) {
            Chosen(triage, {}, false, at(second + tenth / 10.0));
            triage.read(sender, messages, earned, at(second + tenth / 10.0));
        }
    };
    // From second 0 on: a trickle, one datagram every 2 s, from 5 and 6;
    // a writer, ten Sets a second, from 7. From second 3 on a tester, ten
    // reads a second, from 8; from second 4 one that reads as much from 9.
    for (double second = 0; second < 20; ++second) {
        if (static_cast<int>(second) % 2 == 0) {
            Chosen(triage, {5, 6}, false, at(second));
        }
        second_of(7, second, 1, 0);
        if (second >= 3) {
            second_of(8, second, 1, 1);
        }
        if (second >= 4) {
            second_of(9, second, 1, 1);
        }
        if (second == 3) {
            EXPECT_FALSE(triage.senior(8)) << "a senior within its first second";
        }
        if (second == 4) {
            EXPECT_TRUE(triage.senior(8)) << "read steadily for a second";
            EXPECT_FALSE(triage.senior(9)) << "a senior within its first second";
        }
    }
    EXPECT_TRUE(triage.senior(8) && triage.senior(9));
    EXPECT_FALSE(triage.senior(5) || triage.senior(6)) << "a trickle stands among the seniors";
    EXPECT_FALSE(triage.senior(7)) << "a sender that only writes stands among the seniors";
    // 8 reads less than the senior rate for one second: steady anew, after
    // 9 and after 10, which began before it came back.
    for (double second = 20; second < 23; ++second) {
        second_of(8, second, second == 20 ? 0 : 1, second == 20 ? 0 : 1);
        second_of(9, second, 1, 1);
        second_of(10, second, 1, 1);
    }
    EXPECT_TRUE(triage.senior(9) && triage.senior(10));
    EXPECT_FALSE(triage.senior(8));
    EXPECT_FALSE(triage.senior(11)) << "never seen";
}

TEST(BacklogTriageTest, AFloodOfDatagramsPackedWithMessagesIsReadByItsMessagesAndAClientThatCameAfterItIsRead) {
    // 256 addresses send datagrams of 64 messages, a backlog at once; a
    // client that reads every 20 ms begins 3 s later. One batch of 32 each
    // millisecond.
    constexpr std::uint32_t k_client = 5;
    Backlog_triage triage(Bounds(Someip_bounds::backlog_standing, Someip_bounds::read_while_backlogged, 4096,
                                 Someip_bounds::standing_least_rate));
    // The flood's senders are read before the backlog: standing, as warmed ones.
    std::vector<std::uint32_t> all;
    for (std::uint32_t sender = 1000; sender < 1256; ++sender) {
        all.push_back(sender);
    }
    Chosen(triage, all, false, k_start, k_no_providers, std::vector<std::size_t>(all.size(), 64));
    std::size_t messages = 0;
    std::size_t heaviest = 0;
    std::size_t client_sent = 0;
    std::size_t client_read = 0;
    std::uint32_t next = 0;
    Time now = k_start + std::chrono::seconds(1);
    for (int batch = 0; batch < 6000; ++batch, now += milliseconds(1)) {
        std::vector<std::uint32_t> senders;
        for (int i = 0; i < 32; ++i) {
            senders.push_back(1000 + next++ % 256);
        }
        std::vector<std::size_t> weights(32, 64);
        const bool client_due = batch >= 3000 && batch % 20 == 0;
        if (client_due) {
            senders[static_cast<std::size_t>(batch) % 32] = k_client;
            weights[static_cast<std::size_t>(batch) % 32] = 1;
            ++client_sent;
        }
        std::size_t read = 0;
        for (const std::size_t i : Chosen(triage, senders, true, now, k_no_providers, weights)) {
            read += weights[i];
            client_read += senders[i] == k_client ? 1U : 0U;
        }
        messages += read;
        heaviest = std::max(heaviest, read);
    }
    EXPECT_EQ(client_read, client_sent) << "the client's reads refused";
    EXPECT_EQ(client_sent, 150U);
    // What the shares allow, 10 a batch, however many messages a datagram holds.
    EXPECT_LE(messages, 6000U * 10U + 2U * 64U);
    EXPECT_GT(messages, 6000U * 9U) << "the shares left unspent: the flood not read at all";
    EXPECT_LE(heaviest, 10U + 2U * 64U);
}

}  // namespace
