#include "com/someip/event_queue.h"

#include "com/someip/someip_bounds.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace event_queue_test {

namespace sip = ac::com::someip;
using sip::Byte_rate;
using sip::Event_bounds;
using sip::Event_queue;
using sip::Event_target;
using sip::Time;
using std::chrono::milliseconds;

const Time k_start = Time{} + std::chrono::hours(1);
const sip::Group_key k_group{0x5201, 0x0001, 0x0002};

Event_target Target(std::uint32_t address, std::uint16_t port, std::uint16_t event = 0x8002) {
    return Event_target{sip::Protocol::udp, sip::Peer{address, port}, k_group, event};
}
void Join(Event_queue& queue, std::uint32_t address, std::uint16_t port) {
    queue.join(sip::Protocol::udp, sip::Peer{address, port}, k_group);
}
const Event_bounds k_small{{1000, std::chrono::seconds(1)},
                           {2000, std::chrono::seconds(1)},
                           {1500, std::chrono::seconds(1)},
                           {1200, std::chrono::seconds(1)}};
const Event_bounds k_bounds{sip::Someip_bounds::event_bytes_per_subscriber, sip::Someip_bounds::event_bytes_standing,
                            sip::Someip_bounds::event_bytes_shared, sip::Someip_bounds::event_bytes_first};

/// A message of `bytes` (at least 8) whose first eight hold `value`.
std::shared_ptr<const sip::Bytes> Message(std::uint64_t value, std::size_t bytes) {
    auto message = std::make_shared<sip::Bytes>(std::max<std::size_t>(bytes, 8), 0);
    for (std::size_t i = 0; i < 8; ++i) {
        (*message)[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return message;
}
std::uint64_t ValueOf(const sip::Bytes& message) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= std::uint64_t{message[i]} << (8 * i);
    }
    return value;
}

const Event_queue::First_payment k_paid = [](const sip::Peer&, std::size_t, Time now) { return now; };

/// What went, and when: by target the values in order, and the bytes each
/// rate was charged (a message counts as at most the bytes a rate holds).
struct Sent {
    struct Send {
        Time at;
        std::uint32_t address;
        std::size_t bytes;
        bool standing;
    };
    std::map<Event_target, std::vector<std::uint64_t>> values;
    std::vector<Send> sends;
    std::map<std::uint32_t, std::size_t> counts;  // messages by address
    std::map<Event_target, Time> first_at;        // when each target was first sent a value

    void Take(Event_queue& queue, Time now, const std::vector<std::uint32_t>& standing,
              const Event_queue::First_payment& pay = k_paid) {
        for (const auto& due : queue.take(now, standing, pay)) {
            values[due.target].push_back(ValueOf(*due.message));
            const bool first =
                std::find(standing.begin(), standing.end(), due.target.subscriber.address) != standing.end();
            sends.push_back({now, due.target.subscriber.address, due.message->size(), first});
            ++counts[due.target.subscriber.address];
            first_at.emplace(due.target, now);
        }
    }
    /// True when, in every span between two sends, the bytes of the sends
    /// `which` selects stay within `rate` (and one message more): what the
    /// sends up to each exceed the rate by, over any span ending there, is
    /// at most twice what it holds at once.
    template <typename Which>
    bool Within(const Byte_rate& rate, Which which) const {
        const double per_second = static_cast<double>(rate.bytes) / std::chrono::duration<double>(rate.within).count();
        double excess = 0;
        Time last{};
        for (const Send& send : sends) {
            if (!which(send)) {
                continue;
            }
            const double since = last == Time{} ? 0 : std::chrono::duration<double>(send.at - last).count();
            excess = std::max(0.0, excess - per_second * since) + static_cast<double>(std::min(send.bytes, rate.bytes));
            last = send.at;
            if (excess > 2.0 * static_cast<double>(rate.bytes)) {
                return false;
            }
        }
        return true;
    }
    /// Takes until nothing is owed; the time it ends.
    Time Drain(Event_queue& queue, Time now, const std::vector<std::uint32_t>& standing,
               const Event_queue::First_payment& pay = k_paid) {
        while (!queue.idle()) {
            now = std::max(now + milliseconds(1), queue.next_due());
            Take(queue, now, standing, pay);
        }
        return now;
    }
};

