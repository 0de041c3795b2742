#include "com/someip/someip_transport.h"
#include "com/testing/fake_provider.h"
#include "platform/com/runtime/demo_service.h"
#include "platform/com/someip/raw_peer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using ac::com::runtime::Payload;
using ac::com::runtime::Reply;
using ac::com::someip::Someip_transport;
using someip_test::Bytes;
using someip_test::Tcp_client;
using zul::com_testing::Fake_provider;
namespace sip = ac::com::someip;
using namespace std::chrono_literals;

/// A server offering Bulk, whose echo method answers with the request's
/// bytes, to peers that speak TCP by hand.
class SomeipTcpTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_shared<Someip_transport>(ServerDeployment(sd_port));
        echo = std::make_unique<Fake_provider>("zul::test::Bulk", "1", server);
        echo->answer(0, [](const Payload& request) {
            Reply reply;
            reply.payload = request;
            return reply;
        });
        echo->offer();
    }

    static sip::Deployment ServerDeployment(std::uint16_t sd_port) {
        auto deployment = someip_test::TestDeployment("127.0.0.1", sd_port, 0x0A01);
        deployment.tcp_max_message_size = k_max_message;
        return deployment;
    }

    static constexpr std::uint32_t k_max_message = 64 * 1024;  // bytes; partial messages of 8 are held at most
    const std::uint16_t sd_port{someip_test::FreeUdpPort()};
    std::shared_ptr<Someip_transport> server;
    std::unique_ptr<Fake_provider> echo;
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
    bool closed = false;
    sent = 0;
    for (const auto until = std::chrono::steady_clock::now() + 20s;
         !closed && sent < stream.size() && std::chrono::steady_clock::now() < until;) {
        sent = peer.SendWhileTaken(stream, sent, stream.size(), 100ms);
        closed = peer.Closed(100ms);
    }
    EXPECT_TRUE(closed) << "a peer that reads none of its replies kept";
}

TEST_F(SomeipTcpTest, MessageBegunButNotFinishedEndsTheConnection) {
    Tcp_client peer(server->tcp_port());
    ASSERT_TRUE(peer.connected());
    const Bytes request = someip_test::Message(someip_test::EchoRequest(0x0C06), Bytes(1000, 0x22));
    peer.Send(Bytes(request.begin(), request.begin() + 100));
    EXPECT_TRUE(peer.Closed(15s)) << "a partial message held on to";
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

}  // namespace
