// What the transport sends to an address in answer to SD traffic or
// requests in its name, from a host that is not that address: bounded by
// what came in its name beyond an allowance, and connection attempts spaced.
#include "com/someip/someip_bounds.h"
#include "com/someip/someip_transport.h"
#include "com/testing/fake_provider.h"
#include "platform/com/runtime/demo_service.h"
#include "platform/com/someip/holding_provider.h"
#include "platform/com/someip/raw_peer.h"
#include "posix/named_thread.h"
#include "support/taken_port.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <map>
#include <mutex>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using ac::com::runtime::Instance_id;
using ac::com::runtime::Payload;
using ac::com::someip::Someip_transport;
using someip_test::Bytes;
using someip_test::Raw_peer;
namespace sip = ac::com::someip;

constexpr std::uint16_t k_stranger_demo = 0x4001;
const char* const k_stranger_demo_name = "zul::test::Demo";
const char* const k_stranger_bulk_name = "zul::test::Bulk";

class Ignored_samples : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload&) override {}
};

/// Counts the TCP connection attempts (SYN without ACK) that reach one
/// endpoint (port 0: any port of the address), through a raw socket (root)
/// that the kernel filters to its address (what came before the filter is
/// filtered here). A SYN sent again (the answer to the first lost on a busy
/// host) is the same attempt: its source port and sequence number are the
/// first one's.
class Syn_counter {
public:
    Syn_counter(const char* address, std::uint16_t port)
        : m_fd(::socket(AF_INET, SOCK_RAW, IPPROTO_TCP)), m_port(port) {
        if (m_fd < 0) {
            return;
        }
        ::inet_pton(AF_INET, address, &m_target);
        // ld [16] (destination address); equal: keep the packet, else none of it.
        sock_filter code[] = {{BPF_LD | BPF_W | BPF_ABS, 0, 0, 16},
                              {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, ntohl(m_target.s_addr)},
                              {BPF_RET | BPF_K, 0, 0, 0xFFFF},
                              {BPF_RET | BPF_K, 0, 0, 0}};
        sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
        ::setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
    }
    ~Syn_counter() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Syn_counter(const Syn_counter&) = delete;
    Syn_counter& operator=(const Syn_counter&) = delete;

    bool ready() const { return m_fd >= 0; }
    /// The attempts seen so far.
    std::size_t Count() {
        std::uint8_t packet[256];
        ssize_t size = 0;
        while ((size = ::recv(m_fd, packet, sizeof packet, MSG_DONTWAIT)) > 0) {
            const std::size_t header = std::size_t{packet[0] & 0x0FU} * 4U;
            if (static_cast<std::size_t>(size) > header + 13 && std::memcmp(packet + 16, &m_target, 4) == 0 &&
                (m_port == 0 || (packet[header + 2] << 8U | packet[header + 3]) == m_port) &&
                (packet[header + 13] & 0x12U) == 0x02U) {
                std::uint64_t attempt = 0;
                for (const std::size_t at : {0U, 1U, 4U, 5U, 6U, 7U}) {  // source port, sequence number
                    attempt = attempt << 8U | packet[header + at];
                }
                m_attempts.insert(attempt);
            }
        }
        return m_attempts.size();
    }

private:
    int m_fd;
    std::uint16_t m_port;
    in_addr m_target{};  // network order, as in the packet
    std::set<std::uint64_t> m_attempts;
};

/// A transport on 127.0.0.1 on a clock that stands, one host in whose name
/// others send SD messages, and an address whose subscription to a service
/// nobody offers marks the SD messages before it as read.
class SomeipStrangerTest : public ::testing::Test {
protected:
    /// The transport, on `m_clock`; it offers nothing while the clock stands.
    /// `adjust` changes the deployment first.
    std::shared_ptr<Someip_transport> Transport(const std::function<void(sip::Deployment&)>& adjust = nullptr) {
        auto deployment = someip_test::TestDeployment("127.0.0.1", m_sd_port, 0x0A01);
        deployment.service_discovery.initial_delay_min_ms = deployment.service_discovery.initial_delay_max_ms = 60000;
        if (adjust) {
            adjust(deployment);
        }
        return std::make_shared<Someip_transport>(deployment, m_clock.function());
    }

    /// Sends `message` in the stranger's name; counts its bytes as sent.
    void SendAsStranger(const Raw_peer& stranger, sip::Sd_message message) {
        const Bytes datagram = someip_test::SdDatagram(message, m_session++);
        stranger.Send(datagram, "127.0.0.1", m_sd_port);
        m_sent += datagram.size();
    }

    /// Returns once the transport has read every SD message sent before.
    bool AllRead() {
        const auto endpoint = someip_test::Endpoint("127.0.0.9", 9, sip::L4_protocol::udp);
        m_marker.Send(someip_test::SdDatagram(someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, 0x7777,
                                                                   0x0001, 1, 3, &endpoint, 0x0001),
                                              m_session++),
                      "127.0.0.1", m_sd_port);
        sip::Sd_message nack;
        return m_marker.ReceiveSd(
            [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; }, nack);
    }

    /// The bytes of the datagrams waiting at `sockets`, read.
    static std::size_t Received(std::initializer_list<const Raw_peer*> sockets) {
        std::size_t bytes = 0;
        Bytes datagram;
        for (const Raw_peer* socket : sockets) {
            while (socket->Pending() && socket->Receive(datagram)) {
                bytes += datagram.size();
            }
        }
        return bytes;
    }

    someip_test::Manual_clock m_clock;
    std::uint16_t m_sd_port{someip_test::FreeUdpPort()};
    std::uint16_t m_session{1};
    std::size_t m_sent{0};
    Raw_peer m_marker{"127.0.0.9", 0};
};

/// The SubscribeEventgroupAck entries of an SD datagram (not Nack).
std::size_t AcknowledgedIn(const Bytes& datagram) {
    std::size_t acknowledged = 0;
    for (const auto& view : sip::split_datagram(datagram.data(), datagram.size()).messages) {
        sip::Sd_message message;
        if (sip::is_sd_header(view.header) && sip::parse_sd(view.payload, view.payload_size, message) == nullptr) {
            acknowledged += static_cast<std::size_t>(
                std::count_if(message.entries.begin(), message.entries.end(), [](const sip::Sd_entry& e) {
                    return e.kind() == sip::Entry_type::subscribe_eventgroup_ack && e.ttl > 0;
                }));
        }
    }
    return acknowledged;
}

/// A provider's acknowledgement of every entry of `subscription`.
sip::Sd_message AcknowledgementOf(const sip::Sd_message& subscription) {
    sip::Sd_message acknowledgement;
    acknowledgement.reboot = true;  // as its offers: it has not restarted
    for (const sip::Sd_entry& entry : subscription.entries) {
        acknowledgement.entries.push_back(someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup_ack,
                                                               entry.service_id, entry.instance_id, entry.major_version,
                                                               entry.ttl, nullptr, entry.eventgroup_id)
                                              .entries.front());
    }
    return acknowledgement;
}

