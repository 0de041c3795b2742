#include "com/someip/someip_bounds.h"
#include "com/someip/someip_transport.h"
#include "com/testing/fake_provider.h"
#include "platform/com/runtime/demo_service.h"
#include "platform/com/someip/raw_peer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using ac::com::runtime::Payload;
using ac::com::runtime::Reply;
using ac::com::someip::Someip_bounds;
using ac::com::someip::Someip_transport;
using someip_test::Bytes;
using someip_test::Tcp_client;
using someip_test::Tcp_listener;
using zul::com_testing::Fake_provider;
namespace sip = ac::com::someip;
using namespace std::chrono_literals;

/// A server offering Bulk, whose echo method answers with the request's
/// bytes, to peers that speak TCP by hand.
class SomeipTcpTest : public ::testing::Test {
protected:
    void SetUp() override { Serve(std::make_shared<Someip_transport>(ServerDeployment(sd_port))); }

    /// The server again, on `clock`, which stands still until the test moves it.
    void ServeOnTheManualClock() {
        Serve(std::make_shared<Someip_transport>(ServerDeployment(sd_port), clock.function()));
    }

    /// Moves `clock` on by `step`, after `meanwhile`, until the server closes
    /// `peer` (it may not yet have read what starts the deadline), for at
    /// most 30 s of real time; a step takes far less than `step` of it.
    bool ClosedAsTheClockMoves(
        const Tcp_client& peer, std::chrono::milliseconds step, const std::function<void()>& meanwhile = [] {}) {
        for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            meanwhile();
            clock.advance(step);
            server->clock_moved();
            if (peer.Closed(100ms)) {
                return true;
            }
        }
        return false;
    }

    static sip::Deployment ServerDeployment(std::uint16_t sd_port) {
        auto deployment = someip_test::TestDeployment("127.0.0.1", sd_port, 0x0A01);
        deployment.tcp_max_message_size = k_max_message;
        return deployment;
    }

    static constexpr std::uint32_t k_max_message = 64 * 1024;  // bytes; partial messages of 8 are held at most
    const std::uint16_t sd_port{someip_test::FreeUdpPort()};
    someip_test::Manual_clock clock;
    std::shared_ptr<Someip_transport> server;
    std::unique_ptr<Fake_provider> echo;

private:
    void Serve(std::shared_ptr<Someip_transport> transport) {
        echo.reset();
        server = std::move(transport);
        echo = std::make_unique<Fake_provider>("zul::test::Bulk", "1", server);
        echo->answer(0, [](const Payload& request) {
            Reply reply;
            reply.payload = request;
            return reply;
        });
        echo->offer();
    }
};

/// `count` copies of `message`, one after the other.
Bytes Repeated(const Bytes& message, std::size_t count) {
    Bytes stream;
    stream.reserve(message.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        stream.insert(stream.end(), message.begin(), message.end());
    }
    return stream;
}

TEST_F(SomeipTcpTest, RepliesLeftUnreadHoldBackFurtherRequestsAndANeverReadingPeerIsClosed) {
    ServeOnTheManualClock();  // nothing times out while the replies are held back and read
    Tcp_client peer(server->tcp_port(), "127.0.0.1", 4096);
    ASSERT_TRUE(peer.connected());
    const Bytes request = someip_test::Message(someip_test::EchoRequest(0x0C05), Bytes(1024, 0x11));
    // Far more than the buffers of both ends hold (64 MiB): a server that
    // kept reading would take it all.
    const Bytes stream = Repeated(request, 64 * 1024);
    std::size_t sent = peer.SendWhileTaken(stream, 0, stream.size(), 2000ms);
    ASSERT_LT(sent, stream.size()) << "requests read while their replies were not";

    // Read, the replies make room: every request is answered, none lost.
    const std::size_t requests = (sent + request.size() - 1) / request.size();
    const std::size_t end = requests * request.size();
    Bytes reply;
    for (std::size_t answered = 0; answered < requests; ++answered) {
        sent = peer.SendWhileTaken(stream, sent, end, 0ms);
        ASSERT_TRUE(peer.Receive(reply, request.size())) << answered << " of " << requests << " answered";
        ASSERT_EQ(reply.size(), request.size());
        ASSERT_EQ(sip::read_header(reply.data()).message_type, 0x80);
    }

    // Never read, they end the connection.
    sent = 0;
    EXPECT_TRUE(ClosedAsTheClockMoves(peer, Someip_bounds::tcp_drain_timeout, [&] {
        sent = peer.SendWhileTaken(stream, sent, stream.size(), 100ms);
    })) << "a peer that reads none of its replies kept";
}

