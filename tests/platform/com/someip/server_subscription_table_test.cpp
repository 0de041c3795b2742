/*
 * Checks Server_subscription_table, a bounded store of eventgroup subscriptions keyed by group and
 * subscriber. Below capacity every new subscription is inserted. At capacity, insert refuses or
 * displaces one entry of another address, chosen first by standing, then by how many entries the
 * address holds, with the entry renewed longest ago going first. Standing comes from a callback
 * naming the providers the process uses, and otherwise from whether an address was there before
 * the table filled. Lookup ranges, TTL expiry, initial values for TCP subscribers, seniors and the
 * callback told of leaving entries are covered too.
 */
#include "com/someip/server_subscription_table.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace server_subscription_table_test {

namespace sip = ac::com::someip;
using sip::Group_key;
using sip::Peer;
using sip::Server_subscription;
using sip::Server_subscription_table;
using sip::Subscription_key;
using sip::Time;

const Group_key k_group{0x4001, 0x0001, 0x0001};
const Time k_start{std::chrono::seconds(1000)};

/// A UDP subscription of `address` (its SD port 30490, its events at
/// `port`) to `group`, lapsing `ttl` seconds after the start (0: never).
Server_subscription Subscription(std::uint32_t address, std::uint16_t port, Group_key group = k_group, int ttl = 0) {
    Server_subscription subscription;
    subscription.group = group;
    subscription.subscriber = Peer{address, port};
    subscription.sd_peer = Peer{address, 30490};
    // A ttl of 0 marks the entry infinite; its expiry is still set, to k_start itself.
    subscription.infinite = ttl == 0;
    subscription.expiry = k_start + std::chrono::seconds(ttl);
    return subscription;
}

// The address comes from sd_peer and the port from subscriber, the form in which displaced entries
// are reported below.
std::string Name(const Server_subscription& s) {
    return std::to_string(s.sd_peer.address) + ":" + std::to_string(s.subscriber.port);
}

/// A table whose `providers` are the addresses of the providers this process uses.
struct Provider_table {
    // The predicate captures this and reads providers on each call, so changing providers after
    // construction changes how later insertions rank addresses. providers is declared before
    // table, so it exists before table is built.
    explicit Provider_table(std::size_t capacity)
        : table(capacity, [this](std::uint32_t address) { return providers.count(address) != 0; }) {}
    std::set<std::uint32_t> providers;
    Server_subscription_table table;

    /// Inserts a subscription of `address` at `port`; the entry whose place it took ("" none, "refused").
    std::string Insert(std::uint32_t address, std::uint16_t port) {
        const auto insertion = table.insert(Subscription(address, port));
        // A refused insertion reports "refused". An accepted one reports the displaced entry as
        // address:port, or an empty string when it took a free place.
        return !insertion.inserted ? "refused" : insertion.displaced ? Name(*insertion.displaced) : "";
    }
    /// Inserts `entries` subscriptions (ports 1, 2, ...) of `address`, a
    /// provider from now on; the entries whose places they took.
    std::vector<std::string> InsertAsProvider(std::uint32_t address, std::uint16_t entries) {
        // The address becomes a provider before its first insertion, so each of its subscriptions
        // is ranked as a provider's.
        providers.insert(address);
        std::vector<std::string> displaced;
        for (std::uint16_t port = 1; port <= entries; ++port) {
            displaced.push_back(Insert(address, port));
        }
        return displaced;
    }
};

TEST(ServerSubscriptionTableTest, OfAddressesThatStandAlikeTheOneHoldingTheMostGivesUpItsEntryRenewedLongestAgo) {
    Provider_table fixture(5);
    for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}}) {
        fixture.Insert(1, port);
    }
    for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{2}}) {
        fixture.Insert(2, port);
    }
    // Renewal, not only insertion, sets the age used to pick which entry of an address gives way.
    fixture.table.renew(Subscription_key::of(Subscription(1, 1)), k_start, true);
    ASSERT_TRUE(fixture.table.full());
    // Address 9, a provider: address 1 holds three, its oldest is port 2
    // now; then both hold two and address 1's oldest (port 3) is older than
    // address 2's; then address 2 holds the most; then both hold one, and
    // address 1's was renewed last.
    EXPECT_EQ(fixture.InsertAsProvider(9, 4), (std::vector<std::string>{"1:2", "1:3", "2:1", "2:2"}));
    // By the fourth insertion address 9 holds three against one each and still displaces: as a
    // provider it outranks the others, so counts are compared only among equals.
    EXPECT_EQ(fixture.table.size(), 5U);
    EXPECT_EQ(fixture.table.holders(), (std::vector<std::uint32_t>{1, 9}));
}

