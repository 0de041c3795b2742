#include "com/someip/datagram_batch.h"

#include "posix/socket_calls.h"

#include <arpa/inet.h>
#include <cerrno>

namespace ac {
namespace com {
namespace someip {

// Not value-initialised: the kernel backs a page once a datagram is written to it.
Datagram_batch::Datagram_batch() : m_bytes(new std::uint8_t[k_slots * k_slot_size]) {
    for (std::size_t slot = 0; slot < k_slots; ++slot) {
        m_buffers[slot] = iovec{m_bytes.get() + slot * k_slot_size, k_slot_size};
    }
}

std::size_t Datagram_batch::receive(int socket, int& error) {
    for (std::size_t slot = 0; slot < k_slots; ++slot) {
        msghdr& header = m_messages[slot].msg_hdr;
        header = msghdr{};
        header.msg_name = &m_senders[slot];
        header.msg_namelen = sizeof m_senders[slot];
        header.msg_iov = &m_buffers[slot];
        header.msg_iovlen = 1;
    }
    unsigned received = 0;
    error = posix::ReceiveDatagrams(socket, m_messages.data(), k_slots, received);
    // An ICMP error that a connected socket reports once, before the
    // datagrams that came after it.
    if (error == ECONNREFUSED) {
        error = posix::ReceiveDatagrams(socket, m_messages.data(), k_slots, received);
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
        error = 0;
    }
    return received;
}

bool Datagram_batch::backlog_left(int socket) {
    std::size_t taken = 0;
    std::size_t buffer = 0;
    return posix::ReceiveQueue(socket, taken, buffer) == 0 && taken * Someip_bounds::backlog_share_denominator > buffer;
}

Peer Datagram_batch::sender(std::size_t slot) const {
    const sockaddr_in& from = m_senders[slot];
    if (m_messages[slot].msg_hdr.msg_namelen < sizeof from || from.sin_family != AF_INET) {
        return Peer{};
    }
    return Peer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
}

}  // namespace someip
}  // namespace com
}  // namespace ac