TEST_F(SomeipTcpTest, APeerThatReadsNoneOfALongReplyLearnsThatItIsClosed) {
    ServeOnTheManualClock();
    // More than the kernel holds for one connection (tcp_wmem, 4 MiB by default):
    // the rest waits in the queue, and nothing is left to read when the
    // drain time ends it.
    echo->answer(0, [](const Payload&) {
        Reply reply;
        reply.payload.assign(12U * 1024U * 1024U, 0x44);
        return reply;
    });
    Tcp_client peer(server->tcp_port(), "127.0.0.1", 4096);
    ASSERT_TRUE(peer.connected());
    peer.Send(someip_test::Message(someip_test::EchoRequest(0x0C0E)));
    // Its first bytes come: the reply waits in the server's queue from now on.
    ASSERT_TRUE(peer.Readable(30s)) << "no reply";
    EXPECT_TRUE(ClosedAsTheClockMoves(peer, Someip_bounds::tcp_drain_timeout))
        << "closed with a FIN that waits behind the reply the peer does not read";
}

TEST_F(SomeipTcpTest, MessageBegunButNotFinishedEndsTheConnection) {
    ServeOnTheManualClock();
    Tcp_client peer(server->tcp_port());
    ASSERT_TRUE(peer.connected());
    const Bytes request = someip_test::Message(someip_test::EchoRequest(0x0C06), Bytes(1000, 0x22));
    peer.Send(Bytes(request.begin(), request.begin() + 100));
    EXPECT_TRUE(ClosedAsTheClockMoves(peer, Someip_bounds::tcp_message_timeout)) << "a partial message held on to";
}

TEST_F(SomeipTcpTest, PartialMessagesOfAllConnectionsTogetherAreBounded) {
    // Its clock stands still: no message times out, only the bound closes.
    const someip_test::Manual_clock still;
    const auto held =
        std::make_shared<Someip_transport>(ServerDeployment(someip_test::FreeUdpPort()), still.function());
    // Messages as long as allowed, each but for its last byte on a connection
    // of its own: twice as many as may be held at once.
    sip::Header header = someip_test::EchoRequest(0x0C07);
    header.method_id = 0x0077;  // answered at once: E_UNKNOWN_METHOD
    const Bytes message = someip_test::Message(header, Bytes(k_max_message - sip::k_header_size, 0x33));
    std::vector<std::unique_ptr<Tcp_client>> peers;
    for (int i = 0; i < 16; ++i) {
        peers.push_back(std::make_unique<Tcp_client>(held->tcp_port()));
        peers.back()->SendWhileTaken(message, 0, message.size() - 1, 5000ms);
    }
    // Those past the bound are closed as their messages grow; the messages
    // of the others are held and, once finished, read.
    std::vector<bool> closed(peers.size(), false);
    const auto count_closed = [&] {
        for (std::size_t i = 0; i < peers.size(); ++i) {
            closed[i] = closed[i] || peers[i]->Closed(0ms);
        }
        return std::count(closed.begin(), closed.end(), true);
    };
    ASSERT_TRUE(demo::WaitUntil([&] { return count_closed() >= 8; }, 10s)) << "more than 8 messages held";
    std::size_t answered = 0;
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (!closed[i]) {
            peers[i]->Send(Bytes{message.back()});
            Bytes reply;
            ASSERT_TRUE(peers[i]->Receive(reply, sip::k_header_size));
            EXPECT_EQ(reply.size(), sip::k_header_size) << "a message within the bound not read";
            answered += reply.size() == sip::k_header_size ? 1U : 0U;
        }
    }
    EXPECT_GE(answered, 1U) << "no message held at all";
}