TEST(ServerSubscriptionTableTest, DroppedSubscriptionsNoLongerCountForTheirAddress) {
    Provider_table fixture(6);
    for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}}) {
        fixture.Insert(1, port);
    }
    fixture.Insert(2, 1);
    // Two of address 1 go by StopSubscribe and it renews its third: then
    // address 3 holds the most, and address 2's entry is older than address 1's.
    EXPECT_EQ(fixture.table.drop_if(k_group, 1, [](const Server_subscription& s) { return s.subscriber.port != 3; }),
              2U);
    EXPECT_EQ(fixture.table.of(k_group, 1).size(), 1U);
    fixture.table.renew(Subscription_key::of(Subscription(1, 3)), k_start, true);
    for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}, std::uint16_t{4}}) {
        fixture.Insert(3, port);
    }
    ASSERT_TRUE(fixture.table.full());
    // Address 3 holds four and gives up three in insertion order. Once every address holds one,
    // address 2's entry is the oldest, since address 1's survivor was renewed. Had the two dropped
    // entries still counted, address 1 would have held three and lost one.
    EXPECT_EQ(fixture.InsertAsProvider(9, 4), (std::vector<std::string>{"3:1", "3:2", "3:3", "2:1"}));
}

TEST(ServerSubscriptionTableTest, AtAFullTableANewSubscriptionTakesAPlaceOnlyOfAnAddressThatStandsLowerOrHoldsTwoMore) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, int>> table;  // address, entries: served before the table filled
        std::set<std::uint32_t> providers;
        std::uint32_t subscriber;
        std::string displaced;
    };
    // Each case allows one outcome. In the third, address 1 with one entry takes from address 2
    // with three, because 3 exceeds 1 + 1. In the fourth, address 2's two entries are not enough.
    const std::vector<Case> cases = {
        {"a new address does not take the place of subscribers served before it came",
         {{1, 1}, {2, 1}},
         {},
         9,
         "refused"},
        {"nor of one that holds many", {{1, 3}, {2, 1}}, {}, 9, "refused"},
        {"of addresses served before, one takes from another holding two more", {{1, 1}, {2, 3}}, {}, 1, "2:1"},
        {"but not from one holding one more: shares even out and do not swap back", {{1, 1}, {2, 2}}, {}, 1, "refused"},
        {"a provider the process uses takes from those holding the most", {{1, 1}, {2, 2}}, {9}, 9, "2:1"},
        {"and keeps its own against those that are none", {{1, 3}, {2, 1}}, {1}, 2, "refused"},
        {"of providers served before, one takes from another holding two more", {{1, 3}, {2, 1}}, {1, 2}, 2, "1:1"},
        {"but not from one holding one more", {{1, 2}, {2, 1}}, {1, 2}, 2, "refused"},
        {"a provider that comes while the table is full takes from one that is none",
         {{1, 1}, {2, 3}},
         {1, 9},
         9,
         "2:1"},
        {"but not from a provider served before, though it holds many", {{1, 3}}, {1, 9}, 9, "refused"},
    };
    for (const Case& c : cases) {
        // capacity is the sum of the listed entries, so the table is exactly full when setup ends
        // and the new subscription must refuse or displace.
        std::size_t capacity = 0;
        for (const auto& address : c.table) {
            capacity += static_cast<std::size_t>(address.second);
        }
        Provider_table fixture(capacity);
        for (const auto& address : c.table) {
            for (int port = 1; port <= address.second; ++port) {
                fixture.Insert(address.first, static_cast<std::uint16_t>(port));
            }
        }
        // Port 100 lies outside the setup's ports, so the subscriber's entry is always a new key,
        // ranked with the provider set given here.
        fixture.providers = c.providers;
        EXPECT_EQ(fixture.Insert(c.subscriber, 100), c.displaced) << c.what;
        // Whether refused or displacing, the table stays at capacity.
        EXPECT_EQ(fixture.table.size(), capacity) << c.what;
    }
}

