/*
 * Tests how the time feed sets the time model's clock and time-zone offset. Only entries of type 1
 * count, and they apply in the order sent. A unix time beyond what the clock can hold is ignored
 * with a logged warning, while the same entry's offset still applies. Samples applied after a
 * rebuild are compared with the same samples applied without one. Each case first resets the clock
 * on the worker, so the cases do not depend on each other.
 */
#include "Adapter/someip/usercode/Proxy/proxy_time_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_time_impl.h"
#include "BasicFunctions/time_model/time_model.h"
#include "com/testing/fake_provider.h"
#include "support/vehicle_service_fixture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plom {
namespace services {
namespace Time {
namespace {

using qel::services::time::datatypes::DT_Time_times_type;
using qel::services::time::datatypes::DT_times_struct;

constexpr std::uint16_t kTimesEvent = 1;
constexpr std::int64_t kBefore = 1'600'000'000;  // s
constexpr std::uint64_t kLater = 1'800'000'000;  // s
// These are the out-of-range probes. 2^63 and 2^64 - 1 do not fit a signed 64-bit second, while
// 2^62 and 2^63 - 1 fit one but lie beyond the calendar; all four are ignored alike.
constexpr std::uint64_t kTwoPow62 = std::uint64_t{1} << 62;
constexpr std::uint64_t kTwoPow63 = std::uint64_t{1} << 63;
constexpr std::uint64_t kMaxSigned = kTwoPow63 - 1;
constexpr std::uint64_t kMaxUnsigned = std::numeric_limits<std::uint64_t>::max();
// Text of the warning logged for each ignored time; the tests count it before and after each send.
constexpr const char* kIgnored = "out of range, ignored";

// An empty optional leaves that field unset, so the feed has nothing to take from it.
DT_times_struct Entry(std::optional<std::uint32_t> type, std::optional<std::uint64_t> unix_time,
                      std::optional<std::string> offset) {
    DT_times_struct entry;
    if (type) {
        entry.type = DT_Time_times_type{*type};
    }
    if (unix_time) {
        entry.unixTime = *unix_time;
    }
    if (offset) {
        entry.timeZoneOffset = *offset;
    }
    return entry;
}

class TimeFeedTest : public test_support::VehicleServiceTest {
protected:
    void SetUp() override {
        VehicleServiceTest::SetUp();
        provider = OfferAndBind(qel::services::time::Time::interface_name(), adapter);
    }
    void TearDown() override {
        adapter.Stop();
        VehicleServiceTest::TearDown();
    }

    static basic_functions::time_model::TimeElement& Clock() {
        return *basic_functions::time_model::TimeModel::Instance().GetTime();
    }

