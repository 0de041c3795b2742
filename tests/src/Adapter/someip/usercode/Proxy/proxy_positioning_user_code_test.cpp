#include "Adapter/someip/usercode/Proxy/proxy_positioning_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_positioning_impl.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "com/testing/fake_provider.h"
#include "support/vehicle_service_fixture.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plom {
namespace services {
namespace Positioning {
namespace {

using basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;
using basic_functions::charging_management_extended_model::ChargingProfileElement;
using basic_functions::ltpv::Parameter;

constexpr std::uint16_t kPositionsEvent = 1;
constexpr double kMetresPerDegree = 111300.0;  // the location service's degree of latitude
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t kStart = 1'700'000'000'000;  // ms

Position At(std::optional<double> latitude, std::optional<double> longitude, std::optional<float> accuracy) {
    Position entry;
    if (latitude) {
        entry.latitude = *latitude;
    }
    if (longitude) {
        entry.longitude = *longitude;
    }
    if (accuracy) {
        entry.accuracy = *accuracy;
    }
    return entry;
}

/// Latitude on the meridian 0 at `metres` north of the equator.
double North(double metres) {
    return metres / kMetresPerDegree;
}

/// Positions reach a feed on a fake clock through the adapter and the
/// shared queue; the charging model holds one location-based profile at 0;0
/// unless a test changes it.
class PositionFeedTest : public test_support::VehicleServiceTest {
protected:
    void SetUp() override {
        VehicleServiceTest::SetUp();
        ChargingManagementExtendedModel::Reset();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
        feed = std::make_shared<PositionFeed>([this] { return now_ms.load(); },
                                              [this](std::int64_t delay_ms) { alarms.push_back(delay_ms); });
        SetPositionFeed(feed);
        AddProfile("home", "0;0");
        provider = OfferAndBind(qel::services::positioning::Positioning::interface_name(), adapter);
    }
    void TearDown() override {
        adapter.Stop();
        DrainQueue();
        SetPositionFeed(nullptr);
        feed.reset();
        ChargingManagementExtendedModel::Reset();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
        VehicleServiceTest::TearDown();
    }

    static ChargingManagementExtendedModel& Model() { return *ChargingManagementExtendedModel::Instance(); }

    static void AddProfile(const std::string& id, const std::string& position, std::int64_t radius = 100) {
        OnWorker([&] {
            auto profile = std::make_shared<ChargingProfileElement>(id);
            profile->SetProfileType(ChargingProfileElement::ProfileType::locationBased);
            profile->SetGpsPosition(position);
            profile->SetGpsRadius(radius);
            profile->SetIsProfileToBeActivated(true);
            Model().GetResource<ChargingProfileElement>().Add(profile);
        });
    }

    static std::string ActiveId() {
        std::string id;
        OnWorker([&] {
            const auto active = Model().GetSettings()->GetActiveProfile();
            id = active ? active->GetID() : "";
        });
        return id;
    }

    /// Sends `entries` at `at_ms` and waits until their job has run; true
    /// when the position went on to the location service.
    bool Send(const Positions& entries, std::int64_t at_ms) {
        now_ms = at_ms;
        const std::size_t handed = Count("new geo Position: ");
        SetFieldAndWait(*provider, kPositionsEvent, entries);
        return Count("new geo Position: ") > handed;
    }
    /// A usable position `metres` north of 0;0; its accuracy tells it from the last one.
    bool SendNorth(double metres, std::int64_t at_ms) {
        accuracy += 1.0F;
        return Send({At(North(metres), 0.0, accuracy)}, at_ms);
    }

    /// The delays the feed asked its alarm for, read on the worker that writes them.
    std::vector<std::int64_t> Alarms() {
        std::vector<std::int64_t> copy;
        OnWorker([&] { copy = alarms; });
        return copy;
    }
    /// The alarm rings at `at_ms`: true when its job handed a position on.
    bool Ring(std::int64_t at_ms) {
        now_ms = at_ms;
        const std::size_t handed = Count("new geo Position: ");
        HandOnHeldPosition();
        DrainQueue();
        return Count("new geo Position: ") > handed;
    }

