#ifndef ZUL_TESTS_INTEGRATION_UDP_FLOOD_H
#define ZUL_TESTS_INTEGRATION_UDP_FLOOD_H

// A flood of one SOME/IP datagram from many loopback addresses at a set
// rate, a reader that sends a request at a fixed interval beside it, and the
// kernel's count of datagrams a UDP socket dropped: what the flood tool of
// the integration tests and the SOME/IP benchmark measure a port with.

#include "com/someip/message.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace udp_flood {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

inline sockaddr_in Address(const std::string& address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &result.sin_addr) != 1) {
        throw std::runtime_error("not an IPv4 address: " + address);
    }
    return result;
}

/// `first` moved on by `offset` addresses.
inline std::string AddressAfter(const std::string& first, std::uint32_t offset) {
    const std::uint32_t host = ntohl(Address(first, 0).sin_addr.s_addr) + offset;
    in_addr next{htonl(host)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &next, text, sizeof text);
    return text;
}

/// A UDP socket bound to `address` (any port) and, with `to`, connected there.
inline int BoundSocket(const std::string& address, const sockaddr_in* to = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in own = Address(address, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0 ||
        (to != nullptr && ::connect(fd, reinterpret_cast<const sockaddr*>(to), sizeof *to) != 0)) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot bind a UDP socket to " + address);
    }
    return fd;
}

/// One SOME/IP request.
inline Bytes Request(std::uint16_t service, std::uint16_t method, std::uint8_t interface_version, std::uint16_t client,
                     std::uint16_t session, const Bytes& payload) {
    namespace sip = ac::com::someip;
    const sip::Header header =
        sip::make_header(service, method, sip::Message_type::request, interface_version, client, session);
    Bytes out;
    sip::append_message(out, header, payload.data(), payload.size());
    return out;
}

