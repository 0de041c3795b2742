#include "com/someip/event_queue.h"

#include "com/someip/someip_bounds.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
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

    void Take(Event_queue& queue, Time now, const std::vector<std::uint32_t>& standing,
              const Event_queue::First_payment& pay = k_paid) {
        for (const auto& due : queue.take(now, standing, pay)) {
            values[due.target].push_back(ValueOf(*due.message));
            const bool first =
                std::find(standing.begin(), standing.end(), due.target.subscriber.address) != standing.end();
            sends.push_back({now, due.target.subscriber.address, due.message->size(), first});
            ++counts[due.target.subscriber.address];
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
};

TEST(EventQueueTest, OnRandomSequencesEachTargetEndsWithItsNewestValueNeverOlderAfterNewerAndNoRateIsExceeded) {
    const Event_bounds bounds{
        {1000, std::chrono::seconds(1)}, {2000, std::chrono::seconds(1)}, {1500, std::chrono::seconds(1)}};
    const std::vector<std::uint32_t> standing = {1, 2};
    std::mt19937 random(75);
    const auto draw = [&random](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
    for (int run = 0; run < 20; ++run) {
        Event_queue queue(bounds);
        Sent sent;
        std::map<Event_target, std::uint64_t> newest;  // the value last posted, 0 once forgotten
        Time now = k_start;
        std::uint64_t value = 0;
        for (int step = 0; step < 400; ++step) {
            const Event_target target = Target(1 + draw(12), static_cast<std::uint16_t>(1 + draw(3)),
                                               static_cast<std::uint16_t>(0x8001 + draw(2)));
            if (draw(25) == 0) {  // the subscription goes
                queue.forget(target.protocol, target.subscriber, target.group);
                for (auto& posted : newest) {
                    if (posted.first.subscriber == target.subscriber) {
                        posted.second = 0;
                    }
                }
            } else {
                newest[target] = ++value;
                // Now and then a message beyond what an address's rate holds at once.
                queue.post(target, Message(value, draw(20) == 0 ? 1400 : 20 + draw(400)), false, now);
            }
            now += milliseconds(draw(60));
            sent.Take(queue, now, standing);
        }
        while (queue.waiting() > 0) {
            now = std::max(now + milliseconds(1), queue.next_due());
            sent.Take(queue, now, standing);
        }
        for (const auto& posted : newest) {
            const auto& values = sent.values[posted.first];
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "an older value after a newer one";
            if (posted.second != 0) {
                ASSERT_FALSE(values.empty());
                EXPECT_EQ(values.back(), posted.second) << "a target did not end with its newest value";
            }
        }
        for (std::uint32_t address = 1; address <= 12; ++address) {
            EXPECT_TRUE(sent.Within(bounds.subscriber, [&](const Sent::Send& s) { return s.address == address; }))
                << "the rate of address " << address << " exceeded in run " << run;
        }
        const Byte_rate all{bounds.standing.bytes + bounds.shared.bytes, std::chrono::seconds(1)};
        EXPECT_TRUE(sent.Within(all, [](const Sent::Send&) { return true; })) << "the rates of all exceeded";
        EXPECT_TRUE(sent.Within(bounds.shared, [](const Sent::Send& s) { return !s.standing; }))
            << "the shared rate exceeded";
    }
}

// 256 addresses each subscribe four endpoints, and one standing address
// one, to a field that changes 20 times a second: the standing address gets
// every change as it is made, the others share the rest evenly, and what
// goes out stays within the rates whatever they number.
TEST(EventQueueTest, AStandingAddressGetsEveryChangeWhileAThousandLaterEndpointsShareTheRest) {
    using B = sip::Someip_bounds;
    Event_queue queue(Event_bounds{B::event_bytes_per_subscriber, B::event_bytes_standing, B::event_bytes_shared});
    const std::uint32_t vehicle = 7;
    const std::vector<std::uint32_t> standing = {vehicle};
    Sent sent;
    Time now = k_start;
    for (std::uint64_t change = 1; change <= 100; ++change) {
        // Six of them large.
        const std::size_t bytes = change % 16 == 0 ? 1400 : 110;
        const auto message = Message(change, bytes);
        queue.post(Target(vehicle, 1), message, false, now);
        for (std::uint32_t address = 1000; address < 1256; ++address) {
            for (std::uint16_t port = 1; port <= 4; ++port) {
                queue.post(Target(address, port), message, false, now);
            }
        }
        sent.Take(queue, now, standing);
        ASSERT_EQ(sent.values[Target(vehicle, 1)].size(), change) << "a change the vehicle did not get at once";
        // What the others got so far differs by one message at most.
        std::map<std::uint32_t, std::size_t> counts = sent.counts;
        counts.erase(vehicle);
        if (!counts.empty()) {
            const auto most = std::max_element(counts.begin(), counts.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            const bool even = counts.size() == 256 || most->second == 1;
            std::size_t least = most->second;
            for (const auto& count : counts) {
                least = std::min(least, count.second);
            }
            ASSERT_TRUE(even && most->second - least <= 1) << "turns uneven at change " << change;
        }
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
    while (queue.waiting() > 0) {
        now = std::max(now + milliseconds(1), queue.next_due());
        sent.Take(queue, now, standing);
    }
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

TEST(EventQueueTest, AFirstValueWaitsForItsPaymentHoldingUpItsAddressAloneAndAChangeGoesWithout) {
    Event_queue queue(Event_bounds{
        {1000, std::chrono::seconds(1)}, {2000, std::chrono::seconds(1)}, {1500, std::chrono::seconds(1)}});
    Time paid_at = k_start + std::chrono::seconds(5);
    std::vector<std::uint32_t> asked;
    const Event_queue::First_payment pay = [&](const sip::Peer& subscriber, std::size_t, Time now) {
        asked.push_back(subscriber.address);
        return std::max(now, paid_at);
    };
    Sent sent;
    queue.post(Target(1, 1), Message(1, 100), true, k_start);
    queue.post(Target(1, 2), Message(2, 100), false, k_start);
    queue.post(Target(2, 1), Message(3, 100), false, k_start);
    sent.Take(queue, k_start, {}, pay);
    EXPECT_EQ(sent.sends.size(), 1U) << "another address's event held up";
    EXPECT_EQ(sent.values[Target(2, 1)], std::vector<std::uint64_t>{3});
    EXPECT_EQ(queue.next_due(), paid_at) << "not woken when it is paid";
    // Paid at its time: the first value, then the event behind it.
    sent.Take(queue, paid_at, {}, pay);
    EXPECT_EQ(sent.values[Target(1, 1)], std::vector<std::uint64_t>{1});
    EXPECT_EQ(sent.values[Target(1, 2)], std::vector<std::uint64_t>{2});

    // A change posted while a first value waits goes at once, unpaid.
    paid_at = k_start + std::chrono::seconds(60);
    asked.clear();
    queue.post(Target(3, 1), Message(4, 100), true, paid_at - std::chrono::seconds(50));
    sent.Take(queue, paid_at - std::chrono::seconds(50), {}, pay);
    EXPECT_EQ(asked, std::vector<std::uint32_t>{3});
    queue.post(Target(3, 1), Message(5, 100), false, paid_at - std::chrono::seconds(49));
    sent.Take(queue, paid_at - std::chrono::seconds(49), {}, pay);
    EXPECT_EQ(sent.values[Target(3, 1)], std::vector<std::uint64_t>{5});
    EXPECT_EQ(asked.size(), 1U);
    EXPECT_EQ(queue.waiting(), 0U);
}

}  // namespace event_queue_test
