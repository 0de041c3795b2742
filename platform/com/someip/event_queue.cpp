#include "com/someip/event_queue.h"

namespace ac {
namespace com {
namespace someip {

namespace {

// What waits goes at most this often: a turn takes what the rates let go
// since the last one, in place of a wake-up for each small message.
constexpr auto k_turn = std::chrono::milliseconds(10);

}  // namespace

Event_queue::Event_queue(const Event_bounds& bounds)
    : m_bounds(bounds), m_standing(bounds.standing), m_shared(bounds.shared) {}

Event_queue::Address& Event_queue::address_of(std::uint32_t address) {
    return m_addresses.try_emplace(address, m_bounds.subscriber).first->second;
}

void Event_queue::post(const Event_target& target, std::shared_ptr<const Bytes> message, bool first, Time now) {
    Address& state = address_of(target.subscriber.address);
    const auto placed = m_waiting.try_emplace(target);
    Waiting& waiting = placed.first->second;
    if (placed.second) {
        waiting.order = m_next_order++;
        waiting.first = first;
        state.queue.emplace(waiting.order, target);
    } else if (waiting.first && !first) {
        // A change goes as any event does: the payment its address waited for is due no more.
        waiting.first = false;
        state.resting_until = std::min(state.resting_until, now);
    }
    waiting.message = std::move(message);
    if (state.resting_until <= now) {
        enter_turn(target.subscriber.address, state);
    }
}

void Event_queue::forget(Protocol protocol, const Peer& subscriber, const Group_key& group) {
    const auto found = m_addresses.find(subscriber.address);
    auto it = m_waiting.lower_bound(Event_target{protocol, subscriber, group, 0});
    while (it != m_waiting.end() && it->first.protocol == protocol && it->first.subscriber == subscriber &&
           it->first.group == group) {
        if (found != m_addresses.end()) {
            found->second.queue.erase(it->second.order);
        }
        it = m_waiting.erase(it);
    }
}

std::vector<Event_queue::Due> Event_queue::take(Time now, const std::vector<std::uint32_t>& standing,
                                                const First_payment& pay) {
    std::vector<Due> due;
    while (!m_resting.empty() && m_resting.begin()->first <= now) {
        const std::uint32_t address = m_resting.begin()->second;
        m_resting.erase(m_resting.begin());
        const auto found = m_addresses.find(address);
        if (found != m_addresses.end() && found->second.resting_until <= now) {
            enter_turn(address, found->second);
        }
    }
    // The standing addresses first, each as far as its rate lets it and
    // leaving a share of the standing rate to each ranked above it: so that
    // what comes for those later, whatever their number, never waits for
    // what those after them took meanwhile.
    Time standing_due = Time::max();
    for (std::size_t rank = 0; rank < standing.size(); ++rank) {
        const std::uint32_t address = standing[rank];
        const auto found = m_addresses.find(address);
        if (found == m_addresses.end() || found->second.resting_until > now) {
            continue;
        }
        const std::size_t reserve = m_bounds.standing.bytes * rank / standing.size();
        Outcome outcome = Outcome::sent;
        while (!found->second.queue.empty() && outcome == Outcome::sent) {
            outcome = send_first(address, found->second, m_standing, reserve, now, pay, due);
        }
        if (outcome == Outcome::short_of_rate) {
            const Event_target& next = found->second.queue.begin()->second;
            standing_due =
                std::min(standing_due, m_standing.affordable_at(reserve + m_waiting.at(next).message->size(), now));
        }
    }
    // Then everyone in turn, one message each.
    Time shared_due = Time::max();
    while (!m_turns.empty()) {
        const std::uint32_t address = m_turns.front();
        const auto found = m_addresses.find(address);
        if (found == m_addresses.end()) {
            m_turns.pop_front();
            continue;
        }
        Address& state = found->second;
        Outcome outcome = Outcome::resting;
        if (!state.queue.empty() && state.resting_until <= now) {
            outcome = send_first(address, state, m_shared, 0, now, pay, due);
        }
        if (outcome == Outcome::short_of_rate) {
            shared_due = m_shared.affordable_at(m_waiting.at(state.queue.begin()->second).message->size(), now);
            break;
        }
        m_turns.pop_front();
        state.in_turn = false;
        if (outcome == Outcome::sent && state.resting_until <= now) {
            enter_turn(address, state);  // at the back, if more waits
        }
    }
    Time next = std::min({standing_due, shared_due, m_resting.empty() ? Time::max() : m_resting.begin()->first});
    m_next_due = next == Time::max() ? next : std::max(next, now + k_turn);
    sweep(now);
    return due;
}

Event_queue::Outcome Event_queue::send_first(std::uint32_t address, Address& state, Bucket& pool, std::size_t reserve,
                                             Time now, const First_payment& pay, std::vector<Due>& due) {
    const auto waiting = m_waiting.find(state.queue.begin()->second);
    const std::size_t bytes = waiting->second.message->size();
    if (!state.rate.affords(bytes, now)) {
        rest(address, state, state.rate.affordable_at(bytes, now));
        return Outcome::resting;
    }
    if (!pool.affords(reserve + bytes, now)) {
        return Outcome::short_of_rate;
    }
    if (waiting->second.first) {
        const Time paid = pay(waiting->first.subscriber, bytes, now);
        if (paid > now) {
            rest(address, state, paid);
            return Outcome::resting;
        }
    }
    state.rate.spend(bytes, now);
    pool.spend(bytes, now);
    due.push_back(Due{waiting->first, std::move(waiting->second.message)});
    state.queue.erase(state.queue.begin());
    m_waiting.erase(waiting);
    return Outcome::sent;
}

void Event_queue::rest(std::uint32_t address, Address& state, Time until) {
    state.resting_until = until;
    m_resting.emplace(until, address);
}

void Event_queue::enter_turn(std::uint32_t address, Address& state) {
    if (!state.in_turn && !state.queue.empty()) {
        state.in_turn = true;
        m_turns.push_back(address);
    }
}

void Event_queue::sweep(Time now) {
    if (now < m_next_sweep) {
        return;
    }
    // A spent rate is whole again within its return time: a sweep in each
    // eighth of it keeps the addresses of the last one and those waiting.
    m_next_sweep = now + m_bounds.subscriber.within / 8;
    for (auto it = m_addresses.begin(); it != m_addresses.end();) {
        const Address& state = it->second;
        const bool idle = state.queue.empty() && !state.in_turn && state.rate.whole(now);
        it = idle ? m_addresses.erase(it) : std::next(it);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