// Subscriptions come and go, fields and plain events are published, first
// values given, in random order: each endpoint ends with each field's
// newest value and never gets an older one after a newer; it gets the plain
// events of its time in their order, each once, missing only what came
// faster than the rates (counted); and no rate is exceeded.
TEST(EventQueueTest, OnRandomSequencesFieldsEndNewestPlainEventsGoInOrderOnceAndNoRateIsExceeded) {
    const std::vector<std::uint32_t> standing = {1, 2};
    std::mt19937 random(75);
    const auto draw = [&random](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
    const std::uint16_t plain = 0x8003;
    for (int run = 0; run < 20; ++run) {
        Event_queue queue(k_small);
        Sent sent;
        std::map<Event_target, std::uint64_t> newest;          // a field's value last published while it was subscribed
        std::map<Event_target, std::uint64_t> plain_since;     // the plain events published since it joined: the first
        std::set<std::pair<std::uint32_t, std::uint16_t>> in;  // the endpoints subscribed
        std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint64_t> joined;  // the value count when it joined
        Time now = k_start;
        std::uint64_t value = 0;
        for (int step = 0; step < 400; ++step) {
            const std::uint32_t address = 1 + draw(12);
            const auto port = static_cast<std::uint16_t>(1 + draw(3));
            const auto endpoint = std::make_pair(address, port);
            const std::uint32_t what = draw(20);
            if (what == 0 && in.count(endpoint) != 0) {  // the subscription goes
                queue.forget(sip::Protocol::udp, sip::Peer{address, port}, k_group);
                in.erase(endpoint);
                for (auto it = newest.begin(); it != newest.end();) {
                    it = it->first.subscriber == sip::Peer{address, port} ? newest.erase(it) : std::next(it);
                }
            } else if (what <= 2 && in.count(endpoint) == 0) {  // one comes, and is given the field's value
                Join(queue, address, port);
                in.insert(endpoint);
                joined[endpoint] = value;
                // Its first value: the newest, as the field holds it.
                const auto field = Target(address, port, 0x8001);
                for (const auto& posted : newest) {
                    if (posted.first.event_id == 0x8001) {
                        newest[field] = posted.second;
                        queue.first(field, Message(posted.second, 60), draw(2) == 0);
                        break;
                    }
                }
            } else {
                ++value;
                const bool is_plain = draw(3) == 0;
                const std::uint16_t event = is_plain ? plain : static_cast<std::uint16_t>(0x8001 + draw(2));
                for (const auto& member : in) {
                    if (!is_plain) {
                        newest[Target(member.first, member.second, event)] = value;
                    }
                }
                // Now and then a message beyond what an address's rate holds at once.
                queue.publish(k_group, event, !is_plain, Message(value, draw(20) == 0 ? 1400 : 20 + draw(200)));
            }
            now += milliseconds(draw(60));
            sent.Take(queue, now, standing);
        }
        sent.Drain(queue, now, standing);
        for (const auto& posted : newest) {
            const auto& values = sent.values[posted.first];
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "an older value after a newer one";
            if (in.count({posted.first.subscriber.address, posted.first.subscriber.port}) != 0) {
                ASSERT_FALSE(values.empty());
                EXPECT_EQ(values.back(), posted.second) << "a target did not end with its newest value";
            }
        }
        for (const auto& values : sent.values) {
            if (values.first.event_id == plain) {
                EXPECT_TRUE(std::adjacent_find(values.second.begin(), values.second.end(),
                                               std::greater_equal<std::uint64_t>()) == values.second.end())
                    << "plain events out of order or twice";
            }
        }
        for (std::uint32_t address = 1; address <= 12; ++address) {
            EXPECT_TRUE(sent.Within(k_small.subscriber, [&](const Sent::Send& s) { return s.address == address; }))
                << "the rate of address " << address << " exceeded in run " << run;
        }
        const Byte_rate all{k_small.standing.bytes + k_small.shared.bytes + k_small.first.bytes,
                            std::chrono::seconds(1)};
        EXPECT_TRUE(sent.Within(all, [](const Sent::Send&) { return true; })) << "the rates of all exceeded";
    }
}

// 4,096 endpoints subscribed and a field changed 1,000 times, each change
// taken at once: the queue's work follows what it sends (and one look at
// each endpoint a round), not the changes times the subscribers.
TEST(EventQueueTest, AChangeIsMarkedOnceWhateverTheSubscribersNumber) {
    Event_queue queue(k_bounds);
    for (std::uint32_t address = 1000; address < 2024; ++address) {
        for (std::uint16_t port = 1; port <= 4; ++port) {
            Join(queue, address, port);
        }
    }
    Sent sent;
    Time now = k_start;
    for (std::uint64_t change = 1; change <= 1000; ++change) {
        const std::uint64_t before = queue.work();
        queue.publish(k_group, 0x8002, true, Message(change, 700));
        EXPECT_LE(queue.work() - before, 1U) << "a change marked per subscriber";
        now += milliseconds(1);
        sent.Take(queue, now, {});
    }
    now = sent.Drain(queue, now, {});
    const std::uint64_t sends = sent.sends.size();
    // A round at least each second it ran, and one more at the end.
    const auto seconds =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - k_start).count());
    EXPECT_LE(queue.work(), 1000 + 2 * sends + (seconds + 2) * 4096) << "work beyond what went";
    for (std::uint32_t address = 1000; address < 2024; ++address) {
        ASSERT_EQ(sent.values[Target(address, 4)].back(), 1000U);
    }
}