TEST(ServerSubscriptionTableTest, AddressesThatCameWhileTheTableWasFullCountAsServedBeforeOnceItFillsAgain) {
    Provider_table fixture(5);
    fixture.Insert(1, 1);
    for (std::uint16_t port = 1; port <= 4; ++port) {
        fixture.Insert(2, port);
    }
    // Address 9 comes while the table is full, as a provider, and takes
    // three places; then it is a provider no longer.
    EXPECT_EQ(fixture.InsertAsProvider(9, 3), (std::vector<std::string>{"2:1", "2:2", "2:3"}));
    fixture.providers.clear();
    // With providers cleared, address 9 is ranked by when it came: a newcomer, for it arrived
    // while the table was full.
    EXPECT_EQ(fixture.table.standing(9), sip::Standing::newcomer);
    EXPECT_EQ(fixture.table.standing(2), sip::Standing::established);
    // New addresses take from it while it holds two more than they; not
    // from those served before.
    EXPECT_EQ(fixture.Insert(7, 1), "9:1");
    // Address 9 held three against address 7's none, then two against address 8's none; each time
    // it held more than one plus the newcomer's count.
    EXPECT_EQ(fixture.Insert(8, 1), "9:2");
    EXPECT_EQ(fixture.Insert(6, 1), "refused") << "the newcomers hold one each";
    // Address 7 already holds one, so only an equal holding three would give way. No newcomer
    // does, and established address 2 stands higher.
    EXPECT_EQ(fixture.Insert(7, 2), "refused");
    // An entry goes and the table fills again: all there are served before those who come next.
    fixture.table.drop_if([](const Server_subscription& s) { return s.sd_peer.address == 1; });
    // Dropping address 1 frees a place, so address 6 is inserted without displacing. That
    // insertion fills the table again.
    EXPECT_EQ(fixture.Insert(6, 1), "");
    for (const std::uint32_t address : {2U, 6U, 7U, 8U, 9U}) {
        EXPECT_EQ(fixture.table.standing(address), sip::Standing::established) << address;
    }
    // Address 5 arrives as a newcomer against an all-established table, so nothing gives way.
    EXPECT_EQ(fixture.Insert(5, 1), "refused");
}

