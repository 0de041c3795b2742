#include "com/someip/server_subscription_table.h"

#include <gtest/gtest.h>
#include <string>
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
    subscription.infinite = ttl == 0;
    subscription.expiry = k_start + std::chrono::seconds(ttl);
    return subscription;
}

std::string Name(const Server_subscription& s) {
    return std::to_string(s.sd_peer.address) + ":" + std::to_string(s.subscriber.port);
}

TEST(ServerSubscriptionTableTest, AtAFullTableTheAddressHoldingTheMostGivesUpItsEntryRenewedLongestAgo) {
    Server_subscription_table table(5);
    for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}}) {
        table.insert(Subscription(1, port));
    }
    for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{2}}) {
        table.insert(Subscription(2, port));
    }
    table.renew(Subscription_key::of(Subscription(1, 1)), k_start, true);
    ASSERT_TRUE(table.full());
    // Address 1 holds three, its oldest is port 2 now; then both hold two and
    // address 1's oldest (port 3) is older than address 2's; then address 2
    // holds the most; then both hold one, and address 1's was renewed last.
    std::vector<std::string> evicted;
    for (int i = 0; i < 4; ++i) {
        evicted.push_back(Name(table.evict()));
    }
    EXPECT_EQ(evicted, (std::vector<std::string>{"1:2", "1:3", "2:1", "2:2"}));
    EXPECT_EQ(table.size(), 1U);
    EXPECT_EQ(table.holders(), std::vector<std::uint32_t>{1});
}

TEST(ServerSubscriptionTableTest, DroppedSubscriptionsNoLongerCountForTheirAddress) {
    Server_subscription_table table(4);
    for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}}) {
        table.insert(Subscription(1, port));
    }
    table.insert(Subscription(2, 1));
    // Two of address 1 go by StopSubscribe and it renews its third: then
    // address 3 holds the most, and address 2's entry is older than address 1's.
    EXPECT_EQ(table.drop_if(k_group, 1, [](const Server_subscription& s) { return s.subscriber.port != 3; }), 2U);
    EXPECT_EQ(table.of(k_group, 1).size(), 1U);
    table.renew(Subscription_key::of(Subscription(1, 3)), k_start, true);
    table.insert(Subscription(3, 1));
    table.insert(Subscription(3, 2));
    EXPECT_EQ(Name(table.evict()), "3:1");
    EXPECT_EQ(Name(table.evict()), "2:1");
    EXPECT_EQ(Name(table.evict()), "1:3");
}

TEST(ServerSubscriptionTableTest, RangesHoldTheSubscriptionsOfOneEventgroupAndOneAddress) {
    Server_subscription_table table;
    const Group_key other{0x4001, 0x0001, 0x0002};
    table.insert(Subscription(1, 1));
    table.insert(Subscription(1, 2));
    table.insert(Subscription(2, 1));
    table.insert(Subscription(0xFFFFFFFFU, 0xFFFF));
    table.insert(Subscription(1, 1, other));
    EXPECT_EQ(table.of(k_group).size(), 4U);
    EXPECT_EQ(table.of(k_group, 1).size(), 2U);
    EXPECT_EQ(table.of(k_group, 0xFFFFFFFFU).size(), 1U);
    EXPECT_EQ(table.of(other).size(), 1U);
    EXPECT_EQ(table.of(Group_key{0x4001, 0x0002, 0x0001}).size(), 0U);
    std::vector<std::string> names;
    for (const Server_subscription& s : table.of(k_group, 1)) {
        names.push_back(Name(s));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"1:1", "1:2"}));
    EXPECT_EQ(table.holders(), (std::vector<std::uint32_t>{1, 2, 0xFFFFFFFFU}));
}

TEST(ServerSubscriptionTableTest, SubscriptionsLapseWithTheTtlOfTheirLatestRenewal) {
    Server_subscription_table table;
    EXPECT_EQ(table.next_due(), Time::max());
    table.insert(Subscription(1, 1, k_group, 3));
    table.insert(Subscription(2, 1, k_group, 5));
    table.insert(Subscription(3, 1));  // for ever
    EXPECT_EQ(table.next_due(), k_start + std::chrono::seconds(3));
    table.renew(Subscription_key::of(Subscription(1, 1)), k_start + std::chrono::seconds(10), false);

    table.expire(k_start + std::chrono::seconds(3));  // due, but renewed since
    EXPECT_EQ(table.size(), 3U);
    EXPECT_EQ(table.next_due(), k_start + std::chrono::seconds(5));
    table.expire(k_start + std::chrono::seconds(5));
    EXPECT_EQ(table.size(), 2U);
    EXPECT_EQ(table.find(Subscription_key::of(Subscription(2, 1))), nullptr);
    EXPECT_EQ(table.next_due(), k_start + std::chrono::seconds(10));
    table.expire(k_start + std::chrono::hours(1));
    EXPECT_EQ(table.size(), 1U);
    EXPECT_EQ(table.next_due(), Time::max());
    EXPECT_EQ(table.holders(), std::vector<std::uint32_t>{3});
}

TEST(ServerSubscriptionTableTest, InitialValuesForATcpSubscriberAreTakenOnceItsConnectionIsThere) {
    Server_subscription_table table;
    Server_subscription tcp = Subscription(1, 40000);
    tcp.protocol = sip::Protocol::tcp;
    Server_subscription sent = tcp;
    sent.group.eventgroup = 2;
    sent.initial_sent = true;
    table.insert(tcp);
    table.insert(sent);
    table.insert(Subscription(1, 40000, Group_key{0x4001, 0x0001, 0x0003}));  // UDP
    EXPECT_EQ(table.tcp_subscribers(), (std::set<Peer>{Peer{1, 40000}}));
    EXPECT_TRUE(table.take_initial_due(Peer{1, 40001}).empty());
    const auto due = table.take_initial_due(Peer{1, 40000});
    ASSERT_EQ(due.size(), 1U);
    EXPECT_EQ(due.front().group, k_group);
    EXPECT_TRUE(table.take_initial_due(Peer{1, 40000}).empty());
}

}  // namespace server_subscription_table_test