    std::unique_ptr<zul::com_testing::Fake_provider> provider;
    TimeServiceProxyImpl adapter;
};

TEST_F(TimeFeedTest, EntriesOfTypeOneSetTimeAndOffsetInOrder) {
    struct Case {
        const char* name;
        Times entries;
        std::int64_t unix_time;
        std::string offset;
        std::size_t warnings;
    };
    // Each case starts from kBefore and +01:00. +15:00 is refused while its time is still taken,
    // and Z clears the offset to empty. In the last-of-several case the type 2 entry is skipped,
    // which leaves kLater + 60 from the second entry and +02:00 from the first.
    const Case cases[] = {
        {"type 2", {Entry(2, kLater, "12:00:00+02:00")}, kBefore, "+01:00", 0},
        {"no type", {Entry(std::nullopt, kLater, "12:00:00+02:00")}, kBefore, "+01:00", 0},
        {"offset only", {Entry(1, std::nullopt, "12:00:00+02:00")}, kBefore, "+02:00", 0},
        {"time only", {Entry(1, kLater, std::nullopt)}, kLater, "+01:00", 0},
        {"offset refused", {Entry(1, kLater, "12:00:00+15:00")}, kLater, "+01:00", 0},
        {"offset cleared", {Entry(1, std::nullopt, "12:00:00Z")}, kBefore, "", 0},
        {"last of several wins",
         {Entry(1, kLater, "12:00:00+02:00"), Entry(1, kLater + 60, std::nullopt), Entry(2, kLater + 120, "-03:00")},
         kLater + 60,
         "+02:00",
         0},
        {"2^63", {Entry(1, kTwoPow63, "12:00:00+02:00")}, kBefore, "+02:00", 1},
        {"2^64 - 1", {Entry(1, kMaxUnsigned, std::nullopt)}, kBefore, "+01:00", 1},
        {"2^63 - 1, beyond the calendar", {Entry(1, kMaxSigned, std::nullopt)}, kBefore, "+01:00", 1},
        {"2^62, beyond the calendar", {Entry(1, kTwoPow62, std::nullopt)}, kBefore, "+01:00", 1},
        {"ignored, then usable",
         {Entry(1, kTwoPow63, std::nullopt), Entry(1, kLater, std::nullopt)},
         kLater,
         "+01:00",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset is given with a time of day, yet GetTimeZoneOffset returns only the zone
        // part, +01:00.
        OnWorker([] {
            Clock().SetUnix(kBefore);
            Clock().ParseAndSetTimeZoneOffset("00:00:00+01:00");
        });
        // The warning count is taken as a difference, because the log keeps the warnings of
        // earlier cases.
        const std::size_t warnings = Count(kIgnored);
        SetFieldAndWait(*provider, kTimesEvent, c.entries);
        EXPECT_EQ(Clock().GetUnix(), c.unix_time);
        EXPECT_EQ(Clock().GetTimeZoneOffset(), c.offset);
        EXPECT_EQ(Clock().GetStatus(), basic_functions::time_model::TimeElement::kStatusValid);
        EXPECT_EQ(Count(kIgnored) - warnings, c.warnings);
    }
}

// The times samples of one rebuild, held and applied after it, leave the
// time model as the same samples leave it without the rebuild: a zone sent
// alone keeps the time sent before it.
TEST_F(TimeFeedTest, SamplesHeldInARebuildApplyAsWithoutIt) {
    struct Case {
        const char* name;
        std::vector<Times> samples;
    };
    const Case cases[] = {
        {"a time, then its zone alone", {{Entry(1, kLater, std::nullopt)}, {Entry(1, std::nullopt, "08:00:00+02:00")}}},
        {"a zone, then a time alone", {{Entry(1, std::nullopt, "08:00:00+02:00")}, {Entry(1, kLater, std::nullopt)}}},
        {"a zone refused after one taken",
         {{Entry(1, kLater, "08:00:00+02:00")}, {Entry(1, std::nullopt, "08:00:00+15:00")}}},
        {"a zone cleared, then a time", {{Entry(1, std::nullopt, "08:00:00Z")}, {Entry(1, kLater, std::nullopt)}}},
        {"a time out of range after one usable", {{Entry(1, kLater, std::nullopt)}, {Entry(1, kTwoPow63, "+03:00")}}},
        {"another type between",
         {{Entry(1, kLater, std::nullopt)},
          {Entry(2, kLater + 60, "08:00:00-03:00")},
          {Entry(1, std::nullopt, "1:2:3")}}},
        {"several entries in each",
         {{Entry(1, kLater, "08:00:00-05:30"), Entry(1, kLater + 60, std::nullopt)},
          {Entry(1, std::nullopt, "08:00:00+01:00"), Entry(std::nullopt, kLater + 120, std::nullopt)}}},
        {"nothing of type 1", {{Entry(2, kLater, "08:00:00+02:00")}, {Entry(std::nullopt, kLater, std::nullopt)}}},
    };
    // Resets the clock and feeds every sample through OnTimes inside SendAndApply, with or without
    // a rebuild. It returns the unix time and offset joined into one string for comparison.
    const auto run = [](const std::vector<Times>& samples, bool rebuilt) {
        OnWorker([] {
            Clock().SetUnix(kBefore);
            Clock().ParseAndSetTimeZoneOffset("00:00:00+01:00");
        });
        SendAndApply(
            [&] {
                for (const auto& sample : samples) {
                    OnTimes(sample);
                }
            },
            rebuilt);
        std::string state;
        OnWorker([&] { state = std::to_string(Clock().GetUnix()) + Clock().GetTimeZoneOffset(); });
        return state;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string without = run(c.samples, false);
        EXPECT_EQ(run(c.samples, true), without);
    }
    // Pins the held result itself: a zone sent alone after a time ends as kLater with +02:00, not
    // back at kBefore.
    EXPECT_EQ(run(cases[0].samples, true), std::to_string(kLater) + "+02:00");
}

TEST_F(TimeFeedTest, TheLatestCalendarSecondIsUsable) {
    // 2147485547-12-31T23:59:59Z: the year still fits the calendar's int.
    constexpr std::uint64_t kLastSecond = 67768036191676799;
    EXPECT_TRUE(IsUsableUnixTime(kLastSecond));
    EXPECT_FALSE(IsUsableUnixTime(kLastSecond + 1));
    EXPECT_TRUE(IsUsableUnixTime(0));
}

}  // namespace
}  // namespace Time
}  // namespace services
}  // namespace plom
