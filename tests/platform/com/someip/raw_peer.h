#ifndef ZUL_TESTS_PLATFORM_COM_SOMEIP_RAW_PEER_H
#define ZUL_TESTS_PLATFORM_COM_SOMEIP_RAW_PEER_H

#include "com/someip/deployment.h"
#include "com/someip/message.h"
#include "com/someip/sd_message.h"
#include "support/taken_port.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace someip_test {

using Bytes = std::vector<std::uint8_t>;
using namespace ac::com::someip;

/// A UDP port for this test process alone.
inline std::uint16_t FreeUdpPort() {
    return test_support::TakePort(SOCK_DGRAM);
}

/// Demo (UDP: fields counters and values, method add; instance "1" on the
/// process's endpoint, "2" on one of its own) and Bulk (TCP: one field, one
/// method) with quick SD timings: offers every 100 ms, TTL 1 s.
inline Deployment TestDeployment(const std::string& unicast, std::uint16_t sd_port, std::uint16_t client_id) {
    Deployment deployment;
    deployment.unicast = unicast;
    deployment.client_id = client_id;
    deployment.request_timeout_ms = 3000;
    auto& sd = deployment.service_discovery;
    sd.port = sd_port;
    sd.initial_delay_min_ms = 0;
    sd.initial_delay_max_ms = 5;
    sd.repetitions_base_delay_ms = 10;
    sd.repetitions_max = 2;
    sd.cyclic_offer_delay_ms = 100;
    sd.ttl_s = 1;

    Service_config demo;
    demo.interface = "zul::test::Demo";
    demo.id = 0x4001;
    demo.major_version = 1;
    demo.minor_version = 2;
    demo.protocol = Protocol::udp;
    demo.instances = {{"1", 0x0001, false, 0}, {"2", 0x0002, true, 0}};
    demo.methods = {
        {0, 0x0001, "counters.Get"}, {1, 0x0002, "values.Get"}, {2, 0x0003, "values.Set"}, {3, 0x0004, "add"}};
    demo.events = {{0, 0x8001, 0x0001, true, "counters"}, {1, 0x8002, 0x0002, true, "values"}};
    deployment.services.push_back(demo);

    Service_config bulk;
    bulk.interface = "zul::test::Bulk";
    bulk.id = 0x4002;
    bulk.major_version = 3;
    bulk.minor_version = 0;
    bulk.protocol = Protocol::tcp;
    bulk.instances = {{"1", 0x0001, false, 0}};
    bulk.methods = {{0, 0x0001, "echo"}};
    bulk.events = {{0, 0x8001, 0x0001, true, "blob"}};
    deployment.services.push_back(bulk);
    return deployment;
}

/// Steady time that moves only when told, for a transport's TTLs and log
/// limits: the transport reads it through `function()`.
class Manual_clock {
public:
    std::function<std::chrono::steady_clock::time_point()> function() const {
        return [start = m_start, elapsed = m_elapsed] { return start + std::chrono::nanoseconds(elapsed->load()); };
    }
    void advance(std::chrono::nanoseconds step) { *m_elapsed += step.count(); }

private:
    std::chrono::steady_clock::time_point m_start{std::chrono::steady_clock::now()};
    std::shared_ptr<std::atomic<std::int64_t>> m_elapsed{std::make_shared<std::atomic<std::int64_t>>(0)};
};

/// Steady time that runs, and jumps forward when told: a wait of a
/// transport passes without being waited out.
class Jumping_clock {
public:
    std::function<std::chrono::steady_clock::time_point()> function() const {
        return
            [offset = m_offset] { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(offset->load()); };
    }
    void jump(std::chrono::nanoseconds step) { *m_offset += step.count(); }

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_offset{std::make_shared<std::atomic<std::int64_t>>(0)};
};