// 256 addresses each subscribe four endpoints, and one standing address
// one, to a field that changes 20 times a second: the standing address gets
// every change as it is made, the others share the rest evenly, and what
// goes out stays within the rates whatever they number.
TEST(EventQueueTest, AStandingAddressGetsEveryChangeWhileAThousandLaterEndpointsShareTheRest) {
    using B = sip::Someip_bounds;
    Event_queue queue(k_bounds);
    const std::uint32_t vehicle = 7;
    const std::vector<std::uint32_t> standing = {vehicle};
    Join(queue, vehicle, 1);
    for (std::uint32_t address = 1000; address < 1256; ++address) {
        for (std::uint16_t port = 1; port <= 4; ++port) {
            Join(queue, address, port);
        }
    }
    Sent sent;
    Time now = k_start;
    for (std::uint64_t change = 1; change <= 100; ++change) {
        // Six of them large.
        const std::size_t bytes = change % 16 == 0 ? 1400 : 110;
        queue.publish(k_group, 0x8002, true, Message(change, bytes));
        sent.Take(queue, now, standing);
        ASSERT_EQ(sent.values[Target(vehicle, 1)].size(), change) << "a change the vehicle did not get at once";
        // What the other endpoints got so far differs by one message at most.
        std::size_t most = 0;
        std::size_t least = ~std::size_t{0};
        for (std::uint32_t address = 1000; address < 1256; ++address) {
            for (std::uint16_t port = 1; port <= 4; ++port) {
                const std::size_t count = sent.values[Target(address, port)].size();
                most = std::max(most, count);
                least = std::min(least, count);
            }
        }
        ASSERT_LE(most - least, 1U) << "turns uneven at change " << change;
        now += milliseconds(50);
        sent.Take(queue, now, standing);
    }
    const Time changes_end = now;
    std::size_t bytes_then = 0;
    for (const auto& send : sent.sends) {
        bytes_then += send.bytes;
    }
    const double seconds = std::chrono::duration<double>(changes_end - k_start).count();
    EXPECT_LE(static_cast<double>(bytes_then),
              static_cast<double>(B::event_bytes_standing.bytes + B::event_bytes_shared.bytes) * (1 + seconds));
    // Once the changes end, every subscriber gets the newest value in its turn.
    sent.Drain(queue, now, standing);
    for (std::uint32_t address = 1000; address < 1256; ++address) {
        for (std::uint16_t port = 1; port <= 4; ++port) {
            ASSERT_EQ(sent.values[Target(address, port)].back(), 100U);
        }
    }
    std::size_t bytes = 0;
    for (const auto& send : sent.sends) {
        bytes += send.bytes;
    }
    // Then the newest value once to each.
    EXPECT_LE(bytes, bytes_then + 1024 * 110);
}

// 4,000 endpoints are owed a 700-byte value, some 90 s of the shared rate;
// a subscriber that comes then is sent its four fields' first values within
// a second, and the others still get theirs.
TEST(EventQueueTest, ALaterSubscribersFirstValuesGoAheadOfWhatTheOthersAreOwed) {
    Event_queue queue(k_bounds);
    for (std::uint32_t address = 1000; address < 2000; ++address) {
        for (std::uint16_t port = 1; port <= 4; ++port) {
            Join(queue, address, port);
        }
    }
    Sent sent;
    for (std::uint16_t field = 0x8001; field <= 0x8004; ++field) {
        queue.publish(k_group, field, true, Message(field, 700));
    }
    Time now = k_start + std::chrono::seconds(2);
    sent.Take(queue, now, {});
    ASSERT_FALSE(queue.idle());
    const std::uint32_t later = 5;
    Join(queue, later, 1);
    for (std::uint16_t field = 0x8001; field <= 0x8004; ++field) {
        queue.first(Target(later, 1, field), Message(field, 700), true);
    }
    const Time joined = now;
    while (now < joined + std::chrono::seconds(1)) {
        now = std::max(now + milliseconds(1), queue.next_due());
        sent.Take(queue, now, {});
    }
    for (std::uint16_t field = 0x8001; field <= 0x8004; ++field) {
        ASSERT_EQ(sent.values[Target(later, 1, field)], std::vector<std::uint64_t>{field});
        EXPECT_LE(sent.first_at[Target(later, 1, field)] - joined, std::chrono::seconds(1));
    }
    EXPECT_FALSE(queue.idle()) << "the others' values should still be owed";
    sent.Drain(queue, now, {});
    EXPECT_EQ(sent.values[Target(1999, 4, 0x8004)], std::vector<std::uint64_t>{0x8004});
    EXPECT_EQ(sent.values[Target(later, 1, 0x8004)].size(), 1U) << "a first value sent twice";
}