TEST(ServerSubscriptionTableTest, OnRandomSequencesAPlaceIsTakenOnlyFromThoseThatStandLowestAndOnlyByRule) {
    // A fixed seed replays the same sequences on every run. draw takes the engine output modulo
    // below.
    std::mt19937 random(59);
    const auto draw = [&random](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
    for (int run = 0; run < 100; ++run) {
        Provider_table fixture(12);
        Server_subscription_table& table = fixture.table;
        const auto count = [&](std::uint32_t address) { return table.of(k_group, address).size(); };
        for (int step = 0; step < 300; ++step) {
            const std::uint32_t address = 1 + draw(10);
            const std::uint32_t what = draw(20);
            // About one step in twenty toggles the address's provider status and one in twenty
            // withdraws all its entries. The rest subscribe on one of six ports.
            if (what == 0) {  // becomes a provider, or is one no longer
                if (fixture.providers.erase(address) == 0) {
                    fixture.providers.insert(address);
                }
                continue;
            }
            if (what == 1) {  // withdraws its subscriptions
                table.drop_if([&](const Server_subscription& s) { return s.sd_peer.address == address; });
                continue;
            }
            const Server_subscription subscription = Subscription(address, static_cast<std::uint16_t>(1 + draw(6)));
            // An existing key is renewed rather than inserted, so insert below only ever sees new
            // keys.
            if (table.find(Subscription_key::of(subscription)) != nullptr) {
                table.renew(Subscription_key::of(subscription), k_start, true);
                continue;
            }
            const bool full = table.full();
            const sip::Standing own = table.standing(address);
            const std::size_t own_count = count(address);
            // Standings and counts are taken before the insertion, or the displaced address would
            // be measured after losing its entry.
            std::map<std::uint32_t, std::pair<sip::Standing, std::size_t>> others;  // before the insertion
            for (const std::uint32_t holder : table.holders()) {
                if (holder != address) {
                    others[holder] = {table.standing(holder), count(holder)};
                }
            }
            const auto insertion = table.insert(subscription);
            ASSERT_LE(table.size(), 12U);
            // Below capacity every insertion must succeed without displacing.
            if (!full) {
                EXPECT_TRUE(insertion.inserted && !insertion.displaced);
                continue;
            }
            // A lower standing gives way, or the same standing with at least two more entries:
            // with own_count 1, an equal holding 3 gives way and one holding 2 does not.
            const auto gives_way = [&](const std::pair<sip::Standing, std::size_t>& other) {
                return other.first < own || (other.first == own && other.second > own_count + 1);
            };
            // A refusal is right only if no other address would give way.
            if (!insertion.displaced) {
                EXPECT_FALSE(insertion.inserted);
                for (const auto& other : others) {
                    EXPECT_FALSE(gives_way(other.second)) << "refused though " << other.first << " gives way";
                }
                continue;
            }
            const auto victim = others.at(insertion.displaced->sd_peer.address);
            EXPECT_TRUE(gives_way(victim)) << "a place taken against the rule";
            // The victim must stand lowest and, among equals, hold the most entries; ties in both
            // are allowed.
            for (const auto& other : others) {
                EXPECT_FALSE(other.second.first < victim.first ||
                             (other.second.first == victim.first && other.second.second > victim.second))
                    << "a place taken while " << other.first << " stands lower or holds more";
            }
        }
    }
}

TEST(ServerSubscriptionTableTest, RangesHoldTheSubscriptionsOfOneEventgroupAndOneAddress) {
    Server_subscription_table table;
    const Group_key other{0x4001, 0x0001, 0x0002};
    table.insert(Subscription(1, 1));
    table.insert(Subscription(1, 2));
    table.insert(Subscription(2, 1));
    // The highest address and port check that an address's range reaches the top of both value
    // ranges.
    table.insert(Subscription(0xFFFFFFFFU, 0xFFFF));
    table.insert(Subscription(1, 1, other));
    // of(group) gives every entry of the group across addresses, and of(group, address) narrows it
    // to one address. The entry in the other group counts in neither.
    EXPECT_EQ(table.of(k_group).size(), 4U);
    EXPECT_EQ(table.of(k_group, 1).size(), 2U);
    EXPECT_EQ(table.of(k_group, 0xFFFFFFFFU).size(), 1U);
    EXPECT_EQ(table.of(other).size(), 1U);
    EXPECT_EQ(table.of(Group_key{0x4001, 0x0002, 0x0001}).size(), 0U);
    std::vector<std::string> names;
    for (const Server_subscription& s : table.of(k_group, 1)) {
        names.push_back(Name(s));
    }
    // Within an address entries come in port order, and holders lists each address once,
    // ascending.
    EXPECT_EQ(names, (std::vector<std::string>{"1:1", "1:2"}));
    EXPECT_EQ(table.holders(), (std::vector<std::uint32_t>{1, 2, 0xFFFFFFFFU}));
}

TEST(ServerSubscriptionTableTest, SubscriptionsLapseWithTheTtlOfTheirLatestRenewal) {
    Server_subscription_table table;
    // With nothing that lapses, next_due reports Time::max.
    EXPECT_EQ(table.next_due(), Time::max());
    table.insert(Subscription(1, 1, k_group, 3));
    table.insert(Subscription(2, 1, k_group, 5));
    table.insert(Subscription(3, 1));  // for ever
    // The infinite entry is left out, so the earliest deadline is address 1's TTL of 3 s.
    EXPECT_EQ(table.next_due(), k_start + std::chrono::seconds(3));
    // Renewed with false, the entry lapses at the time passed: it is due at k_start + 10 s below
    // and gone after the hour.
    table.renew(Subscription_key::of(Subscription(1, 1)), k_start + std::chrono::seconds(10), false);

    table.expire(k_start + std::chrono::seconds(3));  // due, but renewed since
    EXPECT_EQ(table.size(), 3U);
    EXPECT_EQ(table.next_due(), k_start + std::chrono::seconds(5));
    // An expiry equal to the time given counts as lapsed, so address 2's TTL of 5 s ends here.
    table.expire(k_start + std::chrono::seconds(5));
    EXPECT_EQ(table.size(), 2U);
    EXPECT_EQ(table.find(Subscription_key::of(Subscription(2, 1))), nullptr);
    EXPECT_EQ(table.next_due(), k_start + std::chrono::seconds(10));
    table.expire(k_start + std::chrono::hours(1));
    EXPECT_EQ(table.size(), 1U);
    // Only the infinite entry remains, so next_due is Time::max again.
    EXPECT_EQ(table.next_due(), Time::max());
    EXPECT_EQ(table.holders(), std::vector<std::uint32_t>{3});
}

TEST(ServerSubscriptionTableTest, InitialValuesForATcpSubscriberAreTakenOnceItsConnectionIsThere) {
    Server_subscription_table table;
    Server_subscription tcp = Subscription(1, 40000);
    tcp.protocol = sip::Protocol::tcp;
    Server_subscription sent = tcp;
    // A second TCP entry of the same subscriber in another eventgroup, already marked as having
    // had its initial values sent.
    sent.group.eventgroup = 2;
    sent.initial_sent = true;
    table.insert(tcp);
    table.insert(sent);
    table.insert(Subscription(1, 40000, Group_key{0x4001, 0x0001, 0x0003}));  // UDP
    // The TCP subscriber appears once despite two entries, and the UDP entry on the same peer is
    // left out.
    EXPECT_EQ(table.tcp_subscribers(), (std::set<Peer>{Peer{1, 40000}}));
    // A peer that differs only in port has nothing due.
    EXPECT_TRUE(table.take_initial_due(Peer{1, 40001}).empty());
    // Only the TCP entry not yet sent is due, and taking it marks it, so the next call returns
    // nothing.
    const auto due = table.take_initial_due(Peer{1, 40000});
    ASSERT_EQ(due.size(), 1U);
    EXPECT_EQ(due.front().group, k_group);
    EXPECT_TRUE(table.take_initial_due(Peer{1, 40000}).empty());
}

TEST(ServerSubscriptionTableTest, SeniorsHaveHeldSubscriptionsLongestAndEveryEntryThatLeavesIsTold) {
    std::vector<std::string> dropped;
    // The provider callback is nullptr. The third argument is called with each entry that leaves,
    // whether by expiry, drop_if or displacement.
    Server_subscription_table table(5, nullptr, [&](const Server_subscription& s) { dropped.push_back(Name(s)); });
    table.insert(Subscription(1, 1, k_group, 3));
    table.insert(Subscription(2, 1));
    table.insert(Subscription(3, 1));
    table.insert(Subscription(2, 2));
    // seniors(n) lists up to n addresses, longest holding first. Here that is addresses 1 and 2,
    // which began holding before address 3.
    table.renew(Subscription_key::of(Subscription(3, 1)), k_start, true);
    EXPECT_EQ(table.seniors(2), (std::vector<std::uint32_t>{1, 2})) << "renewals or more entries count";
    // Address 1's lapses: it holds none, and subscribing again it is the newest.
    table.expire(k_start + std::chrono::seconds(3));
    // expire removed address 1's entry and told the callback, so this entry makes address 1 the
    // newest holder.
    table.insert(Subscription(1, 1));
    EXPECT_EQ(table.seniors(8), (std::vector<std::uint32_t>{2, 3, 1}));
    // One of two entries withdrawn: address 2 still holds one since its first.
    table.drop_if(k_group, 2, [](const Server_subscription& s) { return s.subscriber.port == 1; });
    EXPECT_EQ(table.seniors(1), (std::vector<std::uint32_t>{2}));
    // At a full table, the place of the entry of the address holding two more.
    table.insert(Subscription(1, 2));
    table.insert(Subscription(1, 3));
    ASSERT_TRUE(table.full());
    // Address 1 holds three against address 3's one, more than one plus one, so address 3 takes
    // the place of address 1's oldest entry, 1:1. The callback hears of it as it did of the
    // expired and withdrawn ones.
    ASSERT_TRUE(table.insert(Subscription(3, 2)).displaced);
    EXPECT_EQ(dropped, (std::vector<std::string>{"1:1", "2:1", "1:1"}));
}

}  // namespace server_subscription_table_test