/// Offers of Demo "1" and "2" on a UDP endpoint of `address`, and of Bulk
/// "1" on a TCP one, at ports nothing serves.
sip::Sd_message OffersOf(const std::string& address) {
    static const std::uint16_t udp = someip_test::FreeUdpPort();
    static const std::uint16_t tcp = test_support::TakePort(SOCK_STREAM);
    sip::Sd_message message;
    message.reboot = true;
    message.options = {someip_test::Endpoint(address, udp, sip::L4_protocol::udp),
                       someip_test::Endpoint(address, tcp, sip::L4_protocol::tcp)};
    for (const auto& offered :
         {std::make_tuple(k_stranger_demo, std::uint16_t{1}, std::uint8_t{1}, std::uint8_t{0}),
          std::make_tuple(k_stranger_demo, std::uint16_t{2}, std::uint8_t{1}, std::uint8_t{0}),
          std::make_tuple(std::uint16_t{0x4002}, std::uint16_t{1}, std::uint8_t{3}, std::uint8_t{1})}) {
        sip::Sd_entry entry = someip_test::SdEntry(sip::Entry_type::offer_service, std::get<0>(offered),
                                                   std::get<1>(offered), std::get<2>(offered), 60)
                                  .entries.front();
        entry.index_1 = std::get<3>(offered);
        entry.count_1 = 1;
        message.entries.push_back(entry);
    }
    return message;
}

TEST_F(SomeipStrangerTest, OffersInTheNameOfAnAddressBringItNoMoreThanCameFromIt) {
    auto consumer = Transport();
    auto receiver = std::make_shared<Ignored_samples>();
    for (const char* instance : {"1", "2"}) {
        for (const std::uint16_t event : {std::uint16_t{0}, std::uint16_t{1}}) {
            consumer->subscribe(k_stranger_demo_name, Instance_id(instance), event, receiver);
        }
    }
    consumer->subscribe(k_stranger_bulk_name, Instance_id("1"), 0, receiver);
    // The offers are 100 bytes; each would bring the address two
    // subscriptions of 72 bytes.
    Raw_peer stranger("127.5.0.1", 0);
    std::size_t received = 0;
    for (int round = 0; round < 10; ++round) {  // read in rounds, before the socket's buffer fills
        for (int i = 0; i < 50; ++i) {
            SendAsStranger(stranger, OffersOf("127.5.0.1"));
        }
        ASSERT_TRUE(AllRead());
        received += Received({&stranger});
    }
    EXPECT_GT(received, 0U) << "the first offers not answered: a real provider's start needs them";
    EXPECT_LE(received, m_sent + sip::Someip_bounds::sd_allowance);
}

TEST_F(SomeipStrangerTest, ConnectionsToAnEndpointThatRefusesThemAreTriedAgainAfterAGrowingWait) {
    const std::uint16_t port = test_support::TakePort(SOCK_STREAM);  // where nothing listens on this address
    Syn_counter attempts("127.5.0.4", port);
    if (!attempts.ready()) {
        GTEST_SKIP() << "a raw socket needs root";
    }
    auto consumer = Transport();
    consumer->subscribe(k_stranger_bulk_name, Instance_id("1"), 0, std::make_shared<Ignored_samples>());
    Raw_peer stranger("127.5.0.4", 0);
    const auto closed = someip_test::Endpoint("127.5.0.4", port, sip::L4_protocol::tcp);
    const auto offer = someip_test::SdEntry(sip::Entry_type::offer_service, 0x4002, 0x0001, 3, 60, &closed);
    // Offers the instance `times`, back to back, each as a peer that
    // restarted (session 1) or not, and waits until its endpoint has refused
    // the connection, or the offer was not taken; the attempts made so far.
    const auto offered = [&](int times, bool restarted) {
        for (int i = 0; i < times; ++i) {
            m_session = restarted ? 1 : m_session;
            SendAsStranger(stranger, offer);
        }
        EXPECT_TRUE(AllRead());
        EXPECT_TRUE(demo::WaitUntil(
            [&] { return consumer->offered_instances(k_stranger_bulk_name, Instance_id("*")).empty(); }));
        return attempts.Count();
    };
    std::vector<std::size_t> counts;
    for (int i = 0; i < 5; ++i) {
        counts.push_back(offered(1, false));
    }
    EXPECT_EQ(counts, std::vector<std::size_t>(5, 1)) << "tried again within the wait";
    // A restart of the peer ends a connection attempt, but does not end its wait.
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(sip::Someip_bounds::connect_backoff);
    m_clock.advance(wait);
    EXPECT_EQ(offered(20, true), 2U) << "not tried again after the wait, or again within it";
    m_clock.advance(wait);
    EXPECT_EQ(offered(1, false), 2U) << "the wait did not grow";
    m_clock.advance(wait);
    EXPECT_EQ(offered(1, false), 3U);
}

TEST_F(SomeipStrangerTest, OffersNamingAnotherPortEachTimeBringTheHostOneAttemptAfterAGrowingWait) {
    // An address of this test's own, from its SD port: what reaches it on any port is this test's.
    const std::string host = "127.6." + std::to_string(m_sd_port / 256) + "." + std::to_string(m_sd_port % 256);
    Syn_counter attempts(host.c_str(), 0);
    if (!attempts.ready()) {
        GTEST_SKIP() << "a raw socket needs root";
    }
    auto consumer = Transport();
    consumer->subscribe(k_stranger_bulk_name, Instance_id("1"), 0, std::make_shared<Ignored_samples>());
    Raw_peer stranger(host, 0);
    // An offer every 500 ms for 10 s, each naming a port of the host where
    // nothing listens, which no other offer named.
    for (int offer = 0; offer < 20; ++offer) {
        const auto closed = someip_test::Endpoint(host, test_support::TakePort(SOCK_STREAM), sip::L4_protocol::tcp);
        SendAsStranger(stranger, someip_test::SdEntry(sip::Entry_type::offer_service, 0x4002, 0x0001, 3, 60, &closed));
        ASSERT_TRUE(AllRead());
        ASSERT_TRUE(demo::WaitUntil(
            [&] { return consumer->offered_instances(k_stranger_bulk_name, Instance_id("*")).empty(); }));
        m_clock.advance(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(attempts.Count(), 4U) << "attempts at 0, 1, 3 and 7 s";
}

/// A TCP listener on `address` whose thread takes every connection in,
/// and closes it at once or keeps it (`keep`).
class Accepting_host {
public:
    explicit Accepting_host(const char* address) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in own = someip_test::Loopback(address, 0);
        socklen_t size = sizeof own;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&own), sizeof own);
        ::listen(m_fd, 64);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&own), &size);
        m_port = ntohs(own.sin_port);
        m_thread = posix::NamedThread("listener", [this] {
            while (!m_stopped) {
                pollfd ready{m_fd, POLLIN, 0};
                if (::poll(&ready, 1, 20) != 1) {
                    continue;
                }
                const int connection = ::accept(m_fd, nullptr, nullptr);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (connection >= 0 && keep) {
                    m_kept.push_back(connection);
                } else if (connection >= 0) {
                    ::close(connection);
                }
                m_accepted += connection >= 0 ? 1 : 0;
                m_changed.notify_all();
            }
        });
    }
    ~Accepting_host() {
        m_stopped = true;
        m_thread.join();
        for (const int connection : m_kept) {
            ::close(connection);
        }
        ::close(m_fd);
    }
    Accepting_host(const Accepting_host&) = delete;
    Accepting_host& operator=(const Accepting_host&) = delete;

    std::uint16_t port() const { return m_port; }
    /// True once `count` connections were taken in, false after 5 s.
    bool WaitAccepted(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_accepted >= count; });
    }

    std::atomic<bool> keep{false};

