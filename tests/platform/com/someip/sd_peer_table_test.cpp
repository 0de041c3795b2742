#include "com/someip/sd_peer_table.h"

#include "com/someip/sd_message.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace sd_peer_table_test {

namespace sip = ac::com::someip;
using sip::Sd_peer;
using sip::Sd_peer_table;
using sip::Time;
using std::chrono::seconds;

const Time k_start{std::chrono::hours(1)};

TEST(SdPeerTableTest, AFullTableForgetsLapsedPeersThenTheSilentLongestButNoneWithState) {
    // 16 peers (addresses 1 to 16) heard a second apart, TTL 3; 1 and 2 hold state.
    const std::set<std::uint32_t> with_state{1, 2};
    Sd_peer_table table([&] { return with_state; }, 16);
    for (std::uint32_t address = 1; address <= 16; ++address) {
        table.at(address, k_start + seconds(address)).longest_ttl = 3;
    }
    ASSERT_EQ(table.size(), 16U);
    // At 20 s, those heard before 17 s have lapsed: all but those with state (and 17 joins).
    table.at(17, k_start + seconds(20));
    EXPECT_EQ(table.size(), 3U);
    EXPECT_TRUE(table.knows(1) && table.knows(2) && table.knows(17));

    // None lapses (for ever): 16 peers without state are kept beside those
    // with it; a newcomer then forgets the silent longest, an eighth (2 of 16).
    for (std::uint32_t address = 18; address <= 32; ++address) {
        table.at(address, k_start + seconds(address)).longest_ttl = sip::k_ttl_infinite;
    }
    table.at(17, k_start).longest_ttl = sip::k_ttl_infinite;  // heard at 20 s
    EXPECT_EQ(table.size(), 18U);
    table.at(33, k_start + seconds(40));
    EXPECT_TRUE(table.knows(1) && table.knows(2) && table.knows(33) && table.knows(17) && table.knows(20));
    EXPECT_FALSE(table.knows(18) || table.knows(19));
    EXPECT_EQ(table.size(), 17U);
    // The room made lasts: the next newcomer needs no pass.
    table.at(34, k_start + seconds(41));
    EXPECT_EQ(table.size(), 18U);
}

TEST(SdPeerTableTest, RebootShowsInTheSessionsOfEachSenderOfAnAddress) {
    struct Message {
        std::uint16_t port;
        bool multicast;
        std::uint16_t session;
        bool reboot;
        bool rebooted;
        const char* why;
    };
    const std::vector<Message> messages = {
        {30490, false, 5, true, false, "first contact"},
        {30490, false, 6, true, false, "session on"},
        {30490, false, 2, true, true, "session back with the reboot flag"},
        {30490, true, 1, true, false, "the other channel after a reboot: first contact"},
        {30490, false, 3, true, false, "on again"},
        {30490, false, 0xFFFF, false, false, "wrapped, flag cleared"},
        {30490, false, 1, true, true, "flag set again"},
        {30491, false, 1, true, false, "another port: its own sessions"},
    };
    Sd_peer peer;
    for (const Message& m : messages) {
        EXPECT_EQ(peer.rebooted(m.port, m.multicast, m.session, m.reboot), m.rebooted) << m.why;
    }
}

TEST(SdPeerTableTest, AnAddressSendingFromEverMorePortsLosesOnlyItsOwnSessions) {
    Sd_peer peer;
    for (std::uint16_t port = 1; port <= 8; ++port) {
        EXPECT_FALSE(peer.rebooted(port, false, 10, true));
    }
    // The ninth sender clears the eight: port 1's next message is a first contact again.
    EXPECT_FALSE(peer.rebooted(9, false, 10, true));
    EXPECT_FALSE(peer.rebooted(1, false, 1, true));
    EXPECT_TRUE(peer.rebooted(9, false, 1, true));
}

