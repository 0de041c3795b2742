#include "com/someip/remote_offer_table.h"

#include <gtest/gtest.h>
#include <vector>

namespace remote_offer_table_test {

namespace sip = ac::com::someip;
using sip::Remote_offer;
using sip::Time;
using std::chrono::seconds;

const Time k_start{std::chrono::hours(1)};

class RemoteOfferTableTest : public ::testing::Test {
protected:
    RemoteOfferTableTest() {
        service.id = 0x4001;
        for (std::uint16_t id = 1; id <= 3; ++id) {
            instances.push_back(sip::Instance_config{std::to_string(id), id, false, 0});
        }
    }
    /// Instance `id` served at port 40000 + id, offered with `ttl` seconds (0: for ever).
    Remote_offer Offer(std::uint16_t id, int ttl) const {
        const sip::Peer endpoint{0x7F000003, static_cast<std::uint16_t>(40000 + id)};
        return Remote_offer{
            &service, &instances[id - 1U], endpoint, sip::Peer{0x7F000003, 30490}, k_start + seconds(ttl), ttl == 0};
    }
    static std::vector<std::uint16_t> Ids(const std::vector<Remote_offer>& offers) {
        std::vector<std::uint16_t> ids;
        for (const auto& offer : offers) {
            ids.push_back(offer.instance->id);
        }
        return ids;
    }

    sip::Service_config service;
    std::vector<sip::Instance_config> instances;
    sip::Remote_offer_table table{seconds(3)};
};

TEST_F(RemoteOfferTableTest, AnOfferNamedByItsPlaceIsTakenAloneInOrder) {
    for (std::uint16_t id = 1; id <= 3; ++id) {
        table.add(Offer(id, 0));
    }
    const Remote_offer* first = table.find(0x4001, 1);
    EXPECT_EQ(Ids(table.take_if([&](const Remote_offer& o) { return &o == first; })), std::vector<std::uint16_t>{1});
    EXPECT_NE(table.find(0x4001, 2), nullptr);
    EXPECT_NE(table.find(0x4001, 3), nullptr);
    EXPECT_FALSE(table.names(sip::Peer{0x7F000003, 40001}));
    EXPECT_TRUE(table.names(sip::Peer{0x7F000003, 40003}));
    EXPECT_TRUE(table.take_if([](const Remote_offer&) { return false; }).empty());
}

TEST_F(RemoteOfferTableTest, OffersGoWithTheirTtlOrAProviderThatLeavesASubscriptionUnanswered) {
    table.add(Offer(1, 5));
    table.add(Offer(2, 0)).unanswered_since = k_start + seconds(1);
    table.add(Offer(3, 10));
    EXPECT_EQ(table.next_due(), k_start + seconds(4)) << "instance 2's answer time";
    EXPECT_TRUE(table.take_unanswered(k_start + seconds(3)).empty());
    EXPECT_EQ(Ids(table.take_unanswered(k_start + seconds(4))), std::vector<std::uint16_t>{2});
    EXPECT_EQ(table.next_due(), k_start + seconds(5));
    EXPECT_EQ(Ids(table.take_lapsed(k_start + seconds(10))), (std::vector<std::uint16_t>{1, 3}));
    EXPECT_EQ(table.next_due(), Time::max());
}

}  // namespace remote_offer_table_test