private:
    int m_fd;
    std::uint16_t m_port{0};
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_accepted{0};
    std::vector<int> m_kept;
    posix::NamedThread m_thread;
};

TEST_F(SomeipStrangerTest, AHostThatAcceptsAndClosesWaitsAsOneThatRefusesUntilAConnectionServesItsPurpose) {
    Accepting_host host("127.5.0.7");
    Syn_counter attempts("127.5.0.7", host.port());
    if (!attempts.ready()) {
        GTEST_SKIP() << "a raw socket needs root";
    }
    auto consumer = Transport();
    consumer->subscribe(k_stranger_bulk_name, Instance_id("1"), 0, std::make_shared<Ignored_samples>());
    Raw_peer host_sd("127.5.0.7", 0);
    const auto endpoint = someip_test::Endpoint("127.5.0.7", host.port(), sip::L4_protocol::tcp);
    const auto offer = someip_test::SdEntry(sip::Entry_type::offer_service, 0x4002, 0x0001, 3, 60, &endpoint);
    // An offer every 500 ms for 10 s; each connection is accepted and closed.
    for (int i = 0; i < 20; ++i) {
        SendAsStranger(host_sd, offer);
        ASSERT_TRUE(AllRead());
        m_clock.advance(std::chrono::milliseconds(500));
    }
    const std::size_t made = attempts.Count();
    EXPECT_GE(made, 2U);
    EXPECT_LE(made, 4U) << "attempts at 0, 1, 3 and 7 s at most";

    // Once the wait is over, a connection over which a subscription is
    // acknowledged serves its purpose: the next offer, though it comes at
    // once, connects again.
    host.keep = true;
    m_clock.advance(std::chrono::minutes(1));
    Received({&host_sd});  // the subscriptions over the connections closed
    SendAsStranger(host_sd, offer);
    sip::Sd_message subscription;
    ASSERT_TRUE(host_sd.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup && e.ttl > 0; },
        subscription));
    const sip::Sd_entry& subscribed = subscription.entries.front();
    SendAsStranger(host_sd, someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup_ack, subscribed.service_id,
                                                 subscribed.instance_id, subscribed.major_version, subscribed.ttl,
                                                 nullptr, subscribed.eventgroup_id));
    SendAsStranger(host_sd, someip_test::SdEntry(sip::Entry_type::offer_service, 0x4002, 0x0001, 3, 0, &endpoint));
    SendAsStranger(host_sd, offer);
    EXPECT_TRUE(demo::WaitUntil([&] { return attempts.Count() >= made + 2; })) << "not connected again at once";
    ASSERT_TRUE(AllRead());
    EXPECT_EQ(attempts.Count(), made + 2);
}

TEST_F(SomeipStrangerTest, OffersOfAProviderThatAnswersAreTakenBeyondTheAllowance) {
    auto consumer = Transport();
    auto receiver = std::make_shared<Ignored_samples>();
    for (const std::uint16_t event : {std::uint16_t{0}, std::uint16_t{1}}) {
        consumer->subscribe(k_stranger_demo_name, Instance_id("1"), event, receiver);
    }
    // Each offer (56 bytes) renews the subscriptions made on it (72 bytes):
    // more than came from the provider, whose answers an SD flood may drop.
    // It acknowledges the first subscriptions only.
    Raw_peer provider("127.5.0.8", 0);
    const auto endpoint = someip_test::Endpoint("127.5.0.8", 30509, sip::L4_protocol::udp);
    const auto offer = someip_test::SdEntry(sip::Entry_type::offer_service, k_stranger_demo, 0x0001, 1, 60, &endpoint);
    SendAsStranger(provider, offer);
    sip::Sd_message subscription;
    ASSERT_TRUE(provider.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup; }, subscription));
    SendAsStranger(provider, AcknowledgementOf(subscription));
    // Read in rounds, before the socket's buffer fills: 12 of 50 offers,
    // each renewing the subscriptions in a message of its own. The first
    // comes alone: what the provider sends moves to a socket of its own once
    // it answered, which a message sent before may reach late, and stale.
    SendAsStranger(provider, offer);
    ASSERT_TRUE(provider.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup; }, subscription));
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 50; ++i) {
            SendAsStranger(provider, offer);
        }
        int renewed = 0;
        Bytes datagram;
        while (renewed < 50 && provider.Receive(datagram)) {
            ++renewed;
        }
        ASSERT_EQ(renewed, 50) << "offers refused for want of allowance in round " << round;
    }
}

/// Counts the samples it receives.
class Counted_samples : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload&) override { ++count; }
    std::atomic<int> count{0};
};

/// A provider by hand at one address: its SD socket, with SD sessions of its
/// own, and the endpoint it serves Demo "1" on, for the process on 127.0.0.1.
class Hand_provider {
public:
    Hand_provider(const std::string& address, std::uint16_t sd_port)
        : sd(address, 0), service(address, 0), m_address(address), m_sd_port(sd_port) {}