// Plain events published within the rates reach each subscriber, every
// one in its order; published faster than its rate lets them go, an
// endpoint misses the oldest (counted), never the newest.
TEST(EventQueueTest, EveryPlainEventGoesWithinTheRatesTheOldestMissedBeyondThem) {
    struct Case {
        std::size_t events;
        std::size_t bytes;
        bool all;
    };
    for (const Case& c : {Case{40, 100, true}, Case{200, 400, false}}) {
        Event_queue queue(k_bounds);
        for (std::uint32_t address = 1; address <= 3; ++address) {
            Join(queue, address, 1);
        }
        Sent sent;
        Time now = k_start;
        for (std::uint64_t event = 1; event <= c.events; ++event) {
            queue.publish(k_group, 0x8001, false, Message(event, c.bytes));
        }
        sent.Take(queue, now, {});
        sent.Drain(queue, now, {});
        for (std::uint32_t address = 1; address <= 3; ++address) {
            const auto& got = sent.values[Target(address, 1, 0x8001)];
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), c.events);
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
            if (c.all) {
                EXPECT_EQ(got.size(), c.events) << "a plain event lost within the rates";
            } else {
                EXPECT_LT(got.size(), c.events);
            }
        }
        EXPECT_EQ(queue.overrun() == 0, c.all);
    }
}

TEST(EventQueueTest, AFirstValueWaitsForItsPaymentHoldingUpItsAddressAloneAndAChangeGoesWithout) {
    Event_queue queue(k_small);
    Time paid_at = k_start + std::chrono::seconds(5);
    std::vector<std::uint32_t> asked;
    const Event_queue::First_payment pay = [&](const sip::Peer& subscriber, std::size_t, Time now) {
        asked.push_back(subscriber.address);
        return std::max(now, paid_at);
    };
    Sent sent;
    Join(queue, 1, 1);
    Join(queue, 2, 1);
    queue.first(Target(1, 1, 0x8001), Message(1, 100), true);
    queue.first(Target(1, 1, 0x8002), Message(2, 100), true);
    queue.first(Target(2, 1, 0x8001), Message(3, 100), false);
    sent.Take(queue, k_start, {}, pay);
    EXPECT_EQ(sent.sends.size(), 1U) << "another address's first value held up";
    EXPECT_EQ(sent.values[Target(2, 1, 0x8001)], std::vector<std::uint64_t>{3});
    EXPECT_EQ(queue.next_due(), paid_at) << "not woken when it is paid";
    // Paid at its time: both first values.
    sent.Take(queue, paid_at, {}, pay);
    EXPECT_EQ(sent.values[Target(1, 1, 0x8001)], std::vector<std::uint64_t>{1});
    EXPECT_EQ(sent.values[Target(1, 1, 0x8002)], std::vector<std::uint64_t>{2});

    // A change published while a first value waits goes at once, unpaid,
    // and the first value, older, not at all.
    paid_at = k_start + std::chrono::seconds(60);
    asked.clear();
    Join(queue, 3, 1);
    queue.first(Target(3, 1, 0x8001), Message(4, 100), true);
    sent.Take(queue, paid_at - std::chrono::seconds(50), {}, pay);
    EXPECT_EQ(asked, std::vector<std::uint32_t>{3});
    queue.publish(k_group, 0x8001, true, Message(5, 100));
    sent.Take(queue, paid_at - std::chrono::seconds(49), {}, pay);
    EXPECT_EQ(sent.values[Target(3, 1, 0x8001)], std::vector<std::uint64_t>{5});
    sent.Drain(queue, paid_at - std::chrono::seconds(49), {}, pay);
    EXPECT_EQ(sent.values[Target(3, 1, 0x8001)], std::vector<std::uint64_t>{5});
    EXPECT_EQ(sent.values[Target(1, 1, 0x8001)], (std::vector<std::uint64_t>{1, 5}));
    EXPECT_EQ(asked.size(), 1U);
}

}  // namespace event_queue_test
