#include "com/someip/remote_offer_table.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace remote_offer_table_test {

namespace sip = ac::com::someip;
using sip::Remote_offer;
using sip::Time;
using std::chrono::seconds;

const Time k_start{std::chrono::hours(1)};
constexpr std::uint32_t k_provider = 0x7F000003;
constexpr auto k_return = seconds(60);

class RemoteOfferTableTest : public ::testing::Test {
protected:
    RemoteOfferTableTest() {
        service.id = 0x4001;
        for (std::uint16_t id = 1; id <= 3; ++id) {
            instances.push_back(sip::Instance_config{std::to_string(id), id, false, 0});
        }
    }
    /// Instance `id` of `address`, served at port 40000 + id, offered at
    /// `now` with `ttl` seconds (0: for ever).
    Remote_offer Offer(std::uint16_t id, int ttl, std::uint32_t address = k_provider, Time now = k_start) const {
        const sip::Peer endpoint{address, static_cast<std::uint16_t>(40000 + id)};
        return Remote_offer{&service, &instances[id - 1U], endpoint, sip::Peer{address, 30490}, now + seconds(ttl),
                            ttl == 0};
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
    sip::Remote_offer_table table{seconds(3), k_return};
};

TEST_F(RemoteOfferTableTest, AnOfferNamedByItsPlaceIsTakenAloneInOrder) {
    for (std::uint16_t id = 1; id <= 3; ++id) {
        table.add(Offer(id, 0), k_start);
    }
    const Remote_offer* first = table.find(0x4001, 1);
    EXPECT_EQ(Ids(table.take_if([&](const Remote_offer& o) { return &o == first; }, k_start)),
              std::vector<std::uint16_t>{1});
    EXPECT_NE(table.find(0x4001, 2), nullptr);
    EXPECT_NE(table.find(0x4001, 3), nullptr);
    EXPECT_FALSE(table.names(sip::Peer{k_provider, 40001}));
    EXPECT_TRUE(table.names(sip::Peer{k_provider, 40003}));
    EXPECT_TRUE(table.take_if([](const Remote_offer&) { return false; }, k_start).empty());
}

TEST_F(RemoteOfferTableTest, OffersGoWithTheirTtlOrAProviderThatLeavesASubscriptionUnanswered) {
    table.add(Offer(1, 5), k_start);
    table.add(Offer(2, 0), k_start).unanswered_since = k_start + seconds(1);
    table.add(Offer(3, 10), k_start);
    EXPECT_EQ(table.next_due(), k_start + seconds(4)) << "instance 2's answer time";
    EXPECT_TRUE(table.take_unanswered(k_start + seconds(3)).empty());
    EXPECT_EQ(Ids(table.take_unanswered(k_start + seconds(4))), std::vector<std::uint16_t>{2});
    EXPECT_EQ(table.next_due(), k_start + seconds(5));
    EXPECT_EQ(Ids(table.take_lapsed(k_start + seconds(10))), (std::vector<std::uint16_t>{1, 3}));
    EXPECT_EQ(table.next_due(), Time::max());
}

/// Random sequences of what providers do: offers (each taken where the
/// table names no keeper, as the transport takes them), withdrawals,
/// restarts and time that passes, with or without the offers that ran out
/// taken out. Two addresses serve the process at once whenever an offer of
/// theirs is taken, two never do. An offer must be refused where another
/// address's offer is alive, or where a provider that served held the
/// instance last and went less than the return time ago, to a stranger;
/// and taken where neither holds, or by the provider that held it last, or
/// by one that serves the process now.
TEST_F(RemoteOfferTableTest, AnInstanceIsKeptForTheProviderThatServedItAndForNoOneElse) {
    constexpr std::array<std::uint32_t, 4> addresses{0x7F000010, 0x7F000011, 0x7F000020, 0x7F000021};
    const auto serves = [](std::uint32_t address) { return address < 0x7F000020; };
    struct Holding {
        std::optional<std::uint32_t> holder;  // whose offer is in the table
        Time expiry{};
        std::optional<std::uint32_t> last;  // whose offer was taken last
        Time went{};                        // when the last one's offer went
    };
    std::size_t refused = 0;
    std::size_t kept_from_strangers = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        sip::Remote_offer_table offers{seconds(3), k_return};
        std::map<std::uint16_t, Holding> model;
        Time now = k_start;
        // Takes out the offers `gone` selects, as the model does.
        const auto take = [&](auto gone) {
            for (auto& [id, holding] : model) {
                if (holding.holder && gone(id, *holding.holder)) {
                    holding.went = std::min(now, holding.expiry);
                    holding.holder.reset();
                }
            }
            offers.take_if([&](const Remote_offer& o) { return gone(o.instance->id, o.sd_peer.address); }, now);
        };
        for (int step = 0; step < 200; ++step) {
            const std::uint32_t address = addresses[random() % addresses.size()];
            const auto id = static_cast<std::uint16_t>(1 + random() % 3);
            Holding& holding = model[id];
            switch (random() % 8) {
                case 0:
                    take([&](std::uint16_t which, std::uint32_t of) { return which == id && of == address; });
                    continue;
                case 1:
                    take([&](std::uint16_t, std::uint32_t of) { return of == address; });  // a restart
                    continue;
                case 2: {
                    now += random() % 4 == 0 ? seconds(30 + random() % 40) : seconds(random() % 4);
                    if (random() % 2 == 0) {  // else the timer has not fired yet
                        take([&](std::uint16_t which, std::uint32_t) { return model[which].expiry <= now; });
                    }
                    continue;
                }
                default:
                    break;
            }
            // An offer. What must come of it, by what the model saw.
            const bool other_alive = holding.holder && *holding.holder != address && holding.expiry > now;
            const Time went = holding.holder ? holding.expiry : holding.went;
            const bool place_kept =
                holding.last && *holding.last != address && serves(*holding.last) && went + k_return > now;
            const bool serving_now = serves(address) && std::any_of(model.begin(), model.end(), [&](const auto& entry) {
                                         return entry.second.holder == address;
                                     });
            const bool must_refuse = other_alive || (place_kept && !serves(address));
            const bool must_take = !other_alive && (!place_kept || serving_now);

            const auto keeper = offers.keeper(service.id, id, address, now);
            if (must_refuse) {
                ASSERT_TRUE(keeper) << "offer of " << id << " from " << address << " taken at step " << step;
            }
            if (must_take) {
                ASSERT_FALSE(keeper) << "offer of " << id << " from " << address << " refused at step " << step;
            }
            if (keeper) {
                ++refused;
                if (keeper->until != Time::max() && !serves(address)) {
                    ++kept_from_strangers;
                }
                continue;
            }
            const int ttl = 1 + static_cast<int>(random() % 5);
            if (holding.holder != address) {
                take([&](std::uint16_t which, std::uint32_t) { return which == id; });  // offered elsewhere
                offers.add(Offer(id, ttl, address, now), now);
            }
            Remote_offer* taken = offers.find(service.id, id);
            ASSERT_NE(taken, nullptr);
            taken->expiry = now + seconds(ttl);
            taken->served = taken->served || serves(address);  // an event of its, at once
            holding = Holding{address, taken->expiry, address, {}};
        }
    }
    EXPECT_GT(kept_from_strangers, 100U) << "too few places kept to tell";
    EXPECT_GT(refused, kept_from_strangers) << "too few offers refused while alive to tell";
}

}  // namespace remote_offer_table_test