    /// Offers Demo `instance` (1: "1") for `ttl` seconds.
    void Offer(std::uint16_t instance = 0x0001, std::uint32_t ttl = 3) {
        const auto endpoint = someip_test::Endpoint(m_address, service.port(), sip::L4_protocol::udp);
        SendSd(someip_test::SdEntry(sip::Entry_type::offer_service, k_stranger_demo, instance, 1, ttl, &endpoint));
    }
    /// Its SD sessions begin again, as after a restart.
    void Restart() { m_session = 1; }
    /// True once a subscription came, which it acknowledges; its events go
    /// where it names.
    bool Subscribed() {
        sip::Sd_message subscription;
        if (!sd.ReceiveSd(
                [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup && e.ttl > 0; },
                subscription)) {
            return false;
        }
        const sip::Sd_option* own = subscription.options_of(subscription.entries.front()).front();
        m_subscriber = std::to_string(own->address[0]) + "." + std::to_string(own->address[1]) + "." +
                       std::to_string(own->address[2]) + "." + std::to_string(own->address[3]);
        m_subscriber_port = own->port;
        SendSd(AcknowledgementOf(subscription));
        return true;
    }
    /// Sends an event of the eventgroup subscribed.
    void Notify() const {
        service.Send(
            someip_test::Message(sip::make_header(k_stranger_demo, 0x8001, sip::Message_type::notification, 1, 0, 1),
                                 Bytes(8, 0)),
            m_subscriber, m_subscriber_port);
    }
    /// Answers the next request with `type` and `code`; false when none came.
    bool Answer(sip::Message_type type, std::uint8_t code) const {
        Bytes request;
        if (!service.Receive(request)) {
            return false;
        }
        sip::Header header = sip::read_header(request.data());
        header.message_type = static_cast<std::uint8_t>(type);
        header.return_code = code;
        service.Send(someip_test::Message(header, Bytes(4, 0)), "127.0.0.1", m_answer_port);
        return true;
    }
    void AnswerTo(std::uint16_t port) { m_answer_port = port; }

    Raw_peer sd;
    Raw_peer service;

private:
    void SendSd(const sip::Sd_message& message) {
        sd.Send(someip_test::SdDatagram(message, m_session++), "127.0.0.1", m_sd_port);
    }

    std::string m_address;
    std::uint16_t m_sd_port;
    std::uint16_t m_session{1};
    std::string m_subscriber;
    std::uint16_t m_subscriber_port{0};
    std::uint16_t m_answer_port{0};
};

TEST_F(SomeipStrangerTest, AnInstanceOfAProviderThatServedIsKeptForItsReturnFromAStrangerThatServedNothing) {
    auto consumer = Transport();
    auto samples = std::make_shared<Counted_samples>();
    consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, samples);
    const auto offered = [&] { return !consumer->offered_instances(k_stranger_demo_name, Instance_id("*")).empty(); };
    const auto run_out = [&](std::chrono::nanoseconds time) {
        m_clock.advance(time);
        consumer->clock_moved();
        return demo::WaitUntil([&] { return !offered(); });
    };
    Hand_provider vehicle("127.5.0.10", m_sd_port);
    Hand_provider stranger("127.5.0.11", m_sd_port);
    // The stranger offers the instance all along and would acknowledge
    // every subscription; each of its offers is read before what follows.
    const auto stranger_refused = [&] {
        stranger.Offer();
        return AllRead() && !stranger.sd.Pending();
    };
    vehicle.Offer();
    ASSERT_TRUE(vehicle.Subscribed());
    vehicle.Notify();
    ASSERT_TRUE(demo::WaitUntil([&] { return samples->count == 1; }));
    EXPECT_TRUE(stranger_refused()) << "taken while the vehicle's offer is alive";

    // The vehicle restarts, which outlasts its offer's TTL: its place is
    // kept, and it takes it again, restarted, though it has not served since.
    for (int restart = 0; restart < 2; ++restart) {
        ASSERT_TRUE(run_out(std::chrono::seconds(4)));
        EXPECT_TRUE(stranger_refused()) << "restart " << restart << ": taken by a stranger that served nothing";
        EXPECT_FALSE(offered());
        vehicle.Restart();
        vehicle.Offer();
        ASSERT_TRUE(vehicle.Subscribed()) << "restart " << restart;
    }

    // Gone for longer than its place is kept, the vehicle leaves it to anyone.
    ASSERT_TRUE(run_out(std::chrono::seconds(4) + sip::Someip_bounds::provider_return));
    stranger.Offer();
    EXPECT_TRUE(stranger.Subscribed());
    EXPECT_TRUE(offered());
}

TEST_F(SomeipStrangerTest, AProviderEarnsItsPlaceByEventsAndRepliesWithAResultNotByAnswersAnyoneCanGive) {
    struct Case {
        const char* serving;
        bool kept;
    };
    for (const Case& c : {Case{"acknowledges the subscription alone", false}, Case{"sends an event", true},
                          Case{"replies to a call", true}, Case{"answers a call with an application error", true},
                          Case{"answers a call E_NOT_READY", false}}) {
        SCOPED_TRACE(c.serving);
        const std::string serving = c.serving;
        auto consumer = Transport();
        auto samples = std::make_shared<Counted_samples>();
        consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, samples);
        Hand_provider provider("127.5.0.12", m_sd_port);
        Hand_provider newcomer("127.5.0.13", m_sd_port);
        provider.Offer();
        ASSERT_TRUE(provider.Subscribed());
        provider.AnswerTo(consumer->client_udp_port());
        if (serving == "sends an event") {
            provider.Notify();
            ASSERT_TRUE(demo::WaitUntil([&] { return samples->count == 1; }));
        } else if (serving != "acknowledges the subscription alone") {
            std::atomic<bool> replied{false};
            consumer->call(k_stranger_demo_name, Instance_id("1"), 3, Bytes(8, 0),
                           [&](ac::com::runtime::Reply) { replied = true; });
            const bool result = serving == "replies to a call";
            ASSERT_TRUE(provider.Answer(result ? sip::Message_type::response : sip::Message_type::error,
                                        result ? 0
                                        : serving == "answers a call E_NOT_READY"
                                            ? static_cast<std::uint8_t>(ac::com::runtime::Platform_error::not_ready)
                                            : sip::k_first_application_error));
            ASSERT_TRUE(demo::WaitUntil([&] { return replied.load(); }));
        }
        m_clock.advance(std::chrono::seconds(4));
        consumer->clock_moved();
        ASSERT_TRUE(demo::WaitUntil(
            [&] { return consumer->offered_instances(k_stranger_demo_name, Instance_id("*")).empty(); }));
        newcomer.Offer();
        ASSERT_TRUE(AllRead());
        EXPECT_EQ(newcomer.sd.Pending(), !c.kept);
        EXPECT_EQ(consumer->offered_instances(k_stranger_demo_name, Instance_id("*")).empty(), c.kept);
    }
}

/// Keeps what it is given, as the application's storage does across the
/// process's stop and start.
class Memory_store : public sip::Served_providers_store {
public:
    std::vector<sip::Served_provider> load() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stored;
    }
    void store(const std::vector<sip::Served_provider>& providers) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stored = providers;
        ++m_stores;
    }
    std::vector<sip::Served_provider> Stored() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stored;
    }
    int Stores() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stores;
    }

private:
    std::mutex m_mutex;
    std::vector<sip::Served_provider> m_stored;
    int m_stores{0};
};

