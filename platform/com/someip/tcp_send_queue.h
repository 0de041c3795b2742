#ifndef AC_COM_SOMEIP_TCP_SEND_QUEUE_H
#define AC_COM_SOMEIP_TCP_SEND_QUEUE_H

#include "com/someip/someip_bounds.h"
#include "com/someip/transport_types.h"

#include <cstddef>
#include <deque>
#include <memory>

namespace ac {
namespace com {
namespace someip {

/// What waits to be written on one TCP connection, and where its writing
/// stands: the messages in order, what they cost, whether a write is under
/// way, and, on a connection this process accepted, since when more waits
/// than `Someip_bounds::tcp_unsent` (no request is read from it meanwhile).
/// Not thread-safe: its connection guards it.
class Tcp_send_queue {
public:
    enum class State : std::uint8_t { connecting, open, closed };

    /// What a message queued sets in motion.
    struct Queued {
        bool accepted{false};     // false: closed, or beyond `Someip_bounds::tcp_queued`
        bool start_write{false};  // no write was under way: start one
        bool watch_drain{false};  // over `tcp_unsent` from now on: watch that it drains
    };

    /// What a queued message costs beside its bytes: the heap block of the
    /// shared vector, the block of its bytes (with their headers) and the queue's slot.
    static constexpr std::size_t k_overhead = 96;  // bytes per message

    /// `accepted`: a connection this process accepted, whose reading pauses
    /// while too much waits; such a connection starts open.
    explicit Tcp_send_queue(bool accepted);

    State state() const { return m_state; }
    /// Connected: true when what waits is to be written now.
    bool open();
    /// Closed: what waits is dropped. False when it was closed already.
    bool close();

    Queued push(std::shared_ptr<const Bytes> message, Time now);
    /// The message to write next, marking a write under way; null when
    /// there is none (or the connection closed): no write is under way then.
    std::shared_ptr<const Bytes> next();
    /// The message `next` gave is written: true when reading, paused for it, resumes.
    bool written();
    /// Whether reading pauses (and stays paused until `written` resumes it):
    /// on an accepted connection while more than `tcp_unsent` waits.
    bool pause_reading();
    /// Since when more than `tcp_unsent` waits (max: not now).
    Time unsent_since() const { return m_unsent_since; }
    std::size_t cost() const { return m_cost; }

private:
    const bool m_accepted;
    State m_state;
    std::deque<std::shared_ptr<const Bytes>> m_messages;
    std::size_t m_cost{0};  // bytes and k_overhead each
    Time m_unsent_since{Time::max()};
    bool m_writing{false};
    bool m_reading_paused{false};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_TCP_SEND_QUEUE_H
