#include "com/someip/requests_in_flight.h"

#include <gtest/gtest.h>

namespace requests_in_flight_test {

namespace sip = ac::com::someip;
using sip::Someip_bounds;

TEST(RequestsInFlightTest, OneAddressTakesItsShareAndAllTogetherTheWholeTheLastOfItForSeniors) {
    sip::Requests_in_flight requests;
    for (std::size_t i = 0; i < Someip_bounds::requests_per_sender; ++i) {
        ASSERT_TRUE(requests.admit(1, false));
    }
    EXPECT_FALSE(requests.admit(1, false)) << "beyond its share";
    EXPECT_FALSE(requests.admit(1, true)) << "beyond its share, senior or not";
    requests.answered(1);
    EXPECT_TRUE(requests.admit(1, false)) << "one answered makes room";

    // Others fill what is not reserved for seniors.
    const std::size_t unreserved = Someip_bounds::requests_in_flight - Someip_bounds::requests_reserved;
    std::uint32_t address = 2;
    const auto fill = [&](std::size_t bound, bool senior) {
        while (requests.size() < bound) {
            for (std::size_t i = 0; i < Someip_bounds::requests_per_sender && requests.size() < bound; ++i) {
                ASSERT_TRUE(requests.admit(address, senior));
            }
            ++address;
        }
    };
    fill(unreserved, false);
    const std::uint32_t newcomer = 100000;
    EXPECT_FALSE(requests.admit(newcomer, false)) << "the rest is reserved";
    EXPECT_TRUE(requests.admit(newcomer, true)) << "a senior sender takes of the reserve";
    fill(Someip_bounds::requests_in_flight, true);
    EXPECT_FALSE(requests.admit(newcomer, true)) << "all are in flight: even a senior waits";
    requests.answered(2);
    EXPECT_TRUE(requests.admit(newcomer, true));
    EXPECT_FALSE(requests.has_room(newcomer + 1, false));
}

}  // namespace requests_in_flight_test