/// A UDP socket of a peer that speaks the wire by hand.
class Raw_peer {
public:
    /// Bound to `address`; with `group`, shared with other sockets of the
    /// port and joined to the SD group 224.244.224.245 on loopback, as SD
    /// stacks bind it (on the group's address or on 0.0.0.0).
    Raw_peer(const std::string& address, std::uint16_t port, bool group = false)
        : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        if (group) {
            const int on = 1;
            ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            ip_mreq membership{};
            ::inet_pton(AF_INET, "224.244.224.245", &membership.imr_multiaddr);
            ::inet_pton(AF_INET, "127.0.0.1", &membership.imr_interface);
            ::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
        }
        sockaddr_in own = Address(address, port);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
            throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port));
        }
        socklen_t size = sizeof own;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&own), &size);
        m_port = ntohs(own.sin_port);
    }
    ~Raw_peer() { ::close(m_fd); }
    Raw_peer(const Raw_peer&) = delete;
    Raw_peer& operator=(const Raw_peer&) = delete;

    std::uint16_t port() const { return m_port; }

    void Send(const Bytes& datagram, const std::string& address, std::uint16_t port) const {
        const sockaddr_in to = Address(address, port);
        ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    /// Sends to the SD group from this socket's address, or from `from` (a
    /// socket bound to 0.0.0.0).
    void SendMulticast(const Bytes& datagram, std::uint16_t port, const std::string& from = "") const {
        sockaddr_in own{};
        socklen_t size = sizeof own;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&own), &size);
        if (!from.empty()) {
            ::inet_pton(AF_INET, from.c_str(), &own.sin_addr);
        }
        ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &own.sin_addr, sizeof own.sin_addr);
        Send(datagram, "224.244.224.245", port);
    }

    /// The next datagram, or false after `timeout`.
    bool Receive(Bytes& datagram, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        pollfd ready{m_fd, POLLIN, 0};
        int ready_count = 0;
        do {  // a signal (a fuzzer's timer) is no timeout
            ready_count = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        } while (ready_count < 0 && errno == EINTR);
        if (ready_count != 1) {
            return false;
        }
        datagram.resize(65536);
        const ssize_t size = ::recv(m_fd, datagram.data(), datagram.size(), 0);
        datagram.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return size >= 0;
    }

    /// The next datagram that holds an SD message with an entry `wanted` accepts.
    template <typename Wanted>
    bool ReceiveSd(Wanted wanted, Sd_message& message, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        Bytes datagram;
        while (std::chrono::steady_clock::now() < end &&
               Receive(datagram,
                       std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()))) {
            const auto split = split_datagram(datagram.data(), datagram.size());
            for (const auto& view : split.messages) {
                Sd_message candidate;
                if (is_sd_header(view.header) && parse_sd(view.payload, view.payload_size, candidate) == nullptr) {
                    for (const auto& entry : candidate.entries) {
                        if (wanted(entry)) {
                            message = candidate;
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    /// True when a datagram is waiting now.
    bool Pending() const {
        pollfd ready{m_fd, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }

private:
    static sockaddr_in Address(const std::string& address, std::uint16_t port) {
        sockaddr_in result{};
        result.sin_family = AF_INET;
        result.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &result.sin_addr);
        return result;
    }

    int m_fd;
    std::uint16_t m_port{0};
};

inline sockaddr_in Loopback(const char* address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &result.sin_addr);
    return result;
}

/// A request of Demo's method `method` (0x0001: counters.Get; 0x0004: add
/// of 2 and 3), which the server serves over UDP.
inline Bytes DemoRequest(std::uint16_t session, std::uint16_t method = 0x0004) {
    Header header;
    header.service_id = 0x4001;
    header.method_id = method;
    header.client_id = 0x0C01;
    header.session_id = session;
    header.interface_version = 1;
    const Bytes arguments = method == 0x0004 ? Bytes{0, 0, 0, 2, 0, 0, 0, 3} : Bytes{};
    Bytes out;
    append_message(out, header, arguments.data(), arguments.size());
    return out;
}

/// A request of Bulk's echo method, which the server serves over TCP.
inline Header EchoRequest(std::uint16_t client_id) {
    Header request;
    request.service_id = 0x4002;
    request.method_id = 0x0001;
    request.client_id = client_id;
    request.session_id = 1;
    request.interface_version = 3;
    return request;
}

/// True once the other end has closed `fd` (FIN or reset), whatever is left
/// unread; false after `within`.
inline bool ClosedByTheOtherEnd(int fd, std::chrono::milliseconds within = std::chrono::seconds(5)) {
    pollfd ready{fd, POLLRDHUP, 0};
    return ::poll(&ready, 1, static_cast<int>(within.count())) == 1 &&
           (ready.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

/// A TCP connection to the server's process endpoint, driven by hand.
class Tcp_client {
public:
    /// With `buffer` (bytes), the socket's send and receive buffers are that
    /// small, so that little of what the peer does not read hides in them.
    explicit Tcp_client(std::uint16_t port, const char* from = "127.0.0.1", int buffer = 0)
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (buffer > 0) {
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
            ::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        }
        const sockaddr_in own = Loopback(from, 0);
        const sockaddr_in to = Loopback("127.0.0.1", port);
        m_connected = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0 &&
                      ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~Tcp_client() { ::close(m_fd); }
    Tcp_client(const Tcp_client&) = delete;
    Tcp_client& operator=(const Tcp_client&) = delete;

    bool connected() const { return m_connected; }
    /// The connection's own port, which a subscription names.
    std::uint16_t port() const {
        sockaddr_in own{};
        socklen_t size = sizeof own;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&own), &size);
        return ntohs(own.sin_port);
    }
    bool Closed(std::chrono::milliseconds within = std::chrono::seconds(5)) const {
        return ClosedByTheOtherEnd(m_fd, within);
    }
    void Send(const Bytes& bytes) const { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    /// Sends what the socket takes of `bytes` from `offset` up to `end`,
    /// waiting up to `stall` for room each time; returns the offset reached.
    std::size_t SendWhileTaken(const Bytes& bytes, std::size_t offset, std::size_t end,
                               std::chrono::milliseconds stall) const {
        while (offset < end) {
            pollfd ready{m_fd, POLLOUT, 0};
            if (::poll(&ready, 1, static_cast<int>(stall.count())) != 1 || (ready.revents & POLLOUT) == 0) {
                break;
            }
            const ssize_t sent = ::send(m_fd, bytes.data() + offset, end - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN) {
                break;
            }
            offset += sent > 0 ? static_cast<std::size_t>(sent) : 0;
        }
        return offset;
    }
    /// True once bytes wait to be read (none is read), false after `within`.
    bool Readable(std::chrono::milliseconds within) const {
        pollfd ready{m_fd, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(within.count())) == 1 && (ready.revents & POLLIN) != 0;
    }
    /// Sends FIN: the server reads the end of the stream after what was sent.
    void Finish() const { ::shutdown(m_fd, SHUT_WR); }
    /// Up to `size` bytes, or what came before the server closed; false after 5 s without any.
    bool Receive(Bytes& bytes, std::size_t size) const {
        bytes.assign(size, 0);
        std::size_t have = 0;
        while (have < size) {
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 5000) != 1) {
                return false;
            }
            const ssize_t got = ::recv(m_fd, bytes.data() + have, size - have, 0);
            if (got <= 0) {
                break;
            }
            have += static_cast<std::size_t>(got);
        }
        bytes.resize(have);
        return true;
    }

private:
    int m_fd;
    bool m_connected{false};
};

/// The TCP endpoint of a service offered by hand: takes one connection.
class Tcp_listener {
public:
    explicit Tcp_listener(const char* address) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in own = Loopback(address, 0);
        socklen_t size = sizeof own;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&own), sizeof own);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&own), &size);
        m_port = ntohs(own.sin_port);
    }
    ~Tcp_listener() {
        ::close(m_accepted);
        ::close(m_fd);
    }
    Tcp_listener(const Tcp_listener&) = delete;
    Tcp_listener& operator=(const Tcp_listener&) = delete;

    std::uint16_t port() const { return m_port; }
    /// True once a connection waits to be taken, false after `within`.
    bool Waiting(std::chrono::milliseconds within = std::chrono::seconds(5)) const {
        pollfd ready{m_fd, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(within.count())) == 1;
    }
    /// False when no connection came within 5 s.
    bool Accept() {
        m_accepted = Waiting() ? ::accept(m_fd, nullptr, nullptr) : -1;
        return m_accepted >= 0;
    }
    bool Closed() const { return ClosedByTheOtherEnd(m_accepted); }

