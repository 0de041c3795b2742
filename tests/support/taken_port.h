#ifndef ZUL_TEST_SUPPORT_TAKEN_PORT_H
#define ZUL_TEST_SUPPORT_TAKEN_PORT_H

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

/// A port of `type` (SOCK_DGRAM, SOCK_STREAM) for this process alone, as
/// take_port of the integration scripts gives one to a script. A port that
/// the kernel handed out for port 0 and that was closed again may be handed
/// to any other socket before the test binds it; this one lies below the
/// range the kernel hands out, and a lock in a folder every test shares
/// keeps other tests off it for as long as this process lives.
inline std::uint16_t TakePort(int type) {
    int low = 32768;
    int high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    const int first = low > 11024 ? 10000 : high + 1;
    const int count = low > 11024 ? low - 10000 : 65535 - high;
    if (count <= 0) {
        throw std::runtime_error("no port outside the kernel's range " + std::to_string(low) + "-" +
                                 std::to_string(high));
    }
    const std::string folder = "/tmp/zul-sd-ports";
    if (::mkdir(folder.c_str(), 01777) == 0) {
        ::chmod(folder.c_str(), 01777);  // not narrowed by the umask: shared with other users' tests
    }
    // Free now on every address of both families, so that neither the
    // wildcard nor any one address of it is held.
    const auto free_now = [type](std::uint16_t port) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        const int fd4 = ::socket(AF_INET, type, 0);
        const int fd6 = ::socket(AF_INET6, type, 0);
        const int on = 1;
        const bool free = fd4 >= 0 && fd6 >= 0 && ::setsockopt(fd6, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0 &&
                          ::bind(fd4, reinterpret_cast<const sockaddr*>(&v4), sizeof v4) == 0 &&
                          ::bind(fd6, reinterpret_cast<const sockaddr*>(&v6), sizeof v6) == 0;
        for (const int fd : {fd4, fd6}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return free;
    };
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(first, first + count - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(random));
        // Left open on purpose: the lock ends with the process.
        const int lock = ::open((folder + "/" + std::to_string(port)).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0) {
            continue;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && free_now(port)) {
            return port;
        }
        ::close(lock);
    }
    throw std::runtime_error("no free port outside the kernel's range after 200 tries");
}

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_TAKEN_PORT_H
