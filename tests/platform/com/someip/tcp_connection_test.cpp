/*
 * Tests a TCP connection against an owner that records what the connection asks of it. The
 * connection reads time through the owner's now() and asks the owner, through tcp_named, whether a
 * subscription names its peer. It reports each close through close_connection, and the owner
 * stores the reasons in order. Tests run the shared io_context so that timers fire, then check the
 * stored reasons and the open state.
 */
#include "com/someip/tcp_connection.h"

#include "com/someip/local_endpoint.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tcp_connection_test {

namespace sip = ac::com::someip;
using sip::Tcp_connection;
using sip::Tcp_connection_ptr;

/// Records what a connection asks of its owner.
class Journal_owner : public Tcp_connection::Owner {
public:
    // A fixed time that the connection reads through now(); tests move it by hand instead of
    // waiting on real time.
    sip::Time clock{std::chrono::hours(1)};
    bool named{false};
    std::vector<std::string> closes;

    sip::Time now() const override { return clock; }
    void on_tcp_message(const Tcp_connection_ptr&, const sip::Message_view&) override {}
    void on_tcp_connected(const Tcp_connection_ptr&) override {}
    void on_tcp_connect_failed(const Tcp_connection_ptr&, const std::string& reason) override {
        closes.push_back("connect failed: " + reason);
    }
    void close_connection(const Tcp_connection_ptr& connection, const std::string& reason,
                          bool ended_by_peer) override {
        // Marking the connection closed here means a later mark_closed on it returns false and
        // is_open reports false.
        connection->mark_closed();
        closes.push_back(reason + (ended_by_peer ? " (by peer)" : ""));
    }
    bool tcp_named(const sip::Peer&) override { return named; }
    void release_descriptor_reserve() override {}
};

class TcpConnectionTest : public ::testing::Test {
protected:
    // Builds a connection with no remote peer given, which is open at once. It shares the
    // fixture's 8192-byte budget for partial messages.
    Tcp_connection_ptr Accepted() {
        return std::make_shared<Tcp_connection>(io, owner, budget, 1024, std::make_shared<sip::Local_endpoint>());
    }

    boost::asio::io_context io;
    Journal_owner owner;
    sip::Partial_message_budget budget{8192};
};

TEST_F(TcpConnectionTest, AConnectionWithoutAFirstByteIsClosedUnlessASubscriptionNamesIt) {
    for (const bool named : {false, true}) {
        owner.named = named;
        owner.closes.clear();
        const auto connection = Accepted();
        connection->expect_first_byte(owner.clock + std::chrono::milliseconds(5), "nothing sent");
        owner.clock += std::chrono::milliseconds(5);  // the wait on the steady clock may end first: it waits again
        // run returned when the previous iteration ran out of work, so the io_context must be
        // restarted or this run would return without firing the new timer.
        io.restart();
        io.run();
        // Unnamed, the 5 ms deadline passes with no byte and the connection closes with the given
        // reason; named, the same deadline closes nothing.
        EXPECT_EQ(owner.closes, named ? std::vector<std::string>{} : std::vector<std::string>{"nothing sent"}) << named;
    }
}

TEST_F(TcpConnectionTest, AClosedConnectionTakesNothingMoreAndClosesOnce) {
    const auto connection = Accepted();
    EXPECT_TRUE(connection->is_open()) << "an accepted connection is open at once";
    // The first call reports the change from open to closed; the second reports that it was
    // already closed.
    EXPECT_TRUE(connection->mark_closed());
    EXPECT_FALSE(connection->mark_closed());
    EXPECT_FALSE(connection->is_open());
    EXPECT_FALSE(connection->send(std::make_shared<const sip::Bytes>(16, 0)));
    // A connection given a peer is one this process opens. It stays not open until its connect
    // completes.
    const auto opened =
        std::make_shared<Tcp_connection>(io, owner, budget, 1024, nullptr, sip::Peer{0x7F000001, 30501});
    EXPECT_FALSE(opened->is_open()) << "one this process opens waits for its connect";
    EXPECT_TRUE(opened->send(std::make_shared<const sip::Bytes>(16, 0))) << "what it is sent waits";
    EXPECT_EQ(opened->remote(), (sip::Peer{0x7F000001, 30501}));
}

}  // namespace tcp_connection_test
