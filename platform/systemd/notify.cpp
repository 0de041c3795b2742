/*
 * Notify sends one datagram to the socket that the NOTIFY_SOCKET setting names, and
 * WatchdogInterval turns WATCHDOG_USEC into microseconds; both read their settings through
 * posix::Setting on every call. Notify opens and closes its own socket each time, so nothing is
 * kept between calls.
 */
#include "systemd/notify.h"

#include "posix/setting.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace systemd {

namespace {

// A positive decimal number that fits, or nothing.
std::optional<unsigned long long> ReadNumber(const char* text) {
    // A leading digit is required, so null text, a sign or leading whitespace, which strtoull
    // would otherwise accept, gives nothing.
    if (text == nullptr || *text < '0' || *text > '9') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Overflow sets ERANGE; "12x" fails on the trailing text and "0" on the zero test.
    if (errno != 0 || *end != '\0' || value == 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool Notify(const std::string& state) {
    const char* path = posix::Setting("NOTIFY_SOCKET");
    if (path == nullptr) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::size_t const length = std::strlen(path);
    if (length >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path, length);
    // A leading '@' becomes the zero byte that starts an abstract socket name.
    if (path[0] == '@') {
        address.sun_path[0] = '\0';  // abstract name
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Counts only the copied name bytes, with no terminating zero.
    const auto address_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    const ssize_t sent = ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), address_length);
    ::close(fd);
    return sent == static_cast<ssize_t>(state.size());
}

std::optional<std::chrono::microseconds> WatchdogInterval() {
    const auto interval = ReadNumber(posix::Setting("WATCHDOG_USEC"));
    if (!interval) {
        return std::nullopt;
    }
    const char* pid_text = posix::Setting("WATCHDOG_PID");
    if (pid_text != nullptr) {
        const auto pid = ReadNumber(pid_text);
        // A WATCHDOG_PID that is not a number, or that names another process, withholds the
        // interval.
        if (!pid || *pid != static_cast<unsigned long long>(::getpid())) {
            return std::nullopt;
        }
    }
    return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(*interval));
}

}  // namespace systemd
