#ifndef POSIX_SOCKET_CALLS_H
#define POSIX_SOCKET_CALLS_H

#include "posix/unique_fd.h"

#include <cerrno>
#include <cstddef>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

// One checked call each: 0, or the errno of the failure (EINTR retried).

namespace posix {

/// Sets an int socket option.
inline int SetSocketOption(int fd, int level, int name, int value) noexcept {
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0 ? 0 : errno;
}

/// Reads an int socket option into `value`.
inline int GetSocketOption(int fd, int level, int name, int& value) noexcept {
    socklen_t size = sizeof value;
    return ::getsockopt(fd, level, name, &value, &size) == 0 ? 0 : errno;
}

/// Sends one datagram of `size` bytes to `to`, without SIGPIPE.
inline int SendTo(int fd, const void* data, std::size_t size, const sockaddr_in& to) noexcept {
    const ssize_t sent = RetryOnEintr([&]() noexcept {
        return ::sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    });
    return sent < 0 ? errno : 0;
}

/// Waits at most `timeout_ms` for `fd` to take more to send: 0 once it does
/// or the time is over.
inline int WaitWritable(int fd, int timeout_ms) noexcept {
    pollfd ready{fd, POLLOUT, 0};
    return RetryOnEintr([&]() noexcept { return ::poll(&ready, 1, timeout_ms); }) < 0 ? errno : 0;
}

}  // namespace posix

#endif  // POSIX_SOCKET_CALLS_H
