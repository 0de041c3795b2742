/*
 * Checks how Requests_in_flight admits and releases requests. Each sender is held to
 * requests_per_sender, and all senders together to requests_in_flight. The last requests_reserved
 * places are open only to senior requests, each senior getting its share of them. Writes have
 * their own bound of writes_in_flight and never take of the reserve. Fill brings a table to a
 * chosen size, so each case starts from a known count.
 */
#include "com/someip/requests_in_flight.h"

#include <gtest/gtest.h>

namespace requests_in_flight_test {

namespace sip = ac::com::someip;
using sip::Request_kind;
using sip::Someip_bounds;

// The first flag marks a request as senior and the second as a write, as the cases below use them.
constexpr Request_kind k_read{false, false};
constexpr Request_kind k_senior{true, false};
constexpr Request_kind k_write{false, true};

/// Admits requests of `kind` from new addresses, `each` from every one,
/// until `requests` holds `bound`; the next address is returned.
std::uint32_t Fill(sip::Requests_in_flight& requests, std::uint32_t address, std::size_t bound, Request_kind kind,
                   std::size_t each = Someip_bounds::requests_per_sender) {
    while (requests.size() < bound) {
        // Checking the size here as well as in the outer loop stops exactly at bound, even partway
        // through an address's share; each admission must succeed, so a refusal inside Fill fails
        // the test.
        for (std::size_t i = 0; i < each && requests.size() < bound; ++i) {
            EXPECT_TRUE(requests.admit(address, kind));
        }
        ++address;
    }
    return address;
}

TEST(RequestsInFlightTest, OneAddressTakesItsShareAndAllTogetherTheWholeTheLastOfItForSeniors) {
    sip::Requests_in_flight requests;
    for (std::size_t i = 0; i < Someip_bounds::requests_per_sender; ++i) {
        ASSERT_TRUE(requests.admit(1, k_read));
    }
    EXPECT_FALSE(requests.admit(1, k_read)) << "beyond its share";
    EXPECT_FALSE(requests.admit(1, k_senior)) << "beyond its share, senior or not";
    // Answering releases one of address 1's places, so its count drops back below its share.
    requests.answered(1, k_read);
    EXPECT_TRUE(requests.admit(1, k_read)) << "one answered makes room";

    // Others fill what is not reserved for seniors.
    const std::size_t unreserved = Someip_bounds::requests_in_flight - Someip_bounds::requests_reserved;
    // Address 1's requests still count in size, so Fill stops once all senders together hold
    // exactly the unreserved part.
    std::uint32_t address = Fill(requests, 2, unreserved, k_read);
    const std::uint32_t newcomer = 100000;
    EXPECT_FALSE(requests.admit(newcomer, k_read)) << "the rest is reserved";
    EXPECT_FALSE(requests.has_room(newcomer, false));
    EXPECT_TRUE(requests.has_room(newcomer, true));
    EXPECT_TRUE(requests.admit(newcomer, k_senior)) << "a senior sender takes of the reserve";
    // Seniors, each of its share, fill the reserve.
    const std::size_t share = Someip_bounds::requests_reserved / Someip_bounds::senior_senders;
    address = Fill(requests, address, Someip_bounds::requests_in_flight, k_senior, share);
    EXPECT_FALSE(requests.admit(newcomer, k_senior)) << "all are in flight: even a senior waits";
    // Address 2 was the first one filled above; one answer from it frees a single place, which a
    // senior may then take.
    requests.answered(2, k_read);
    EXPECT_TRUE(requests.admit(newcomer, k_senior));
}

TEST(RequestsInFlightTest, ASeniorTakesItsShareOfTheReserveAndSetsOfThoseThatOnlyWriteTakeTheirOwnPlaces) {
    const std::size_t unreserved = Someip_bounds::requests_in_flight - Someip_bounds::requests_reserved;
    const std::size_t share = Someip_bounds::requests_reserved / Someip_bounds::senior_senders;
    {
        // 16 seniors that send 64 each, as setters did that were seen
        // longest: each has its share of the reserve, and leaves the others theirs.
        sip::Requests_in_flight requests;
        const std::uint32_t next = Fill(requests, 1, unreserved, k_senior);
        // Each of 16 further seniors asks for a full per-sender share but gets only its share of
        // the reserve; the size check after the loop shows that these shares fill the whole.
        for (std::uint32_t address = next; address < next + 16; ++address) {
            std::size_t admitted = 0;
            for (std::size_t i = 0; i < Someip_bounds::requests_per_sender; ++i) {
                admitted += requests.admit(address, k_senior) ? 1U : 0U;
            }
            EXPECT_EQ(admitted, share) << "senior " << address - next;
        }
        EXPECT_EQ(requests.size(), Someip_bounds::requests_in_flight);
    }
    {
        // 16 senders of Sets, 64 each: a tester and the vehicle find room.
        sip::Requests_in_flight requests;
        std::size_t writes = 0;
        for (std::uint32_t setter = 1; setter <= 16; ++setter) {
            for (std::size_t i = 0; i < Someip_bounds::requests_per_sender; ++i) {
                writes += requests.admit(setter, k_write) ? 1U : 0U;
            }
        }
        // However many setters ask, writes stop at writes_in_flight in total, which leaves places
        // for reads and seniors.
        EXPECT_EQ(writes, Someip_bounds::writes_in_flight);
        EXPECT_TRUE(requests.admit(100, k_read)) << "a tester's read refused";
        EXPECT_TRUE(requests.admit(101, k_senior)) << "a provider that served refused";
        requests.answered(1, k_write);
        EXPECT_TRUE(requests.admit(17, k_write)) << "a Set answered makes room for one";
        // Sets take none of the reserve.
        sip::Requests_in_flight full;
        // With the unreserved part filled by reads only the reserve is left, and neither a plain
        // nor a senior write reaches it.
        Fill(full, 1, unreserved, k_read);
        EXPECT_FALSE(full.admit(5000, k_write));
        EXPECT_FALSE(full.admit(5000, Request_kind{true, true})) << "a senior's Set of the reserve";
    }
}

}  // namespace requests_in_flight_test
