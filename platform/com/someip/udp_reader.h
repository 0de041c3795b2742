#ifndef AC_COM_SOMEIP_UDP_READER_H
#define AC_COM_SOMEIP_UDP_READER_H

#include "com/someip/backlog_triage.h"
#include "com/someip/datagram_batch.h"
#include "com/someip/local_endpoint.h"
#include "com/someip/peer.h"
#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// The addresses of the providers the process uses, each list sorted.
struct Provider_addresses {
    std::vector<std::uint32_t> in_use;   // whose offers the process took
    std::vector<std::uint32_t> serving;  // of them, those that have served it
};

/// What was read of a datagram: its messages, and of them those that earn
/// its sender standing as a senior (requests served that read, not write).
struct Datagram_read {
    std::size_t messages{0};
    std::size_t earned{0};
};

/// Reads the UDP sockets of one thread (those of one I/O context) in
/// batches, and chooses what of a backlog is read (`Backlog_triage`): of a
/// socket that holds more than its thread reads soon, what the providers
/// send where the process consumes, and what senders read before the
/// backlog send at their earlier rate (`Someip_bounds::standing_least_rate`
/// at least), up to `Someip_bounds::backlog_standing` messages of a batch
/// and those seen longest first, are read, of the rest
/// `Someip_bounds::read_while_backlogged` messages, and the others are
/// refused unread, so that it drains faster than a flood fills it, however
/// many messages its datagrams hold, and a sender outside the flood is read.
/// A provider's own socket is read whole, and what comes on it neither earns
/// nor spends its sender's standing on the others; a served socket refuses
/// unread what a sender at its bound of requests in progress sends. On a
/// served socket the senior senders are those the triage finds read
/// steadily longest and the providers that have served the process. Used
/// on its thread only.
class Udp_reader {
public:
    struct Handlers {
        std::function<Time()> now;
        /// Whether a request from the address, senior or not, would be admitted now (served sockets).
        std::function<bool(std::uint32_t address, bool senior)> has_room;
        /// The addresses of the providers the process uses (asked under a backlog, and for served sockets).
        std::function<std::shared_ptr<const Provider_addresses>()> providers;
        /// Reads a datagram's messages, from a senior sender or not.
        std::function<Datagram_read(const Endpoint_ptr&, const Peer& from, const std::uint8_t*, std::size_t,
                                    bool senior)>
            read;
        /// A datagram not read, for `reason`, from a senior sender or not.
        std::function<void(const Endpoint_ptr&, const Peer& from, const std::uint8_t*, std::size_t, bool senior,
                           const char* reason)>
            refuse;
        /// A read that failed (errno).
        std::function<void(const Endpoint_ptr&, int error)> failed;
    };

    explicit Udp_reader(Handlers handlers);

    /// Reads `endpoint` on its socket's executor once it holds a datagram,
    /// and so on until the socket is closed. Call on that executor.
    void start(const Endpoint_ptr& endpoint);
    /// Reads what `endpoint` holds now, up to `Someip_bounds::reads_per_turn`
    /// batches, before it is closed. Call on its socket's executor.
    void drain(const Endpoint_ptr& endpoint);

private:
    /// Reads what `endpoint` holds, a turn at a time, until the socket is closed.
    void read(const Endpoint_ptr& endpoint);
    /// Reads what `endpoint` holds, a batch at a time, for at most
    /// `Someip_bounds::reads_per_turn` batches in a row: whether more may wait.
    bool read_turn(const Endpoint_ptr& endpoint);
    void read_batch(const Endpoint_ptr& endpoint, std::size_t count);

    const Handlers m_handlers;
    Datagram_batch m_batch;
    Backlog_triage m_triage;
    std::vector<std::uint32_t> m_senders;  // of the batch
    std::vector<std::size_t> m_weights;    // of the batch: the messages of each datagram
    std::vector<bool> m_read;              // of the batch: read, or refused unread
    std::vector<bool> m_senior;            // of the batch: from a senior sender, to a served socket
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_UDP_READER_H