TEST_F(SomeipTcpTest, IdleConnectionsMakeRoomForNewOnes) {
    const auto answered = [](const Tcp_client& peer) {
        peer.Send(someip_test::Message(someip_test::EchoRequest(0x0C09)));
        Bytes reply;
        return peer.Receive(reply, sip::k_header_size) && reply.size() == sip::k_header_size;
    };
    // The connection opened first is named by a subscription.
    someip_test::Raw_peer sd("127.0.0.3", sd_port);
    Tcp_client subscribed(server->tcp_port(), "127.0.0.3");
    ASSERT_TRUE(someip_test::SubscribeOverTcp(sd, subscribed, "127.0.0.3", sd_port, 1));
    // Then 191 that send nothing (192 open: the slots are filling).
    std::vector<std::unique_ptr<Tcp_client>> idle;
    for (int i = 0; i < 191; ++i) {
        idle.push_back(std::make_unique<Tcp_client>(server->tcp_port()));
    }
    // One more that sends nothing is closed; one that sends stays.
    Tcp_client silent(server->tcp_port());
    EXPECT_TRUE(silent.Closed(10s)) << "silent connection kept while the slots fill";
    ASSERT_TRUE(answered(*idle.front())) << "a connection of the first 192 closed";
    std::vector<std::unique_ptr<Tcp_client>> speaking;
    for (int i = 0; i < 64; ++i) {  // 256 open
        speaking.push_back(std::make_unique<Tcp_client>(server->tcp_port()));
        ASSERT_TRUE(answered(*speaking.back())) << i;
    }
    // At the cap, a new one takes the place of the one idle longest that no
    // subscription names: the second of the idle ones, since the first spoke.
    Tcp_client newcomer(server->tcp_port());
    EXPECT_TRUE(answered(newcomer)) << "shut out by idle connections";
    EXPECT_TRUE(idle[1]->Closed()) << "the connection idle longest kept";
    EXPECT_FALSE(subscribed.Closed(0ms)) << "a connection a subscription names closed";
    EXPECT_FALSE(idle[0]->Closed(0ms)) << "a connection that spoke closed before one that never did";
    EXPECT_FALSE(idle[2]->Closed(0ms));
}

TEST_F(SomeipTcpTest, AtTheCapAConnectionThatSentAWholeMessageOutlastsThoseThatSentNone) {
    const Bytes request = someip_test::Message(someip_test::EchoRequest(0x0C0A));
    const auto answered = [&](const Tcp_client& peer) {
        peer.Send(request);
        Bytes reply;
        return peer.Receive(reply, sip::k_header_size) && reply.size() == sip::k_header_size;
    };
    // A client whose last request came before 255 others connected, each of
    // which has begun a request and finished none (256 open).
    Tcp_client client(server->tcp_port());
    ASSERT_TRUE(answered(client));
    std::vector<std::unique_ptr<Tcp_client>> begun;
    for (int i = 0; i < 255; ++i) {
        begun.push_back(std::make_unique<Tcp_client>(server->tcp_port()));
        begun.back()->Send(Bytes(request.begin(), request.begin() + 8));
    }
    // Each newcomer takes the place of one that has sent no whole message,
    // the one accepted first, however recently.
    std::vector<std::unique_ptr<Tcp_client>> newcomers;
    for (std::size_t i = 0; i < 3; ++i) {
        newcomers.push_back(std::make_unique<Tcp_client>(server->tcp_port()));
        EXPECT_TRUE(answered(*newcomers.back())) << i;
        EXPECT_TRUE(begun[i]->Closed()) << "a connection without a whole message kept, " << i;
        EXPECT_FALSE(client.Closed(0ms)) << "the client closed for newcomer " << i;
    }
    EXPECT_TRUE(answered(client));
}

/// The process's CPU time as /proc has it, read through a descriptor opened
/// beforehand: there may be none left to open when it is read.
class Cpu_clock {
public:
    Cpu_clock() : m_fd(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC)) {}
    ~Cpu_clock() { ::close(m_fd); }
    Cpu_clock(const Cpu_clock&) = delete;
    Cpu_clock& operator=(const Cpu_clock&) = delete;

    /// Seconds of user and system time, all threads. Plain C: a sanitized
    /// process checks a class it has not met lately with a pipe.
    double Used() const {
        std::array<char, 2048> text{};
        if (::pread(m_fd, text.data(), text.size() - 1, 0) <= 0) {
            return 0;
        }
        const char* field = std::strrchr(text.data(), ')');
        unsigned long long ticks = 0;
        for (int i = 3; field != nullptr && i <= 15; ++i) {  // the space before field i
            field = std::strchr(field + 1, ' ');
            if (field != nullptr && i >= 14) {
                ticks += std::strtoull(field + 1, nullptr, 10);  // utime, stime
            }
        }
        return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    /// True when the process has no descriptor left to open.
    bool DescriptorsOut() const {
        const int copy = ::dup(m_fd);
        if (copy >= 0) {
            ::close(copy);
        }
        return copy < 0 && errno == EMFILE;
    }

private:
    int m_fd;
};