private:
    int m_fd;
    int m_accepted{-1};
    std::uint16_t m_port{0};
};

/// One SOME/IP message.
inline Bytes Message(const Header& header, const Bytes& payload = {}) {
    Bytes out;
    append_message(out, header, payload.data(), payload.size());
    return out;
}

/// An SD datagram holding `message` with the given session.
inline Bytes SdDatagram(const Sd_message& message, std::uint16_t session) {
    Header header;
    header.service_id = k_sd_service_id;
    header.method_id = k_sd_method_id;
    header.session_id = session;
    header.interface_version = 1;
    header.message_type = static_cast<std::uint8_t>(Message_type::notification);
    return Message(header, encode_sd(message));
}

inline Sd_option Endpoint(const std::string& address, std::uint16_t port, L4_protocol protocol) {
    Sd_option option;
    option.type = static_cast<std::uint8_t>(Option_type::ipv4_endpoint);
    in_addr parsed{};
    ::inet_pton(AF_INET, address.c_str(), &parsed);
    const std::uint32_t host = ntohl(parsed.s_addr);
    option.address = {static_cast<std::uint8_t>(host >> 24U), static_cast<std::uint8_t>(host >> 16U),
                      static_cast<std::uint8_t>(host >> 8U), static_cast<std::uint8_t>(host)};
    option.protocol = static_cast<std::uint8_t>(protocol);
    option.port = port;
    return option;
}