TEST_F(SomeipStrangerTest, AnInstanceServedBeforeTheProcessRestartedIsKeptForItsProviderFromTheStart) {
    auto store = std::make_shared<Memory_store>();
    const std::string vehicle_address = "127.5.0.14";
    Hand_provider stranger("127.5.0.15", m_sd_port);
    {
        auto consumer = Transport();
        consumer->keep_served_providers(store);
        auto samples = std::make_shared<Counted_samples>();
        consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, samples);
        // Stored the moment it served (a process killed then loses nothing),
        // and not again as it restarts from new ports and serves at once,
        // which any host can do as fast as it likes.
        std::uint16_t first_port = 0;
        for (int served = 1; served <= 3; ++served) {
            Hand_provider vehicle(vehicle_address, m_sd_port);
            first_port = first_port != 0 ? first_port : vehicle.sd.port();
            vehicle.Offer();
            ASSERT_TRUE(vehicle.Subscribed());
            vehicle.Notify();
            ASSERT_TRUE(demo::WaitUntil([&] { return samples->count == served; }));
            EXPECT_EQ(store->Stores(), 1) << "stored for a new port alone";
        }
        const auto stored = store->Stored();
        ASSERT_EQ(stored.size(), 1U);
        EXPECT_EQ(stored.front().instance_id, 1);
        EXPECT_EQ(stored.front().sd_peer.port, first_port);
    }
    // The process stops and starts, twice, the vehicle restarted from new
    // ports, and a stranger, whose offer comes first each time, alike.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Hand_provider vehicle(vehicle_address, m_sd_port);
        auto consumer = Transport();
        const auto offered = [&] {
            return !consumer->offered_instances(k_stranger_demo_name, Instance_id("*")).empty();
        };
        stranger.Offer();
        ASSERT_TRUE(AllRead());
        ASSERT_TRUE(offered()) << "heard before the stored providers are read";
        consumer->keep_served_providers(store);
        EXPECT_FALSE(offered()) << "the stranger keeps what it took before";
        auto samples = std::make_shared<Counted_samples>();
        consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, samples);
        stranger.Offer();
        EXPECT_TRUE(AllRead() && !stranger.sd.Pending()) << "taken by a stranger that served nothing";
        EXPECT_FALSE(offered());
        vehicle.Offer();
        ASSERT_TRUE(vehicle.Subscribed());
        vehicle.Notify();
        ASSERT_TRUE(demo::WaitUntil([&] { return samples->count == 1; }));
        EXPECT_EQ(store->Stores(), 1) << "stored again, though a provider at the same address served";
        if (start == 2) {
            // Away for longer than its place is kept from the start, the
            // vehicle leaves it to anyone.
            m_clock.advance(std::chrono::seconds(4) + sip::Someip_bounds::provider_return);
            consumer->clock_moved();
            ASSERT_TRUE(demo::WaitUntil([&] { return !offered(); }));
            stranger.Offer();
            EXPECT_TRUE(stranger.Subscribed());
        }
    }
}

TEST_F(SomeipStrangerTest, AnEcuReplacedAtAnotherAddressIsServedOnceTheStoredOneHadTimeToWakeAndAResetForgetsIt) {
    auto store = std::make_shared<Memory_store>();
    store->store({sip::Served_provider{k_stranger_demo, 0x0001, sip::Peer{0x7F050014, 30490}}});  // 127.5.0.20
    const auto start = [&] {
        auto consumer = Transport();
        consumer->keep_served_providers(store);
        return consumer;
    };
    const auto taken = [](Hand_provider& provider, Someip_transport& consumer,
                          const std::shared_ptr<Counted_samples>& samples) {
        if (!provider.Subscribed()) {
            return false;
        }
        provider.Notify();
        return demo::WaitUntil([&] { return samples->count == 1; }) &&
               !consumer.offered_instances(k_stranger_demo_name, Instance_id("*")).empty();
    };
    // The ECU that served was replaced by one at 127.5.0.21, which offers
    // from the start: kept from it while an ECU wakes, then served.
    Hand_provider replacement("127.5.0.21", m_sd_port);
    {
        auto consumer = start();
        auto samples = std::make_shared<Counted_samples>();
        consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, samples);
        replacement.Offer();
        EXPECT_TRUE(AllRead() && !replacement.sd.Pending()) << "taken at once, before an ECU could wake";
        m_clock.advance(sip::Someip_bounds::provider_wake - std::chrono::milliseconds(1));
        consumer->clock_moved();
        replacement.Offer();
        EXPECT_TRUE(AllRead() && !replacement.sd.Pending()) << "taken while an ECU may still wake";
        m_clock.advance(std::chrono::milliseconds(1));
        consumer->clock_moved();
        replacement.Offer();
        ASSERT_TRUE(taken(replacement, *consumer, samples)) << "kept for an ECU that did not wake";
        ASSERT_EQ(store->Stored().size(), 1U);
        EXPECT_EQ(store->Stored().front().sd_peer.address, 0x7F050015U) << "the replacement not stored";
    }
    // A factory reset forgets it: the next start keeps no place for it.
    Hand_provider other("127.5.0.22", m_sd_port);
    auto consumer = start();
    auto samples = std::make_shared<Counted_samples>();
    consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, samples);
    other.Offer();
    EXPECT_TRUE(AllRead() && !other.sd.Pending()) << "taken at a start, the replacement stored";
    consumer->forget_served_providers();
    EXPECT_TRUE(store->Stored().empty());
    other.Offer();
    EXPECT_TRUE(taken(other, *consumer, samples)) << "a place kept after a reset";
}

TEST_F(SomeipStrangerTest, AProviderThatServedHasItsSetsServedBesideTheSetsOfThoseThatOnlyWrite) {
    auto consumer = Transport();
    // The process serves Demo "2", whose Sets it holds unanswered, as slow Sets are.
    auto served = std::make_shared<someip_test::Holding_provider>();
    served->WritesWith(2);  // values.Set
    consumer->offer(k_stranger_demo_name, Instance_id("2"), served);
    auto samples = std::make_shared<Counted_samples>();
    consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, samples);
    Hand_provider vehicle("127.5.0.23", m_sd_port);
    vehicle.Offer();
    ASSERT_TRUE(vehicle.Subscribed());
    vehicle.Notify();
    ASSERT_TRUE(demo::WaitUntil([&] { return samples->count == 1; }));
    // 16 setters send 64 Sets each; then the vehicle, which serves the
    // process, sets the field too.
    const auto sets = [](std::size_t count, std::uint16_t& session) {
        Bytes requests;
        for (std::size_t i = 0; i < count; ++i) {
            const Bytes set = someip_test::DemoRequest(++session, 0x0003);
            requests.insert(requests.end(), set.begin(), set.end());
        }
        return requests;
    };
    std::uint16_t session = 0;
    const std::uint16_t port = consumer->instance_port(k_stranger_demo_name, "2");
    std::vector<std::unique_ptr<Raw_peer>> setters;
    for (int address = 1; address <= 16; ++address) {
        setters.push_back(std::make_unique<Raw_peer>("127.5.2." + std::to_string(address), 0));
        setters.back()->Send(sets(sip::Someip_bounds::requests_per_sender, session), "127.0.0.1", port);
    }
    ASSERT_TRUE(demo::WaitUntil([&] { return setters.back()->Pending(); }));
    EXPECT_EQ(served->calls(), sip::Someip_bounds::writes_in_flight);
    vehicle.service.Send(sets(1, session), "127.0.0.1", port);
    EXPECT_TRUE(demo::WaitUntil([&] { return served->calls() == sip::Someip_bounds::writes_in_flight + 1; }))
        << "the vehicle's Set refused";
    served->AnswerAll();
}

