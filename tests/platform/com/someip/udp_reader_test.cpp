#include "com/someip/udp_reader.h"

#include "platform/com/someip/raw_peer.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using ac::com::someip::Endpoint_ptr;
using ac::com::someip::Local_endpoint;
using ac::com::someip::Peer;
using ac::com::someip::Time;
using ac::com::someip::Udp_reader;
using ac::com::someip::Udp_role;
using someip_test::Bytes;
using someip_test::Raw_peer;

// Gives an address as a 32-bit number to compare with the Peer addresses that the handlers record.
std::uint32_t AddressOf(const std::string& text) {
    return boost::asio::ip::make_address_v4(text).to_uint();
}

/// A reader of sockets on 127.0.0.6 that hold some 150 small datagrams, a
/// backlog from 5 on, on a clock that moves when told: what it reads and
/// refuses, by sender.
class UdpReaderTest : public ::testing::Test {
protected:
    // Binds to port 0 so the kernel picks a free port, then reads it back. The 65536-byte receive
    // buffer limits how many datagrams the socket holds before the kernel drops them.
    Endpoint_ptr Open(Udp_role role) {
        auto endpoint = std::make_shared<Local_endpoint>();
        endpoint->role = role;
        endpoint->socket = std::make_unique<boost::asio::ip::udp::socket>(
            m_io, boost::asio::ip::udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.6"), 0));
        endpoint->socket->set_option(boost::asio::socket_base::receive_buffer_size(65536));
        endpoint->port = endpoint->socket->local_endpoint().port();
        return endpoint;
    }
    // Sends count datagrams of 20 zero bytes each.
    void Send(const Raw_peer& from, const Endpoint_ptr& to, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            from.Send(Bytes(20, 0), "127.0.0.6", to->port);
        }
    }
    std::size_t ReadOf(const std::string& sender) const { return Count(m_read, sender); }
    std::size_t RefusedOf(const std::string& sender) const { return Count(m_refused, sender); }

    // Starts at the steady clock's present and moves only when a test adds to it; the reader's
    // clock handler returns it.
    Time m_now{std::chrono::steady_clock::now()};
    std::vector<std::uint32_t> m_read;
    std::vector<std::uint32_t> m_refused;
    // The handlers, in order: the manual clock, a check that admits every address, no provider
    // addresses, a read handler that records the sender and returns a fixed Datagram_read, a
    // refuse handler that records the sender, and an error handler that does nothing.
    Udp_reader m_reader{
        Udp_reader::Handlers{[this] { return m_now; }, [](std::uint32_t, bool) { return true; },
                             [] { return std::make_shared<const ac::com::someip::Provider_addresses>(); },
                             [this](const Endpoint_ptr&, const Peer& from, const std::uint8_t*, std::size_t, bool) {
                                 m_read.push_back(from.address);
                                 return ac::com::someip::Datagram_read{1, 1};
                             },
                             [this](const Endpoint_ptr&, const Peer& from, const std::uint8_t*, std::size_t, bool,
                                    const char*) { m_refused.push_back(from.address); },
                             [](const Endpoint_ptr&, int) {}}};

private:
    static std::size_t Count(const std::vector<std::uint32_t>& senders, const std::string& sender) {
        return static_cast<std::size_t>(std::count(senders.begin(), senders.end(), AddressOf(sender)));
    }

    // The sockets are created on this context, but it is never run: drain reads them directly.
    boost::asio::io_context m_io;
};

TEST_F(UdpReaderTest, WhatAProviderSendsToItsOwnSocketTakesNothingOfItsStandingOnAServedOne) {
    const Endpoint_ptr served = Open(Udp_role::served);
    const Endpoint_ptr provider_sd = Open(Udp_role::sd_of_provider);
    Raw_peer vehicle("127.0.0.7", 0);
    std::vector<std::unique_ptr<Raw_peer>> flood;
    for (int i = 1; i <= 60; ++i) {
        flood.push_back(std::make_unique<Raw_peer>("127.3.0." + std::to_string(i), 0));
    }
    const auto flood_served = [&] {
        for (const auto& sender : flood) {
            Send(*sender, served, 1);
        }
    };
    // The vehicle reads ten times in a second; in the next a flood makes a
    // backlog, its SD socket brings 100 datagrams, read whole, and it reads
    // once more among the flood.
    Send(vehicle, served, 10);
    m_reader.drain(served);
    // The flood falls in the next second of the manual clock, apart from the vehicle's ten reads.
    m_now += std::chrono::seconds(1);
    flood_served();
    m_reader.drain(served);
    // Without refusals the flood made no backlog, and the rest of the test would prove nothing.
    ASSERT_GT(m_refused.size(), 0U) << "no backlog";
    Send(vehicle, provider_sd, 100);
    m_reader.drain(provider_sd);
    // The ten datagrams to the served socket plus the 100 to the SD socket make 110.
    ASSERT_EQ(ReadOf("127.0.0.7"), 110U);
    // Only refusals from the second flood count from here on.
    m_refused.clear();
    flood_served();
    // Placed between two floods, so the vehicle's datagram arrives in the middle of a backlog.
    Send(vehicle, served, 1);
    flood_served();
    m_reader.drain(served);
    ASSERT_GT(m_refused.size(), 0U) << "no backlog";
    // Its 111th datagram is read even though the 100 SD datagrams came just before.
    EXPECT_EQ(ReadOf("127.0.0.7"), 111U);
    EXPECT_EQ(RefusedOf("127.0.0.7"), 0U);
}

}  // namespace