/// An SD message with one service or eventgroup entry referencing `option` (if any).
inline Sd_message SdEntry(Entry_type type, std::uint16_t service, std::uint16_t instance, std::uint8_t major,
                          std::uint32_t ttl, const Sd_option* option = nullptr, std::uint16_t eventgroup = 0) {
    Sd_message message;
    message.reboot = true;
    Sd_entry entry = ac::com::someip::eventgroup_entry(type, service, instance, major, ttl, eventgroup);
    if (option != nullptr) {
        entry.count_1 = 1;
        message.options.push_back(*option);
    }
    message.entries.push_back(entry);
    return message;
}

/// Subscribes Bulk's eventgroup for `connection`, made from `address` (the
/// address of `sd`), at the server on 127.0.0.1 through `sd`, in an SD
/// message of `session`; true once the server acknowledges it.
inline bool SubscribeOverTcp(Raw_peer& sd, const Tcp_client& connection, const std::string& address,
                             std::uint16_t sd_port, std::uint16_t session) {
    const auto own = Endpoint(address, connection.port(), L4_protocol::tcp);
    sd.Send(SdDatagram(SdEntry(Entry_type::subscribe_eventgroup, 0x4002, 0x0001, 3, 60, &own, 0x0001), session),
            "127.0.0.1", sd_port);
    Sd_message ack;
    return sd.ReceiveSd([](const Sd_entry& e) { return e.kind() == Entry_type::subscribe_eventgroup_ack && e.ttl > 0; },
                        ack);
}

}  // namespace someip_test

#endif  // ZUL_TESTS_PLATFORM_COM_SOMEIP_RAW_PEER_H
