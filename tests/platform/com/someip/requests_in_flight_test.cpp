#include "com/someip/requests_in_flight.h"

#include <gtest/gtest.h>

namespace requests_in_flight_test {

namespace sip = ac::com::someip;
using sip::Someip_bounds;

TEST(RequestsInFlightTest, OneAddressTakesItsShareAndAllTogetherTheWhole) {
    sip::Requests_in_flight requests;
    for (std::size_t i = 0; i < Someip_bounds::requests_per_sender; ++i) {
        ASSERT_TRUE(requests.admit(1));
    }
    EXPECT_FALSE(requests.admit(1)) << "beyond its share";
    requests.answered(1);
    EXPECT_TRUE(requests.admit(1)) << "one answered makes room";

    std::uint32_t address = 2;
    while (requests.size() < Someip_bounds::requests_in_flight) {
        for (std::size_t i = 0;
             i < Someip_bounds::requests_per_sender && requests.size() < Someip_bounds::requests_in_flight; ++i) {
            ASSERT_TRUE(requests.admit(address));
        }
        ++address;
    }
    EXPECT_FALSE(requests.admit(address + 1)) << "all are in flight: even a new address waits";
    requests.answered(2);
    EXPECT_TRUE(requests.admit(address + 1));
}

}  // namespace requests_in_flight_test
