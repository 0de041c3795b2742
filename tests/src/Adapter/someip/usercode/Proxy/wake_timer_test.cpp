#include "Adapter/someip/usercode/Proxy/wake_timer.h"

#include "support/vehicle_service_fixture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

namespace plom {
namespace services {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using test_support::Eventually;

// A request replaces the one still waiting: an hour's wait asked again for
// now rings once, at once; the stop ends a wait of an hour and silences
// what comes after it.
TEST(WakeTimerTest, TheLastRequestRingsOnceAndStopEndsTheWait) {
    std::atomic<int> rings{0};
    WakeTimer timer("wake-test", [&] { ++rings; });
    timer.WakeIn(hours(1));
    timer.WakeIn(milliseconds(0));
    EXPECT_TRUE(Eventually([&] { return rings.load() == 1; }));

    timer.WakeIn(milliseconds(0));
    EXPECT_TRUE(Eventually([&] { return rings.load() == 2; }));
    timer.WakeIn(hours(1));
    timer.Stop();
    timer.WakeIn(milliseconds(0));
    timer.Stop();
    EXPECT_EQ(rings.load(), 2);
}

}  // namespace
}  // namespace services
}  // namespace plom