TEST_F(SomeipStrangerTest, AProviderThatServedOneInstanceTakesNoPlaceKeptForAnotherOfAnother) {
    auto consumer = Transport();
    auto first = std::make_shared<Counted_samples>();
    auto second = std::make_shared<Counted_samples>();
    consumer->subscribe(k_stranger_demo_name, Instance_id("1"), 0, first);
    consumer->subscribe(k_stranger_demo_name, Instance_id("2"), 0, second);
    Hand_provider vehicle("127.5.0.16", m_sd_port);
    Hand_provider stranger("127.5.0.17", m_sd_port);
    vehicle.Offer(0x0001);
    ASSERT_TRUE(vehicle.Subscribed());
    vehicle.Notify();
    ASSERT_TRUE(demo::WaitUntil([&] { return first->count == 1; }));
    // The stranger won instance "2", which nobody else offered, and serves it.
    stranger.Offer(0x0002, 60);
    ASSERT_TRUE(stranger.Subscribed());
    stranger.Notify();
    ASSERT_TRUE(demo::WaitUntil([&] { return second->count == 1; }));
    // The vehicle restarts, which outlasts its offer's TTL.
    m_clock.advance(std::chrono::seconds(4));
    consumer->clock_moved();
    ASSERT_TRUE(
        demo::WaitUntil([&] { return consumer->offered_instances(k_stranger_demo_name, Instance_id("1")).empty(); }));
    stranger.Offer(0x0001);
    EXPECT_TRUE(AllRead() && !stranger.sd.Pending()) << "the vehicle's place taken";
    vehicle.Restart();
    vehicle.Offer(0x0001);
    EXPECT_TRUE(vehicle.Subscribed());
}

TEST_F(SomeipStrangerTest, SubscriptionsInTheNameOfAnAddressBringItNoMoreThanCameFromIt) {
    auto server = Transport();
    zul::com_testing::Fake_provider provider(k_stranger_demo_name, "1", server);
    provider.set_field_bytes(0, Payload(200, 0x5A));
    provider.offer();
    // Each a restarted peer's subscription, so that each is new: 56 bytes,
    // answered with an acknowledgement (44) and the field's value (216).
    const auto subscribe = [&](const Raw_peer& sd, const Raw_peer& events, const std::string& address) {
        const auto endpoint = someip_test::Endpoint(address, events.port(), sip::L4_protocol::udp);
        auto message = someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_stranger_demo, 0x0001, 1, 3,
                                            &endpoint, 0x0001);
        m_session = 1;
        SendAsStranger(sd, message);
    };
    Raw_peer stranger("127.5.0.2", 0);
    Raw_peer stranger_events("127.5.0.2", 0);
    std::size_t received = 0;
    std::size_t acknowledged = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 20; ++i) {
            subscribe(stranger, stranger_events, "127.5.0.2");
        }
        ASSERT_TRUE(AllRead());
        Bytes datagram;
        while (stranger.Pending() && stranger.Receive(datagram)) {
            received += datagram.size();
            acknowledged += AcknowledgedIn(datagram);
        }
        received += Received({&stranger_events});
    }
    EXPECT_EQ(acknowledged, 200U) << "a subscription left unanswered";
    EXPECT_LE(received, m_sent + sip::Someip_bounds::sd_allowance);

    // Another address's start is served whole: acknowledged, with the value.
    Raw_peer newcomer("127.5.0.3", 0);
    Raw_peer newcomer_events("127.5.0.3", 0);
    subscribe(newcomer, newcomer_events, "127.5.0.3");
    sip::Sd_message ack;
    ASSERT_TRUE(newcomer.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; }, ack));
    EXPECT_EQ(ack.entries.front().ttl, 3U);
    Bytes value;
    ASSERT_TRUE(newcomer_events.Receive(value));
    EXPECT_EQ(value.size(), sip::k_header_size + 200U);
}

TEST_F(SomeipStrangerTest, SubscriptionsInTheNameOfAProviderThatAnsweredBringItNoMoreThanCameFromIt) {
    auto transport = Transport();
    zul::com_testing::Fake_provider served(k_stranger_demo_name, "1", transport);
    served.set_field_bytes(0, Payload(200, 0x5A));
    served.offer();
    auto receiver = std::make_shared<Ignored_samples>();
    transport->subscribe(k_stranger_demo_name, Instance_id("2"), 0, receiver);
    // Anyone can offer instance 2 in the address's name and acknowledge the
    // subscription that answers it: the address is then a provider that has
    // answered this process.
    Raw_peer provider("127.5.0.4", 0);
    Raw_peer provider_events("127.5.0.4", 0);
    const auto endpoint = someip_test::Endpoint("127.5.0.4", 30509, sip::L4_protocol::udp);
    SendAsStranger(provider,
                   someip_test::SdEntry(sip::Entry_type::offer_service, k_stranger_demo, 0x0002, 1, 60, &endpoint));
    sip::Sd_message subscription;
    ASSERT_TRUE(provider.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup; }, subscription));
    SendAsStranger(provider, AcknowledgementOf(subscription));
    // Then each StopSubscribe and Subscribe of instance 1 (56 bytes each) in
    // its name makes a new subscription, answered with an acknowledgement
    // (44) and the field's value (216).
    const auto own = someip_test::Endpoint("127.5.0.4", provider_events.port(), sip::L4_protocol::udp);
    const auto resubscribe = [&] {
        for (const std::uint32_t ttl : {0U, 3U}) {
            SendAsStranger(provider, someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_stranger_demo,
                                                          0x0001, 1, ttl, &own, 0x0001));
        }
    };
    resubscribe();
    sip::Sd_message first;
    ASSERT_TRUE(provider.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack && e.ttl > 0; },
        first));
    Bytes value;
    ASSERT_TRUE(provider_events.Receive(value)) << "a subscription in the name of a provider not served";
    Received({&provider, &provider_events});
    m_sent = 0;
    std::size_t received = 0;
    for (int round = 0; round < 10; ++round) {  // read in rounds, before the sockets' buffers fill
        for (int i = 0; i < 20; ++i) {
            resubscribe();
        }
        // Its SD comes to a socket of its own, read apart from the marker's:
        // each round ends with its acknowledgements, which are paid first.
        std::size_t acknowledged = 0;
        Bytes datagram;
        while (acknowledged < 20 && provider.Receive(datagram)) {
            received += datagram.size();
            acknowledged += AcknowledgedIn(datagram);
        }
        ASSERT_EQ(acknowledged, 20U) << "subscriptions left unanswered in round " << round;
        received += Received({&provider, &provider_events});
    }
    EXPECT_LE(received, m_sent + sip::Someip_bounds::sd_allowance);
}

