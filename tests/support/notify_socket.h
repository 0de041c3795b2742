/*
 * Binds a Unix datagram socket in a fresh temporary folder and points NOTIFY_SOCKET at it, so a
 * test can read what the code under test sends there; the destructor unsets the variable, closes
 * the socket and removes the socket file and the folder.
 */
#ifndef ZUL_TEST_SUPPORT_NOTIFY_SOCKET_H
#define ZUL_TEST_SUPPORT_NOTIFY_SOCKET_H

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace test_support {

/// The service manager's side of NOTIFY_SOCKET: a datagram socket in a fresh
/// folder, named in the environment while this object lives.
class NotifySocket {
public:
    NotifySocket() {
        std::string folder = testing::TempDir() + "zul_notify_XXXXXX";
        // A failure is recorded, but construction goes on.
        if (::mkdtemp(folder.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp";
        }
        m_folder = folder;
        m_path = folder + "/notify";
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and at most size minus one bytes are copied, so sun_path stays
        // terminated; a longer path is cut short.
        std::strncpy(address.sun_path, m_path.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ADD_FAILURE() << "bind " << m_path;
        }
        ::setenv("NOTIFY_SOCKET", m_path.c_str(), 1);
    }
    ~NotifySocket() {
        ::unsetenv("NOTIFY_SOCKET");
        ::close(m_fd);
        ::unlink(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    /// The next message, or nothing within the time.
    std::optional<std::string> Receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        pollfd watched{m_fd, POLLIN, 0};
        // Zero from poll means the time ran out and a negative value means an error; both give
        // nothing.
        if (::poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[256];
        // Each call reads one datagram; of a message longer than 256 bytes, the rest is dropped.
        const ssize_t count = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (count < 0) {
            return std::nullopt;
        }
        return std::string(buffer, static_cast<std::size_t>(count));
    }

private:
    std::string m_folder;
    std::string m_path;
    int m_fd{-1};
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_NOTIFY_SOCKET_H
