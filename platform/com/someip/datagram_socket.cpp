/*
 * Wraps the POSIX calls for sending one UDP datagram to an IPv4 peer and for sizing a socket's
 * receive buffer, returning errno values rather than throwing.
 */
#include "com/someip/datagram_socket.h"

#include "com/someip/someip_bounds.h"
#include "posix/socket_calls.h"

#include <arpa/inet.h>

namespace ac {
namespace com {
namespace someip {

int send_datagram(int socket, const Peer& to, const Bytes& bytes) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.address);
    address.sin_port = htons(to.port);
    int error = posix::SendTo(socket, bytes.data(), bytes.size(), address);
    if (error == EAGAIN || error == EWOULDBLOCK) {
        const int waited = posix::WaitWritable(socket, static_cast<int>(Someip_bounds::send_wait.count()));
        // A nonzero result of the wait is returned without a second send; otherwise the send is
        // tried once more and that result returned.
        error = waited != 0 ? waited : posix::SendTo(socket, bytes.data(), bytes.size(), address);
    }
    return error;
}

Receive_buffer ask_receive_buffer(int socket, int bytes) {
    Receive_buffer result;
    if (posix::SetSocketOption(socket, SOL_SOCKET, SO_RCVBUFFORCE, bytes) != 0) {
        // The forced call's errno is dropped; only this fallback's result decides.
        result.error = posix::SetSocketOption(socket, SOL_SOCKET, SO_RCVBUF, bytes);
        result.failed = "setsockopt SO_RCVBUF";
    }
    if (result.error == 0) {
        result.error = posix::GetSocketOption(socket, SOL_SOCKET, SO_RCVBUF, result.granted);
        result.failed = "getsockopt SO_RCVBUF";
        // Linux reports twice what it grants: the other half is for its own bookkeeping.
        result.granted /= 2;
    }
    // failed names each call before its result is known, so with no error left it is cleared.
    if (result.error == 0) {
        result.failed = nullptr;
    }
    return result;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