/// Sends `datagram` to `to` from `addresses` sockets bound to the loopback
/// addresses from `first` on, each batch of `batch` (32 by default) from the
/// next of them in turn, on `threads` threads, at `rate` datagrams a second
/// in all (0: as fast as they go) until stopped. What comes back is never read.
class Flood {
public:
    Flood(const std::string& first, std::uint32_t addresses, const sockaddr_in& to, Bytes datagram, double rate,
          unsigned threads, unsigned batch = 32)
        : m_datagram(std::move(datagram)), m_batch(batch) {
        for (std::uint32_t i = 0; i < addresses; ++i) {
            m_sockets.push_back(BoundSocket(AddressAfter(first, i), &to));
        }
        threads = std::min(threads, addresses);
        for (unsigned t = 0; t < threads; ++t) {
            m_threads.emplace_back([this, t, threads, rate] { Send(t, threads, rate / threads); });
        }
    }
    ~Flood() {
        Stop();
        for (const int fd : m_sockets) {
            ::close(fd);
        }
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    void Stop() {
        m_stopped = true;
        for (auto& thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    std::uint64_t sent() const { return m_sent; }

private:
    void Send(unsigned first, unsigned step, double rate) {
        iovec bytes{m_datagram.data(), m_datagram.size()};
        std::vector<mmsghdr> batch(m_batch);
        for (auto& message : batch) {
            message.msg_hdr.msg_iov = &bytes;
            message.msg_hdr.msg_iovlen = 1;
        }
        const auto begun = Clock::now();
        std::uint64_t sent = 0;
        for (std::size_t i = first; !m_stopped; i += step) {
            if (i >= m_sockets.size()) {
                i = first;
            }
            if (rate > 0) {
                const double due = rate * std::chrono::duration<double>(Clock::now() - begun).count();
                if (static_cast<double>(sent) >= due) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    i -= step;  // the same socket's turn again
                    continue;
                }
            }
            const int count = ::sendmmsg(m_sockets[i], batch.data(), m_batch, 0);
            if (count > 0) {
                sent += static_cast<unsigned>(count);
                m_sent += static_cast<unsigned>(count);
            }
        }
    }

    Bytes m_datagram;
    unsigned m_batch;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stopped{false};
    std::atomic<std::uint64_t> m_sent{0};
};

/// What a reader's requests got.
struct Reads {
    std::size_t sent{0};
    std::size_t answered{0};           // a response, or an application error, within the time to answer
    std::size_t refused{0};            // a platform error (E_NOT_READY, ...) within that time
    std::vector<double> latencies_ms;  // of those answered
    double longest_gap_ms{0};          // between two answered in a row, or one and the ends of the counted time
    std::size_t lost() const { return sent - answered; }
};

/// Sends a request from `address` to `to` every `interval`, session by
/// session, for `count` requests, and waits up to `timeout` for each answer.
/// Only the requests sent from `counted_from` on are counted.
inline Reads ReadEvery(const std::string& address, const sockaddr_in& to, const Bytes& request,
                       std::chrono::milliseconds interval, std::size_t count, std::chrono::milliseconds timeout,
                       Clock::time_point counted_from = Clock::time_point{}) {
    const int fd = BoundSocket(address, &to);
    Reads reads;
    std::map<std::uint16_t, Clock::time_point> waiting;  // by session
    Bytes message = request;
    Bytes answer(65536);
    auto next = Clock::now();
    std::uint16_t session = 0;
    std::size_t sent = 0;
    std::vector<Clock::time_point> answered_sent;  // when each counted read answered was sent
    std::optional<Clock::time_point> first_counted;
    Clock::time_point last_counted;
    while (sent < count || !waiting.empty()) {
        const auto now = Clock::now();
        for (auto it = waiting.begin(); it != waiting.end();) {
            it = now - it->second > timeout ? waiting.erase(it) : std::next(it);
        }
        if (sent < count && now >= next) {
            session = static_cast<std::uint16_t>(session == 0xFFFF ? 1 : session + 1);
            message[10] = static_cast<std::uint8_t>(session >> 8U);  // the session id, big-endian
            message[11] = static_cast<std::uint8_t>(session);
            ::send(fd, message.data(), message.size(), 0);
            waiting[session] = now;
            ++sent;
            if (now >= counted_from) {
                ++reads.sent;
                first_counted = first_counted.value_or(now);
                last_counted = now;
            }
            next += interval;
        }
        const auto wait = sent < count ? next - Clock::now() : std::chrono::milliseconds(10);
        pollfd ready{fd, POLLIN, 0};
        const int ms = static_cast<int>(
            std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
        if (::poll(&ready, 1, ms) != 1) {
            continue;
        }
        const ssize_t size = ::recv(fd, answer.data(), answer.size(), MSG_DONTWAIT);
        if (size < static_cast<ssize_t>(ac::com::someip::k_header_size)) {
            continue;
        }
        const auto header = ac::com::someip::read_header(answer.data());
        const auto found = waiting.find(header.session_id);
        if (found == waiting.end()) {
            continue;
        }
        if (found->second < counted_from) {
            waiting.erase(found);
            continue;
        }
        const bool platform_error = header.return_code != 0 && header.return_code < 0x20;
        if (platform_error) {
            ++reads.refused;
        } else {
            ++reads.answered;
            reads.latencies_ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - found->second).count());
            answered_sent.push_back(found->second);
        }
        waiting.erase(found);
    }
    ::close(fd);
    std::sort(reads.latencies_ms.begin(), reads.latencies_ms.end());
    // A read lost stretches the time between the answered ones around it;
    // the first and last counted read bound the time.
    if (first_counted) {
        answered_sent.push_back(*first_counted);
        answered_sent.push_back(last_counted);
    }
    std::sort(answered_sent.begin(), answered_sent.end());
    for (std::size_t i = 1; i < answered_sent.size(); ++i) {
        reads.longest_gap_ms =
            std::max(reads.longest_gap_ms,
                     std::chrono::duration<double, std::milli>(answered_sent[i] - answered_sent[i - 1]).count());
    }
    return reads;
}

/// The kernel's count of what the UDP socket bound to `address`:`port`
/// dropped, and the bytes waiting in it (/proc/net/udp); -1 when there is
/// no such socket.
struct Socket_counts {
    long long drops{-1};
    long long queued{-1};
};
inline Socket_counts CountsOf(const std::string& address, std::uint16_t port) {
    char local[32];
    std::snprintf(local, sizeof local, "%08X:%04X", Address(address, 0).sin_addr.s_addr, port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, own, remote, state, queues, timer, retransmits, uid, timeout, inode, references, pointer,
            drops;
        fields >> slot >> own >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode >>
            references >> pointer >> drops;
        if (own == local && remote == "00000000:0000") {
            return {std::stoll(drops), std::stoll(queues.substr(queues.find(':') + 1), nullptr, 16)};
        }
    }
    return {};
}

}  // namespace udp_flood

#endif  // ZUL_TESTS_INTEGRATION_UDP_FLOOD_H
