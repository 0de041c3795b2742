#ifndef POSIX_UNIQUE_FD_H
#define POSIX_UNIQUE_FD_H

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace posix {

/// Calls `call` again while it fails with EINTR; returns its last result.
template <typename Call>
auto RetryOnEintr(Call call) noexcept(noexcept(call())) -> decltype(call()) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

/// Writes all `size` bytes, retrying interrupted and partial writes. Returns 0,
/// or the errno of the write that failed. Async-signal-safe.
inline int WriteAll(int fd, const void* data, std::size_t size) noexcept {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = RetryOnEintr([&]() noexcept { return ::write(fd, next, size); });
        if (written < 0) {
            return errno;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

/// Owns one file descriptor and closes it when it goes out of scope, unless
/// released. Moves hand the descriptor on; a moved-from owner holds none.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return m_fd; }
    bool Valid() const noexcept { return m_fd >= 0; }

    int Release() noexcept {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    /// Closes the descriptor held so far (its close error is lost: use
    /// `::close(Release())` where it matters) and takes `fd`.
    void Reset(int fd = -1) noexcept {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd{-1};
};

}  // namespace posix

#endif  // POSIX_UNIQUE_FD_H