    std::atomic<std::int64_t> now_ms{kStart};
    float accuracy = 0.0F;
    std::vector<std::int64_t> alarms;  // on the worker
    std::shared_ptr<PositionFeed> feed;
    std::unique_ptr<zul::com_testing::Fake_provider> provider;
    PositioningServiceProxyImpl adapter;
};

// Each row: one hand-on at the row's distance, then the interval it sets is
// probed at its last skipped and first passing millisecond.
TEST_F(PositionFeedTest, TheIntervalFollowsTheDistanceBand) {
    struct Case {
        const char* name;
        std::uint16_t far_distance;
        std::uint16_t near_distance;
        double metres;
        bool with_profile;
        std::int64_t interval_ms;
    };
    // 0.25 degrees are exactly 27825 m.
    const double exact = 0.25 * kMetresPerDegree;
    const Case cases[] = {
        {"6 km", 5000, 1000, 6000, true, 60000},
        {"3 km", 5000, 1000, 3000, true, 30000},
        {"500 m", 5000, 1000, 500, true, 10000},
        {"no location-based profile", 5000, 1000, 500, false, 60000},
        {"at the far distance", 27825, 1000, exact, true, 30000},
        {"just beyond the far distance", 27824, 1000, exact, true, 60000},
        {"at the near distance", 30000, 27825, exact, true, 10000},
        {"just beyond the near distance", 30000, 27824, exact, true, 30000},
    };
    std::int64_t at = kStart;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parameter parameter;
        parameter.p_u16GeoFarDistance = c.far_distance;
        parameter.p_u16GeoNearDistance = c.near_distance;
        basic_functions::ltpv::SetCurrentParameter(parameter);
        if (!c.with_profile) {
            OnWorker([] { ChargingManagementExtendedModel::Reset(); });
        }
        at += 1'000'000;
        EXPECT_TRUE(SendNorth(c.metres, at));
        EXPECT_FALSE(SendNorth(c.metres, at + 1));
        EXPECT_FALSE(SendNorth(c.metres, at + c.interval_ms));
        EXPECT_TRUE(SendNorth(c.metres, at + c.interval_ms + 1));
        if (!c.with_profile) {
            AddProfile("home", "0;0");
        }
    }
}

// At the profile's own position the distance is 0: the interval stays.
TEST_F(PositionFeedTest, ADistanceOfZeroKeepsTheInterval) {
    EXPECT_TRUE(SendNorth(3000, kStart));
    EXPECT_TRUE(SendNorth(0, kStart + 30001));
    EXPECT_FALSE(SendNorth(0, kStart + 60001));
    EXPECT_TRUE(SendNorth(0, kStart + 60002));
    EXPECT_EQ(ActiveId(), "home");
}

// A skipped position is kept: a profile change evaluates it and lets the
// next one through at once.
TEST_F(PositionFeedTest, ASkippedPositionIsUsedOnTheNextProfileChange) {
    AddProfile("work", "1;0");
    EXPECT_TRUE(SendNorth(6000, kStart));
    EXPECT_EQ(ActiveId(), "");
    EXPECT_FALSE(Send({At(1.0, 0.0, 5.0F)}, kStart + 1000));
    EXPECT_EQ(ActiveId(), "");
    OnWorker([] {
        Model().NotifyObservers<ChargingProfileElement>(basic_functions::model::ObserverCallback::Update, "work");
    });
    EXPECT_EQ(ActiveId(), "work");
    EXPECT_TRUE(Send({At(1.0, 0.0, 6.0F)}, kStart + 1000));
}

// A parked car sends its last position once: home again within the
// interval that the way out set, it is handed on when that interval ends,
// by the alarm's job, also when a rebuild of the charging model drops that.
TEST_F(PositionFeedTest, APositionHeldBackIsHandedOnWhenItsIntervalEnds) {
    OnWorker([] { ChargingManagementExtendedModel::Reset(); });
    AddProfile("home", "48.1;11.5", 300);
    AddProfile("work", "48.2;11.7", 300);
    EXPECT_TRUE(Send({At(48.1, 11.5, 5.0F)}, kStart));
    EXPECT_EQ(ActiveId(), "home");
    EXPECT_TRUE(Send({At(48.3, 11.2, 5.0F)}, kStart + 1));  // 38 km from work: 60 s
    EXPECT_EQ(ActiveId(), "");
    EXPECT_FALSE(Send({At(48.1, 11.5, 5.0F)}, kStart + 2));
    EXPECT_EQ(ActiveId(), "");
    EXPECT_EQ(Alarms(), std::vector<std::int64_t>{60000});

    // Early (a clock set back): it asks again for the rest.
    EXPECT_FALSE(Ring(kStart + 30000));
    EXPECT_EQ(Alarms(), (std::vector<std::int64_t>{60000, 30002}));
    EXPECT_EQ(ActiveId(), "");

    Queue().SetPause(true, true);
    EXPECT_FALSE(Ring(kStart + 60002));
    Queue().SetPause(false, true);
    SampleHold::Process().Replay();
    DrainQueue();
    EXPECT_EQ(Count("new geo Position: 48.1|11.5|5"), 2U);
    EXPECT_EQ(ActiveId(), "home");
    EXPECT_FALSE(Ring(kStart + 200000));  // handed on once
}

// Of many positions within one interval only the newest waits, for one
// hand-on when the interval ends.
TEST_F(PositionFeedTest, OnlyTheNewestPositionWaits) {
    AddProfile("work", "1;0");
    EXPECT_TRUE(SendNorth(6000, kStart));
    for (int i = 1; i <= 20; ++i) {
        EXPECT_FALSE(Send({At(North(6000.0 + i), 0.0, 1.0F)}, kStart + i));
    }
    EXPECT_FALSE(Send({At(1.0, 0.0, 7.0F)}, kStart + 21));
    const std::size_t handed = Count("new geo Position: ");
    EXPECT_TRUE(Ring(kStart + 60001));
    EXPECT_EQ(Count("new geo Position: "), handed + 1);
    EXPECT_EQ(Count("new geo Position: 1|0|7"), 1U);
    EXPECT_EQ(ActiveId(), "work");
    EXPECT_EQ(Alarms().back(), 60000 - 21 + 1);
}

TEST_F(PositionFeedTest, AClockSetBackHoldsPositionsUntilItPassesTheInterval) {
    EXPECT_TRUE(SendNorth(6000, kStart));
    EXPECT_FALSE(SendNorth(6000, kStart - 3'600'000));
    EXPECT_FALSE(SendNorth(6000, kStart + 60000));
    EXPECT_TRUE(SendNorth(6000, kStart + 60001));
}

TEST_F(PositionFeedTest, OnlyAUsableFirstEntryCounts) {
    struct Case {
        const char* name;
        Positions entries;
        bool usable;
    };
    const Case cases[] = {
        {"no latitude", {At(std::nullopt, 0.0, 1.0F)}, false},
        {"no longitude", {At(0.0, std::nullopt, 1.0F)}, false},
        {"no accuracy", {At(0.0, 0.0, std::nullopt)}, false},
        {"latitude not a number", {At(kNaN, 0.0, 1.0F)}, false},
        {"longitude infinite", {At(0.0, kInfinity, 1.0F)}, false},
        {"latitude minus infinite", {At(-kInfinity, 0.0, 1.0F)}, false},
        {"accuracy not a number", {At(0.0, 0.0, std::numeric_limits<float>::quiet_NaN())}, false},
        {"accuracy infinite", {At(0.0, 0.0, std::numeric_limits<float>::infinity())}, false},
        {"unusable first, usable second", {At(kNaN, 0.0, 1.0F), At(0.0, 0.0, 1.0F)}, false},
        {"latitude 90", {At(90.0, 0.0, 1.0F)}, true},
        {"latitude -90", {At(-90.0, 0.0, 2.0F)}, true},
        {"longitude 180", {At(0.0, 180.0, 3.0F)}, true},
        {"longitude -180", {At(0.0, -180.0, 4.0F)}, true},
        {"usable first, unusable second", {At(0.5, 0.5, 5.0F), At(kNaN, 0.0, 1.0F)}, true},
        // Off the globe, yet finite: handed on, to find no profile near.
        {"latitude above 90", {At(90.000001, 0.0, 1.0F)}, true},
        {"latitude below -90", {At(-91.0, 0.0, 1.0F)}, true},
        {"longitude above 180", {At(0.0, 180.5, 1.0F)}, true},
        {"longitude below -180", {At(0.0, -180.000001, 1.0F)}, true},
    };
    std::int64_t at = kStart;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        at += 1'000'000;
        Position before;
        OnWorker([&] { before = feed->LastPosition(); });
        EXPECT_EQ(IsUsablePosition(c.entries.front()), c.usable);
        EXPECT_EQ(Send(c.entries, at), c.usable);
        Position after;
        OnWorker([&] { after = feed->LastPosition(); });
        EXPECT_EQ(after, c.usable ? c.entries.front() : before);
    }
}

// A position off the globe is near no profile: the location-independent
// profile takes over, and without one no profile stays active.
TEST_F(PositionFeedTest, APositionOffTheGlobeLeavesOnlyTheFallback) {
    EXPECT_TRUE(Send({At(0.0, 0.0, 1.0F)}, kStart));
    EXPECT_EQ(ActiveId(), "home");
    EXPECT_TRUE(Send({At(91.0, 0.0, 2.0F)}, kStart + 60001));
    EXPECT_EQ(ActiveId(), "");

    EXPECT_TRUE(Send({At(0.0, 0.0, 3.0F)}, kStart + 120002));
    EXPECT_EQ(ActiveId(), "home");
    OnWorker([] {
        auto fallback = std::make_shared<ChargingProfileElement>("basic");
        fallback->SetProfileType(ChargingProfileElement::ProfileType::locationIndependent);
        fallback->SetIsProfileToBeActivated(true);
        Model().GetResource<ChargingProfileElement>().Add(fallback);
    });
    EXPECT_TRUE(Send({At(0.0, -181.0, 4.0F)}, kStart + 180003));
    EXPECT_EQ(ActiveId(), "basic");
}

}  // namespace
}  // namespace Positioning
}  // namespace services
}  // namespace plom
