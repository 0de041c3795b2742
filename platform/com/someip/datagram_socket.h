#ifndef AC_COM_SOMEIP_DATAGRAM_SOCKET_H
#define AC_COM_SOMEIP_DATAGRAM_SOCKET_H

#include "com/someip/peer.h"
#include "com/someip/transport_types.h"

namespace ac {
namespace com {
namespace someip {

/// Sends one datagram from any thread: the kernel keeps datagram sends
/// whole, so the socket needs no lock of its own. Asio keeps the socket
/// non-blocking; a full send buffer is waited for once, briefly
/// (`Someip_bounds::send_wait`). 0, or the errno of what failed.
int send_datagram(int socket, const Peer& to, const Bytes& bytes);

/// What a UDP socket was granted of the receive buffer it asked for.
struct Receive_buffer {
    int granted{0};               // bytes
    int error{0};                 // the errno of the call that failed, 0 when none did
    const char* failed{nullptr};  // which call that was
};

/// Asks for a receive buffer of `bytes` on `socket`: beyond
/// net.core.rmem_max only with CAP_NET_ADMIN; without it the kernel caps the size.
Receive_buffer ask_receive_buffer(int socket, int bytes);

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_DATAGRAM_SOCKET_H