TEST(SdPeerTableTest, CreditGrowsWithWhatCameUpToItsCapAndAnswersSpendIt) {
    Sd_peer peer;
    peer.credit(100);
    peer.spend(56, k_start);
    EXPECT_EQ(peer.credit(), 44U);
    peer.spend(100, k_start);
    EXPECT_EQ(peer.credit(), 0U);
    peer.credit(sip::Someip_bounds::sd_credit + 1);
    EXPECT_EQ(peer.credit(), sip::Someip_bounds::sd_credit);

    const std::uint32_t instance = sip::instance_key(0x4001, 1);
    EXPECT_FALSE(peer.answered_lately(instance, k_start));
    peer.answered(instance, k_start);
    EXPECT_TRUE(peer.answered_lately(instance, k_start + std::chrono::milliseconds(99)));
    EXPECT_FALSE(peer.answered_lately(instance, k_start + sip::Someip_bounds::unicast_answer_interval));
    EXPECT_FALSE(peer.answered_lately(sip::instance_key(0x4001, 2), k_start));
}

TEST(SdPeerTableTest, BeyondWhatCameFromItAnAddressMayBeSentAnAllowanceThatComesBackWithinAMinute) {
    const std::size_t allowance = sip::Someip_bounds::sd_allowance;
    const auto back = sip::Someip_bounds::sd_allowance_return;
    Sd_peer peer;
    EXPECT_EQ(peer.credit(), 0U) << "the allowance is no credit for offers in answer to finds";
    EXPECT_TRUE(peer.affords(allowance, k_start));
    EXPECT_FALSE(peer.affords(allowance + 1, k_start));
    // What came is spent first, then the allowance.
    peer.credit(100);
    EXPECT_TRUE(peer.affords(allowance + 100, k_start));
    peer.spend(150, k_start);
    EXPECT_EQ(peer.credit(), 0U);
    EXPECT_TRUE(peer.affords(allowance - 50, k_start));
    EXPECT_FALSE(peer.affords(allowance - 49, k_start));
    // Spent, only what comes from the address pays, and what of the allowance has come back.
    peer.spend(allowance, k_start);
    EXPECT_FALSE(peer.affords(1, k_start));
    peer.credit(56);
    EXPECT_TRUE(peer.affords(56, k_start));
    EXPECT_FALSE(peer.affords(57, k_start));
    const auto quarter = k_start + back / 4;
    EXPECT_TRUE(peer.affords(56 + allowance / 4, quarter));
    EXPECT_FALSE(peer.affords(57 + allowance / 4, quarter));
    EXPECT_TRUE(peer.affords(56 + allowance, k_start + back));
    EXPECT_FALSE(peer.affords(57 + allowance, k_start + 2 * back)) << "no more than the allowance comes back";
}

TEST(SdPeerTableTest, ASpentAllowanceComesBackHoweverOftenALittleIsSpent) {
    const std::size_t allowance = sip::Someip_bounds::sd_allowance;
    const auto every = std::chrono::milliseconds(10);
    const auto answers = static_cast<std::size_t>(sip::Someip_bounds::sd_allowance_return / every);
    // Spent whole, then an answer every 10 ms paid of what came before it:
    // within its return time the allowance is whole again.
    Sd_peer paid;
    paid.spend(allowance, k_start);
    Time now = k_start;
    for (std::size_t i = 0; i < answers; ++i) {
        now += every;
        paid.credit(1);
        paid.spend(1, now);
    }
    EXPECT_TRUE(paid.affords(allowance, now));
    // A byte of the allowance every 10 ms, 6,000 in all, while 4,096 come
    // back: some 2,190 are left.
    Sd_peer spending;
    now = k_start;
    for (std::size_t i = 0; i < answers; ++i) {
        now += every;
        ASSERT_TRUE(spending.affords(1, now)) << "answer " << i;
        spending.spend(1, now);
    }
    EXPECT_TRUE(spending.affords(2 * allowance - answers - 10, now));
    EXPECT_FALSE(spending.affords(2 * allowance - answers + 10, now));
}

}  // namespace sd_peer_table_test
