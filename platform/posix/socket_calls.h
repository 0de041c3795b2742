#ifndef POSIX_SOCKET_CALLS_H
#define POSIX_SOCKET_CALLS_H

#include "posix/unique_fd.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/sock_diag.h>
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

/// Reads up to `count` of the datagrams `fd` holds now into `messages`
/// (recvmmsg, without waiting), their number into `received`; EAGAIN when
/// none waits.
inline int ReceiveDatagrams(int fd, mmsghdr* messages, unsigned count, unsigned& received) noexcept {
    const int got = RetryOnEintr([&]() noexcept { return ::recvmmsg(fd, messages, count, MSG_DONTWAIT, nullptr); });
    received = got > 0 ? static_cast<unsigned>(got) : 0U;
    return got < 0 ? errno : 0;
}

/// The bytes a socket's received datagrams take, counted as the kernel
/// counts them against its receive buffer, and that buffer (SO_MEMINFO).
inline int ReceiveQueue(int fd, std::size_t& taken, std::size_t& buffer) noexcept {
    std::uint32_t counts[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof counts;
    if (::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, counts, &size) != 0) {
        return errno;
    }
    taken = counts[SK_MEMINFO_RMEM_ALLOC];
    buffer = counts[SK_MEMINFO_RCVBUF];
    return 0;
}

/// Waits at most `timeout_ms` for `fd` to take more to send: 0 once it does
/// or the time is over.
inline int WaitWritable(int fd, int timeout_ms) noexcept {
    pollfd ready{fd, POLLOUT, 0};
    return RetryOnEintr([&]() noexcept { return ::poll(&ready, 1, timeout_ms); }) < 0 ? errno : 0;
}

}  // namespace posix

#endif  // POSIX_SOCKET_CALLS_H