/// Demo "1" on `transport`: values.Get answered with 152 bytes (168 in all,
/// for a request of 16), add with 4 (20, for a request of 24).
std::unique_ptr<zul::com_testing::Fake_provider> SizedDemo(const std::shared_ptr<Someip_transport>& transport) {
    auto served = std::make_unique<zul::com_testing::Fake_provider>(k_stranger_demo_name, "1", transport);
    for (const auto& method :
         {std::make_pair(std::uint16_t{1}, std::size_t{152}), std::make_pair(std::uint16_t{3}, std::size_t{4})}) {
        ac::com::runtime::Reply reply;
        reply.payload = Payload(method.second, 0x5A);
        served->answer(method.first, [reply](const Payload&) { return reply; });
    }
    served->offer();
    return served;
}

TEST_F(SomeipStrangerTest, RequestsInTheNameOfAnAddressBringItNoMoreThanCameFromItAndTheAllowance) {
    auto transport = Transport();
    const auto served = SizedDemo(transport);
    Raw_peer host("127.5.0.5", 0);
    Raw_peer marker("127.5.0.9", 0);
    std::size_t received = 0;
    std::uint16_t session = 0;
    for (int round = 0; round < 20; ++round) {  // read in rounds, before the sockets' buffers fill
        for (int i = 0; i < 100; ++i) {
            const Bytes request = someip_test::DemoRequest(++session, 0x0002);
            host.Send(request, "127.0.0.1", transport->udp_port());
            m_sent += request.size();
        }
        // Answered on the thread that reads them: the marker's answer comes after theirs.
        marker.Send(someip_test::DemoRequest(session), "127.0.0.1", transport->udp_port());
        Bytes answer;
        ASSERT_TRUE(marker.Receive(answer));
        received += Received({&host});
    }
    EXPECT_GE(received, sip::Someip_bounds::answer_allowance) << "the allowance is there for a client's reads";
    EXPECT_LE(received, m_sent + sip::Someip_bounds::answer_allowance);
}

TEST_F(SomeipStrangerTest, AClientReadingALargeFieldEvery20MsAndATesterCallingBackToBackAreAnsweredEachTime) {
    auto transport = Transport();
    const auto served = SizedDemo(transport);
    Raw_peer client("127.5.0.6", 0);
    Bytes answer;
    for (std::uint16_t session = 1; session <= 500; ++session) {
        m_clock.advance(std::chrono::milliseconds(20));
        client.Send(someip_test::DemoRequest(session, 0x0002), "127.0.0.1", transport->udp_port());
        ASSERT_TRUE(client.Receive(answer)) << "read " << session;
        ASSERT_EQ(answer.size(), 168U) << "read " << session;
    }
    // Calls one after the other, as fast as their answers come, in no time
    // at all on the transport's clock.
    Raw_peer tester("127.5.0.7", 0);
    for (std::uint16_t session = 1; session <= 2000; ++session) {
        tester.Send(someip_test::DemoRequest(session), "127.0.0.1", transport->udp_port());
        ASSERT_TRUE(tester.Receive(answer)) << "call " << session;
        ASSERT_EQ(sip::read_header(answer.data()).return_code, 0) << "call " << session;
    }
}

/// A host's subscriber: its SD socket and `endpoints` sockets of its own,
/// each subscribed to Demo "1" eventgroup 1 (the field `counters`).
struct Subscriber_host {
    Subscriber_host(const std::string& host, std::size_t endpoints) : address(host), sd(host, 0) {
        for (std::size_t i = 0; i < endpoints; ++i) {
            events.push_back(std::make_unique<Raw_peer>(host, 0));
        }
    }
    /// The SD message that subscribes every endpoint, for ever.
    sip::Sd_message Subscription() const {
        sip::Sd_message message;
        message.reboot = true;
        for (const auto& socket : events) {
            auto entry = someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_stranger_demo, 0x0001, 1,
                                              0xFFFFFF, nullptr, 0x0001)
                             .entries.front();
            entry.count_1 = 1;
            entry.index_1 = static_cast<std::uint8_t>(message.options.size());
            message.options.push_back(someip_test::Endpoint(address, socket->port(), sip::L4_protocol::udp));
            message.entries.push_back(entry);
        }
        return message;
    }
    /// True once every subscription was acknowledged.
    bool Acknowledged() {
        std::size_t acknowledged = 0;
        Bytes datagram;
        while (acknowledged < events.size() && sd.Receive(datagram)) {
            acknowledged += AcknowledgedIn(datagram);
        }
        return acknowledged == events.size();
    }

    std::string address;
    Raw_peer sd;
    std::vector<std::unique_ptr<Raw_peer>> events;
};

/// The first byte of an event's payload: which change of the field it is.
int ChangeOf(const Bytes& event) {
    return event.size() > sip::k_header_size ? event[sip::k_header_size] : -1;
}

