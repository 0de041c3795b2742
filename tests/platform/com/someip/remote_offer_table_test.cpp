#include "com/someip/remote_offer_table.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <memory>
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
constexpr auto k_wake = seconds(10);

class RemoteOfferTableTest : public ::testing::Test {
protected:
    RemoteOfferTableTest() {
        service.id = 0x4001;
        for (std::uint16_t id = 1; id <= 3; ++id) {
            instances.push_back(sip::Instance_config{std::to_string(id), id, false, 0});
        }
    }
    /// Instance `id` of `address`, served at port 40000 + id, offered from
    /// `sd_port` at `now` with `ttl` seconds (0: for ever).
    Remote_offer Offer(std::uint16_t id, int ttl, std::uint32_t address = k_provider, Time now = k_start,
                       std::uint16_t sd_port = 30490) const {
        const sip::Peer endpoint{address, static_cast<std::uint16_t>(40000 + id)};
        return Remote_offer{&service, &instances[id - 1U], endpoint, sip::Peer{address, sd_port}, now + seconds(ttl),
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
    sip::Remote_offer_table table{seconds(3), k_return, k_wake};
};

TEST_F(RemoteOfferTableTest, AnOfferNamedByItsPlaceIsTakenAloneInOrder) {
    for (std::uint16_t id = 1; id <= 3; ++id) {
        table.add(Offer(id, 0));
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

/// Random sequences of what providers do: offers (each taken where the
/// table names no keeper, as the transport takes them), withdrawals,
/// restarts, time that passes, with or without the offers that ran out taken
/// out, restarts of the process, which keeps the table's served providers
/// alone (restore) and may have taken offers before it restores them, and
/// factory resets, which forget them. Two addresses serve the process the
/// moment an offer of theirs is taken, two never do. An offer must be
/// refused exactly where another address's offer is alive, or where the
/// instance's place is kept for another address: that of the provider that
/// served that instance last, from when its offer went for the return time,
/// or from the process's restart for the wake time, until an offer of the
/// instance is taken or a reset. Serving another instance earns nothing.
TEST_F(RemoteOfferTableTest, AnInstanceIsKeptForTheProviderThatServedItAndForNoOneElse) {
    constexpr std::array<std::uint32_t, 4> addresses{0x7F000010, 0x7F000011, 0x7F000020, 0x7F000021};
    const auto serves = [](std::uint32_t address) { return address < 0x7F000020; };
    struct Holding {
        std::optional<std::uint32_t> holder;  // whose offer is in the table
        Time expiry{};
        bool holder_served{false};              // the holder has served the instance since a reset
        std::optional<std::uint32_t> kept_for;  // whose place is kept
        Time kept_until{};
        bool kept_from_start{false};             // the place kept is the one of the process's start
        std::optional<std::uint32_t> served_by;  // the provider that served it last
    };
    std::size_t refused = 0;
    std::size_t kept_from_strangers = 0;
    std::size_t kept_from_servers = 0;
    std::size_t taken_out_at_restore = 0;
    std::size_t resets = 0;
    std::size_t kept_at_start = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto offers = std::make_unique<sip::Remote_offer_table>(seconds(3), k_return, k_wake);
        std::map<std::uint16_t, Holding> model;
        Time now = k_start;
        // Takes out the offers `gone` selects, as the model does.
        const auto take = [&](auto gone) {
            for (auto& [id, holding] : model) {
                if (holding.holder && gone(id, *holding.holder)) {
                    if (holding.holder_served) {
                        holding.kept_for = holding.holder;
                        holding.kept_until = std::min(now, holding.expiry) + k_return;
                        holding.kept_from_start = false;
                    }
                    holding.holder.reset();
                }
            }
            offers->take_if([&](const Remote_offer& o) { return gone(o.instance->id, o.sd_peer.address); }, now);
        };
        // Takes an offer of `id` from `address` for `ttl` seconds, as the transport does.
        const auto add = [&](std::uint16_t id, std::uint32_t address, int ttl, std::uint16_t sd_port = 30490) {
            Holding& holding = model[id];
            offers->add(Offer(id, ttl, address, now, sd_port));
            holding.holder = address;
            holding.holder_served = holding.served_by == address;
            holding.expiry = now + seconds(ttl);
            holding.kept_for.reset();
        };
        // An event of its, at once: a change worth storing where the
        // instance was served from another address or none.
        const auto serve = [&](std::uint16_t id) {
            Holding& holding = model[id];
            if (holding.holder && serves(*holding.holder)) {
                ASSERT_EQ(offers->mark_served(*offers->find(service.id, id)), holding.served_by != holding.holder);
                holding.served_by = holding.holder;
                holding.holder_served = true;
            }
        };
        for (int step = 0; step < 200; ++step) {
            const std::uint32_t address = addresses[random() % addresses.size()];
            const auto id = static_cast<std::uint16_t>(1 + random() % 3);
            Holding& holding = model[id];
            switch (random() % 10) {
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
                case 3: {
                    // The process restarts: the served providers stored, the
                    // offers heard before they are restored taken as they come.
                    const auto stored = offers->served_providers();
                    offers = std::make_unique<sip::Remote_offer_table>(seconds(3), k_return, k_wake);
                    now += seconds(random() % 20);
                    std::size_t must_go = 0;
                    for (auto& [which, held] : model) {
                        held.holder.reset();
                        held.kept_for.reset();
                        if (random() % 2 == 0) {
                            const std::uint32_t early = addresses[random() % addresses.size()];
                            add(which, early, 3);
                            must_go += held.served_by && *held.served_by != early ? 1U : 0U;
                        }
                    }
                    const auto gone = offers->restore(stored, now);
                    ASSERT_EQ(gone.size(), must_go) << "at step " << step;
                    taken_out_at_restore += gone.size();
                    for (auto& [which, held] : model) {
                        if (held.served_by && held.holder != held.served_by) {
                            held.holder.reset();
                            held.kept_for = held.served_by;
                            held.kept_until = now + k_wake;
                            held.kept_from_start = true;
                        }
                        serve(which);
                    }
                    continue;
                }
                case 4:
                    if (random() % 8 == 0) {  // a factory reset
                        offers->forget_served();
                        for (auto& [which, held] : model) {
                            held.kept_for.reset();
                            held.served_by.reset();
                            held.holder_served = false;
                        }
                        ++resets;
                        continue;
                    }
                    break;
                default:
                    break;
            }
            // An offer. What must come of it, by what the model saw.
            const bool other_alive = holding.holder && *holding.holder != address && holding.expiry > now;
            const bool run_out_kept = holding.holder && *holding.holder != address && holding.expiry <= now &&
                                      holding.holder_served && holding.expiry + k_return > now;
            const bool place_kept =
                !holding.holder && holding.kept_for && *holding.kept_for != address && holding.kept_until > now;
            const bool must_refuse = other_alive || run_out_kept || place_kept;

            const auto keeper = offers->keeper(service.id, id, address, now);
            ASSERT_EQ(keeper.has_value(), must_refuse)
                << "offer of " << id << " from " << address << " at step " << step;
            if (keeper) {
                ++refused;
                kept_at_start += place_kept && holding.kept_from_start ? 1U : 0U;
                if (keeper->until != Time::max()) {
                    ++(serves(address) ? kept_from_servers : kept_from_strangers);
                }
                continue;
            }
            const int ttl = 1 + static_cast<int>(random() % 5);
            // From either of two SD ports: a provider's restart.
            const auto sd_port = static_cast<std::uint16_t>(30490 + random() % 2);
            if (holding.holder != address || offers->find(service.id, id)->sd_peer.port != sd_port) {
                take([&](std::uint16_t which, std::uint32_t) { return which == id; });  // offered elsewhere
                add(id, address, ttl, sd_port);
            }
            Remote_offer* taken = offers->find(service.id, id);
            ASSERT_NE(taken, nullptr);
            taken->expiry = holding.expiry = now + seconds(ttl);
            serve(id);
        }
        // What the table would store is who served each instance last.
        for (const auto& provider : offers->served_providers()) {
            EXPECT_EQ(model[provider.instance_id].served_by, provider.sd_peer.address);
        }
    }
    EXPECT_GT(kept_from_strangers, 100U) << "too few places kept to tell";
    EXPECT_GT(kept_from_servers, 100U) << "too few places kept from providers serving other instances to tell";
    EXPECT_GT(taken_out_at_restore, 50U) << "too few offers taken out at a restart to tell";
    EXPECT_GT(resets, 50U) << "too few factory resets to tell";
    EXPECT_GT(kept_at_start, 50U) << "too few places kept from a start to tell";
    EXPECT_GT(refused, kept_from_strangers + kept_from_servers) << "too few offers refused while alive to tell";
}

}  // namespace remote_offer_table_test