/// RLIMIT_NOFILE lowered to `limit`, and restored.
class Descriptor_limit {
public:
    explicit Descriptor_limit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &m_before);
        rlimit lowered = m_before;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~Descriptor_limit() { ::setrlimit(RLIMIT_NOFILE, &m_before); }
    Descriptor_limit(const Descriptor_limit&) = delete;
    Descriptor_limit& operator=(const Descriptor_limit&) = delete;

private:
    rlimit m_before{};
};

/// Counts the samples that arrive.
class Counter : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload&) override { ++count; }
    std::atomic<int> count{0};
};

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for (int fd = 0; fd < 65536; ++fd) {
        count += ::fcntl(fd, F_GETFD) >= 0 ? 1U : 0U;
    }
    return count;
}

TEST_F(SomeipTcpTest, UsedUpDescriptorsNeitherSpinTheAcceptNorShutOutANewConnection) {
#ifdef ZUL_UBSAN_NEEDS_DESCRIPTORS
    GTEST_SKIP() << "UBSan cannot check classes without a descriptor left; runs under ThreadSanitizer";
#endif
    const Cpu_clock cpu;
    // Sockets made while there are descriptors: more idle connections than
    // descriptors are left wait to be accepted, and one comes later.
    std::vector<int> idle(24);
    for (int& fd : idle) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    const int newcomer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    {
        const Descriptor_limit limit(OpenDescriptors() + 8);
        const sockaddr_in to = someip_test::Loopback("127.0.0.1", server->tcp_port());
        for (const int fd : idle) {
            ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
        ASSERT_TRUE(demo::WaitUntil([&] { return cpu.DescriptorsOut(); }, 10s));
        const double before = cpu.Used();
        std::this_thread::sleep_for(2s);
        EXPECT_LT((cpu.Used() - before) / 2.0, 0.3) << "accepting again at once, all the time";

        // The newcomer takes the place of an idle one and is served.
        ASSERT_EQ(::connect(newcomer, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        const Bytes request = someip_test::Message(someip_test::EchoRequest(0x0C08));
        ::send(newcomer, request.data(), request.size(), MSG_NOSIGNAL);
        std::array<std::uint8_t, sip::k_header_size> reply{};
        pollfd ready{newcomer, POLLIN, 0};
        EXPECT_TRUE(::poll(&ready, 1, 10000) == 1 &&
                    ::recv(newcomer, reply.data(), reply.size(), MSG_WAITALL) == static_cast<ssize_t>(reply.size()))
            << "a new connection shut out while descriptors are used up";
        EXPECT_TRUE(cpu.DescriptorsOut());
    }
    for (const int fd : idle) {
        ::close(fd);
    }
    ::close(newcomer);
}

TEST_F(SomeipTcpTest, NoDescriptorLeftStillLetsTheProcessOpenItsOwnConnection) {
#ifdef ZUL_UBSAN_NEEDS_DESCRIPTORS
    GTEST_SKIP() << "UBSan cannot check classes without a descriptor left; runs under ThreadSanitizer";
#endif
    // Bulk is offered by hand on another host, with nothing the process
    // could close to free a descriptor.
    echo->withdraw();
    Tcp_listener service("127.0.0.3");
    someip_test::Raw_peer sd("127.0.0.3", sd_port);
    auto client = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.2", sd_port, 0x0B01));
    client->subscribe("zul::test::Bulk", ac::com::runtime::Instance_id("1"), 0, std::make_shared<Counter>());
    const Cpu_clock cpu;
    std::vector<int> taken;
    {
        const Descriptor_limit limit(OpenDescriptors() + 8);
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
            taken.push_back(fd);
        }
        ASSERT_TRUE(cpu.DescriptorsOut());
        const auto endpoint = someip_test::Endpoint("127.0.0.3", service.port(), sip::L4_protocol::tcp);
        sd.Send(someip_test::SdDatagram(
                    someip_test::SdEntry(sip::Entry_type::offer_service, 0x4002, 0x0001, 3, 60, &endpoint), 1),
                "127.0.0.2", sd_port);
        EXPECT_TRUE(service.Waiting(10s)) << "no descriptor for the process's own connection";
    }
    for (const int fd : taken) {
        ::close(fd);
    }
}

}  // namespace