// One change of a field reaches every subscriber: made by a stranger's Set,
// it would be sent on to thousands of endpoints at once, however small it
// is. Events go within rates instead, the newest value of each in its turn,
// and a subscriber there before the others gets every change as it is made.
TEST_F(SomeipStrangerTest, AFieldsChangesGoToManySubscribersWithinTheRatesEachEndingWithTheNewest) {
    auto transport = Transport();
    zul::com_testing::Fake_provider served(k_stranger_demo_name, "1", transport);
    served.set_field_bytes(0, Payload(20, 0));
    served.offer();
    std::vector<std::unique_ptr<Subscriber_host>> hosts;
    hosts.push_back(std::make_unique<Subscriber_host>("127.5.1.1", 1));  // the vehicle, first
    for (int host = 0; host < 64; ++host) {
        hosts.push_back(std::make_unique<Subscriber_host>("127.5.2." + std::to_string(host + 1), 4));
    }
    std::size_t endpoints = 0;
    for (const auto& host : hosts) {
        SendAsStranger(host->sd, host->Subscription());
        ASSERT_TRUE(host->Acknowledged()) << host->address;
        for (const auto& socket : host->events) {
            Bytes first;
            ASSERT_TRUE(socket->Receive(first)) << "no first value at " << host->address;
            ++endpoints;
        }
    }
    // A change of 1,000 bytes every 200 ms, 20 in all: to 257 endpoints each
    // would be 5 MB in 4 s.
    constexpr int k_changes = 20;
    const std::size_t event_bytes = sip::k_header_size + 1000;
    std::map<const Raw_peer*, std::vector<int>> changes;
    std::size_t received = 0;
    const auto read_all = [&] {
        Bytes event;
        for (const auto& host : hosts) {
            for (const auto& socket : host->events) {
                while (socket->Pending() && socket->Receive(event)) {
                    changes[socket.get()].push_back(ChangeOf(event));
                    received += event.size();
                }
            }
        }
    };
    // What the rates let go within `elapsed` of the clock, and a message more of each.
    const auto within_rates = [&](std::chrono::milliseconds elapsed) {
        const std::size_t per_second =
            sip::Someip_bounds::event_bytes_standing.bytes + sip::Someip_bounds::event_bytes_shared.bytes;
        return per_second + per_second * static_cast<std::size_t>(elapsed.count()) / 1000 + 2 * event_bytes;
    };
    const Raw_peer* vehicle = hosts.front()->events.front().get();
    const auto step = std::chrono::milliseconds(200);
    std::chrono::milliseconds elapsed{0};
    for (int change = 1; change <= k_changes; ++change) {
        served.set_field_bytes(0, Payload(1000, static_cast<std::uint8_t>(change)));
        ASSERT_TRUE(demo::WaitUntil([&] {
            read_all();
            return changes[vehicle].size() == static_cast<std::size_t>(change);
        })) << "the subscriber there first did not get change "
            << change;
        EXPECT_EQ(changes[vehicle].back(), change);
        ASSERT_LE(received, within_rates(elapsed));
        m_clock.advance(step);
        elapsed += step;
        transport->clock_moved();
    }
    // As the clock goes on, each gets the newest value in its turn.
    const auto ended_with_newest = [&] {
        for (const auto& host : hosts) {
            for (const auto& socket : host->events) {
                if (changes[socket.get()].empty() || changes[socket.get()].back() != k_changes) {
                    return false;
                }
            }
        }
        return true;
    };
    while (!ended_with_newest()) {
        ASSERT_LT(elapsed, std::chrono::seconds(30)) << "the newest value did not reach every subscriber";
        const std::size_t before = received;
        m_clock.advance(step);
        elapsed += step;
        transport->clock_moved();
        ASSERT_TRUE(demo::WaitUntil([&] {
            read_all();
            return received > before || ended_with_newest();
        }));
        ASSERT_LE(received, within_rates(elapsed));
    }
    for (const auto& entry : changes) {
        EXPECT_TRUE(std::is_sorted(entry.second.begin(), entry.second.end())) << "an older value after a newer one";
    }
    EXPECT_LT(received, endpoints * k_changes * event_bytes / 4) << "most changes made stale went all the same";
}

// While 256 endpoints are owed a change, some 8 s of the shared rate, a
// subscriber that comes then has its first value at once.
TEST_F(SomeipStrangerTest, ALaterSubscribersFirstValueGoesAheadOfWhatTheOthersAreOwed) {
    auto transport = Transport();
    zul::com_testing::Fake_provider served(k_stranger_demo_name, "1", transport);
    served.set_field_bytes(0, Payload(20, 0));
    served.offer();
    std::vector<std::unique_ptr<Subscriber_host>> hosts;
    for (int host = 0; host < 64; ++host) {
        hosts.push_back(std::make_unique<Subscriber_host>("127.5.5." + std::to_string(host + 1), 4));
        SendAsStranger(hosts.back()->sd, hosts.back()->Subscription());
        ASSERT_TRUE(hosts.back()->Acknowledged());
    }
    served.set_field_bytes(0, Payload(1000, 1));
    Subscriber_host later("127.5.6.1", 1);
    SendAsStranger(later.sd, later.Subscription());
    ASSERT_TRUE(later.Acknowledged());
    Bytes value;
    ASSERT_TRUE(later.events.front()->Receive(value)) << "the first value waited behind the others' turns";
    EXPECT_EQ(ChangeOf(value), 1);
    std::size_t owed = 0;
    for (const auto& host : hosts) {
        for (const auto& socket : host->events) {
            Bytes event;
            while (socket->Pending() && socket->Receive(event)) {
            }
            owed += ChangeOf(event) == 1 ? 0U : 1U;
        }
    }
    EXPECT_GT(owed, 0U) << "the others were owed nothing: no backlog to go ahead of";
}

// A plain event is no state: each goes to a subscriber in its order, those
// that wait while its address's rate is spent too.
TEST_F(SomeipStrangerTest, EveryPlainEventReachesASubscriberInItsOrderThoseThatWaitedToo) {
    auto transport = Transport([](sip::Deployment& deployment) { deployment.services[0].events[0].field = false; });
    zul::com_testing::Fake_provider served(k_stranger_demo_name, "1", transport);
    served.offer();
    Subscriber_host host("127.5.4.1", 1);
    SendAsStranger(host.sd, host.Subscription());
    ASSERT_TRUE(host.Acknowledged());
    // The first spends the address's rate; ten more wait behind it.
    served.send_event_bytes(0, Payload(40000, 0));
    for (std::uint8_t event = 1; event <= 10; ++event) {
        served.send_event_bytes(0, Payload(100, event));
    }
    const Raw_peer& socket = *host.events.front();
    std::vector<int> got;
    Bytes event;
    ASSERT_TRUE(socket.Receive(event));
    got.push_back(ChangeOf(event));
    EXPECT_FALSE(socket.Pending()) << "events beyond the address's rate sent at once";
    m_clock.advance(std::chrono::seconds(2));
    transport->clock_moved();
    while (got.size() < 11 && socket.Receive(event)) {
        got.push_back(ChangeOf(event));
    }
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A field's first value goes to a new subscriber however large it is; one
// more subscription in the same address's name, which may come from a
// stranger, brings it the value once what came from the address and its
// allowance pay for it again.
TEST_F(SomeipStrangerTest, ANewSubscriberGetsALargeFieldsValueAndOneSubscribingAgainInItsNameWaitsForItsAllowance) {
    auto transport = Transport();
    zul::com_testing::Fake_provider served(k_stranger_demo_name, "1", transport);
    served.set_field_bytes(0, Payload(6000, 0x5A));
    served.offer();
    Subscriber_host host("127.5.3.1", 1);
    SendAsStranger(host.sd, host.Subscription());
    ASSERT_TRUE(host.Acknowledged());
    Bytes value;
    ASSERT_TRUE(host.events.front()->Receive(value)) << "the first value of 6,000 bytes not sent";
    EXPECT_EQ(value.size(), sip::k_header_size + 6000);
    // Withdrawn and made again: the allowance is spent.
    auto stop = host.Subscription();
    stop.entries.front().ttl = 0;
    SendAsStranger(host.sd, stop);
    SendAsStranger(host.sd, host.Subscription());
    ASSERT_TRUE(host.Acknowledged());
    ASSERT_TRUE(AllRead());
    EXPECT_FALSE(host.events.front()->Pending()) << "a value beyond the allowance sent at once";
    m_clock.advance(sip::Someip_bounds::sd_allowance_return);
    transport->clock_moved();
    ASSERT_TRUE(host.events.front()->Receive(value)) << "the value that waited for the allowance never sent";
    EXPECT_EQ(value.size(), sip::k_header_size + 6000);
}

}  // namespace
