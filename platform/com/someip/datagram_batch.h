#ifndef AC_COM_SOMEIP_DATAGRAM_BATCH_H
#define AC_COM_SOMEIP_DATAGRAM_BATCH_H

#include "com/someip/peer.h"
#include "com/someip/someip_bounds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ac {
namespace com {
namespace someip {

/// Datagrams read from a UDP socket in one system call (recvmmsg), each
/// into a slot of its own that holds the largest datagram, so that draining
/// a socket costs a call per batch instead of one per datagram. A slot's
/// pages are backed only once a datagram is written into them.
class Datagram_batch {
public:
    static constexpr std::size_t k_slots = Someip_bounds::datagrams_per_read;
    static constexpr std::size_t k_slot_size = 65536;  // above the largest IPv4 UDP payload, 65,507 bytes

    Datagram_batch();

    /// Reads up to `k_slots` of the datagrams `socket` holds now: their
    /// count, 0 when none waits. A failure other than an empty socket sets
    /// `error` (errno, else 0); an ICMP error that a connected socket
    /// reports before its datagrams is read past.
    std::size_t receive(int socket, int& error);

    /// After a read that took `k_slots`: whether `socket` still holds a
    /// backlog (`Someip_bounds::backlog_share_denominator`).
    static bool backlog_left(int socket);

    const std::uint8_t* data(std::size_t slot) const { return m_bytes.get() + slot * k_slot_size; }
    std::size_t size(std::size_t slot) const { return m_messages[slot].msg_len; }
    Peer sender(std::size_t slot) const;

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::array<iovec, k_slots> m_buffers{};
    std::array<sockaddr_in, k_slots> m_senders{};
    std::array<mmsghdr, k_slots> m_messages{};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_DATAGRAM_BATCH_H
