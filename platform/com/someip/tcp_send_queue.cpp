/*
 * Holds what waits to be written on one connection; the connection's mutex guards it. `push`
 * admits a message by its cost (its size plus `k_overhead`) up to `tcp_queued`, and reports
 * whether to start writing or to watch draining. `next` looks at the front message and `written`
 * removes it after the write completes, so one write is under way at a time, tracked by
 * `m_writing`. On accepted connections, reading pauses while the cost is above `tcp_unsent` and
 * resumes once it falls back.
 */
#include "com/someip/tcp_send_queue.h"

#include <utility>

namespace ac {
namespace com {
namespace someip {

Tcp_send_queue::Tcp_send_queue(bool accepted)
    : m_accepted(accepted), m_state(accepted ? State::open : State::connecting) {}

// Only the change from connecting starts a write, and only when messages queued during the connect
// wait.
bool Tcp_send_queue::open() {
    if (m_state != State::connecting) {
        return false;
    }
    m_state = State::open;
    const bool start = !m_messages.empty() && !m_writing;
    m_writing = m_writing || start;
    return start;
}

// `m_writing` is left as it is; the next `next` or `written` call clears it.
bool Tcp_send_queue::close() {
    if (m_state == State::closed) {
        return false;
    }
    m_state = State::closed;
    m_messages.clear();
    m_cost = 0;
    return true;
}

// For example, a 1000-byte message costs 1096. When the message is refused, all three flags stay
// false.
Tcp_send_queue::Queued Tcp_send_queue::push(std::shared_ptr<const Bytes> message, Time now) {
    Queued queued;
    const std::size_t cost = message->size() + k_overhead;
    if (m_state == State::closed || m_cost + cost > Someip_bounds::tcp_queued) {
        return queued;
    }
    queued.accepted = true;
    m_cost += cost;
    m_messages.push_back(std::move(message));
    // `watch_drain` is set only when the cost crosses the limit, not on every push above it.
    if (m_accepted && m_cost > Someip_bounds::tcp_unsent && m_unsent_since == Time::max()) {
        m_unsent_since = now;
        queued.watch_drain = true;
    }
    if (m_state == State::open && !m_writing) {
        m_writing = true;
        queued.start_write = true;
    }
    return queued;
}

std::shared_ptr<const Bytes> Tcp_send_queue::next() {
    if (m_messages.empty() || m_state == State::closed) {
        m_writing = false;
        return nullptr;
    }
    return m_messages.front();
}

// Once the cost is back at `tcp_unsent` or below, the drain watch ends. The exchange returns true
// once per pause, and never on a connection this process opened, since those never pause.
bool Tcp_send_queue::written() {
    // A close before the write completed emptied the queue already.
    if (m_state == State::closed || m_messages.empty()) {
        m_writing = false;
        return false;
    }
    m_cost -= m_messages.front()->size() + k_overhead;
    m_messages.pop_front();
    if (m_cost > Someip_bounds::tcp_unsent) {
        return false;
    }
    m_unsent_since = Time::max();
    return std::exchange(m_reading_paused, false);
}

bool Tcp_send_queue::pause_reading() {
    if (!m_accepted || m_cost <= Someip_bounds::tcp_unsent) {
        return false;
    }
    m_reading_paused = true;
    return true;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
