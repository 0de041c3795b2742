/*
 * Exercises LocationService's static distance and radius checks and its choice of the active
 * charging profile from a reported position. GetDistance approximates with 111300 m per degree,
 * scaling longitude by the cosine of the latitude, and returns DBL_MAX with false for any invalid
 * input. SetGeoPosition returns the distance to the nearest location-based profile and updates the
 * active profile in the model's settings. The fixture resets the process-wide model around each
 * test and builds the service without a position provider unless a test supplies one, in which
 * case profile notifications make the service ask that provider.
 */
#include "BasicFunctions/location_service/location_service.h"

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/model/element_observer_reference.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace basic_functions {
namespace location_service {
namespace {

using charging_management_extended_model::ChargingManagementExtendedModel;
using charging_management_extended_model::ChargingProfileElement;
using location::Location;
using ProfileType = ChargingProfileElement::ProfileType;

// These non-finite values show that coordinates, distances, radii and accuracies outside the
// finite range are refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(LocationServiceDistance, EquirectangularApproximation) {
    struct Case {
        Location from, to;
        double metres;
    };
    // At 111300 m per degree, (60,0) to (60,1) gives 111300 × cos 60° = 55650. Longitudes 179 and
    // −179 are 2 degrees apart because the difference wraps around ±180.
    const std::vector<Case> cases = {
        {{0, 0}, {0, 1}, 111300},       // one degree of longitude at the equator
        {{10, 0}, {11, 0}, 111300},     // one degree of latitude anywhere
        {{60, 0}, {60, 1}, 55650},      // cos 60 degrees = 0.5
        {{0, 179}, {0, -179}, 222600},  // across the date line: 2 degrees, not 358
        {{0, -179}, {0, 179}, 222600}, {{48.1, 11.5}, {48.1, 11.5}, 0},
    };
    for (const Case& c : cases) {
        const auto [metres, valid] = LocationService::GetDistance(c.from, c.to);
        EXPECT_TRUE(valid) << c.metres;
        // The tolerance is one part per million plus 1e-9, so the zero-distance case must come out
        // almost exactly 0.
        EXPECT_NEAR(metres, c.metres, 1e-6 * c.metres + 1e-9) << c.metres;
    }
}

TEST(LocationServiceDistance, InvalidLocationsHaveNoDistance) {
    const std::vector<Location> invalid = {
        Location::InvalidLocation(), {91, 0}, {0, 180.5}, {kNaN, 0}, {0, kInfinity}, {-kInfinity, 0}};
    for (const Location& bad : invalid) {
        // An invalid location as either argument gives DBL_MAX with false, including NaN and
        // infinite coordinates.
        EXPECT_EQ(LocationService::GetDistance(bad, {0, 0}), std::make_pair(DBL_MAX, false));
        EXPECT_EQ(LocationService::GetDistance({0, 0}, bad), std::make_pair(DBL_MAX, false));
    }
}

TEST(LocationServiceOnLocation, WithinRadiusPlusAccuracy) {
    struct Case {
        double distance, radius, accuracy;
        bool on;
    };
    // On location means 0 ≤ distance ≤ radius + accuracy, inclusive: 150 ≤ 100 + 50 holds, 150.5
    // does not. A negative radius is refused even though 10 ≤ −1 + 100, and any negative or NaN
    // argument gives false.
    const std::vector<Case> cases = {
        {100, 100, 0, true},  {150, 100, 50, true},   {150.5, 100, 50, false},   {0, 0, 0, true},
        {-1, 100, 0, false},  {10, -1, 100, false},   {10, 100, -1, false},      {kNaN, 100, 0, false},
        {10, kNaN, 0, false}, {10, 100, kNaN, false}, {DBL_MAX, 1000, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocationService::IsOnLocation(c.distance, c.radius, c.accuracy), c.on)
            << c.distance << " " << c.radius << " " << c.accuracy;
    }
}

class LocationServiceTest : public ::testing::Test {
protected:
    // The model is a single shared instance, so each test starts from an empty one.
    void SetUp() override { ChargingManagementExtendedModel::Reset(); }
    void TearDown() override {
        // The service is destroyed first, while the model it was built against still exists.
        service.reset();
        ChargingManagementExtendedModel::Reset();
    }

    static ChargingManagementExtendedModel& Model() { return *ChargingManagementExtendedModel::Instance(); }

    /// A profile in the model; notify: report it as added, as the model does.
    static std::shared_ptr<ChargingProfileElement> AddProfile(const std::string& id, ProfileType type,
                                                              const std::string& position, long radius,
                                                              bool to_be_activated = true, bool notify = false) {
        auto profile = std::make_shared<ChargingProfileElement>(id);
        profile->SetProfileType(type);
        profile->SetGpsPosition(position);
        profile->SetGpsRadius(radius);
        profile->SetIsProfileToBeActivated(to_be_activated);
        Model().GetResource<ChargingProfileElement>().Add(profile);
        // Adding to the resource alone does not reach the service; only this notification makes it
        // react, which the provider tests rely on.
        if (notify) {
            Model().NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Add, id);
        }
        return profile;
    }

    static std::string ActiveId() {
        const auto active = Model().GetSettings()->GetActiveProfile();
        // An empty id stands for no active profile.
        return active ? active->GetID() : "";
    }

    /// Counts the notifications of the setting.
    int SettingNotifications() const { return setting_notifications; }
    void CountSettingNotifications() {
        setting_registration =
            Model().GetSettings()->RegisterObserver([this](const std::string&) { ++setting_notifications; });
    }

    // No position provider; tests that need one replace the service.
    std::unique_ptr<LocationService> service = std::make_unique<LocationService>(nullptr);
    int setting_notifications = 0;
    std::unique_ptr<model::ElementObserverReference> setting_registration;
};

TEST_F(LocationServiceTest, NearestCandidateOnLocationBecomesActive) {
    AddProfile("home", ProfileType::locationBased, "1;0", 1000);
    AddProfile("work", ProfileType::locationBased, "0.5;0", 1000);
    // At (0.5, 0) "work" is 0 m away and "home" 55650 m, so the nearer profile within its radius
    // wins. At 0.995 "home" is 556.5 m away.
    EXPECT_DOUBLE_EQ(service->SetGeoPosition({0.5, 0}, 0), 0);
    EXPECT_EQ(ActiveId(), "work");
    EXPECT_NEAR(service->SetGeoPosition({0.995, 0}, 0), 0.005 * 111300, 1e-6);
    EXPECT_EQ(ActiveId(), "home");
    // The nearest profile lies beyond its 1000 m radius, so the active profile is cleared, yet
    // that distance is still returned.
    EXPECT_NEAR(service->SetGeoPosition({0.99, 0}, 0), 0.01 * 111300, 1e-6);  // nearest, but 1113 m away
    EXPECT_EQ(ActiveId(), "");
}

TEST_F(LocationServiceTest, BorderOfRadiusPlusAccuracyIsOnLocation) {
    AddProfile("far", ProfileType::locationBased, "1;0", 1000);  // 111300 m from (0, 0)
    // Accuracy 110299.99 makes the allowance 1000 + 110299.99, 0.01 m short of 111300. With 110300
    // it equals the distance, and equality counts as on location.
    EXPECT_DOUBLE_EQ(service->SetGeoPosition({0, 0}, 110299.99), 111300);
    EXPECT_EQ(ActiveId(), "");
    EXPECT_DOUBLE_EQ(service->SetGeoPosition({0, 0}, 110300), 111300);
    EXPECT_EQ(ActiveId(), "far");
}

TEST_F(LocationServiceTest, NearerCandidateOffLocationKeepsEarlierChoice) {
    AddProfile("wide", ProfileType::locationBased, "0.0009;0", 200);    // 100.17 m away
    AddProfile("narrow", ProfileType::locationBased, "0.00045;0", 10);  // 50.085 m away
    // "narrow" is nearer at 50.085 m but outside its 10 m radius. "wide" at 100.17 m is on
    // location and chosen, while the return is still the nearest distance.
    EXPECT_NEAR(service->SetGeoPosition({0, 0}, 0), 0.00045 * 111300, 1e-6);
    EXPECT_EQ(ActiveId(), "wide");
}

TEST_F(LocationServiceTest, FallbackAndClearing) {
    AddProfile("unreadable", ProfileType::locationBased, "abc", 1000);
    AddProfile("asleep", ProfileType::locationIndependent, "", 0, false);
    AddProfile("base", ProfileType::locationIndependent, "not a position", 0);
    AddProfile("base2", ProfileType::locationIndependent, "", 0);
    AddProfile("away", ProfileType::locationBased, "1;0", 1000);
    // The unreadable position is skipped and "away" is off location. The fallback is therefore the
    // first location-independent profile allowed to be activated, whatever its position text;
    // "asleep" is passed over.
    EXPECT_DOUBLE_EQ(service->SetGeoPosition({0, 0}, 0), 111300);
    EXPECT_EQ(ActiveId(), "base");  // the first location-independent one that may be activated

    // Without any location-independent profile the active one is cleared, and a navigation-based
    // profile at the exact position is no candidate.
    ChargingManagementExtendedModel::Reset();
    service = std::make_unique<LocationService>(nullptr);
    AddProfile("away", ProfileType::locationBased, "1;0", 1000);
    AddProfile("navigation", ProfileType::navigationBased, "0;0", 1000);
    auto settings = Model().GetSettings();
    settings->SetActiveProfileByID("away");
    EXPECT_DOUBLE_EQ(service->SetGeoPosition({0, 0}, 0), 111300);
    EXPECT_EQ(ActiveId(), "");
    // Clearing unsets the activeProfile property rather than storing an empty value.
    EXPECT_FALSE(settings->IsPropertySet(charging_management_extended_model::SettingElement::Property::activeProfile));
}

TEST_F(LocationServiceTest, InvalidPositionsOnlyReachTheFallback) {
    AddProfile("here", ProfileType::locationBased, "0;0", 1000);
    AddProfile("base", ProfileType::locationIndependent, "", 0);
    EXPECT_EQ(service->SetGeoPosition({0, 0}, 0), 0);
    EXPECT_EQ(ActiveId(), "here");
    const std::vector<Location> bad = {Location::InvalidLocation(), {91, 0}, {kNaN, 0}, {0, kInfinity}};
    for (const Location& position : bad) {
        // Every invalid position returns DBL_MAX and falls back to the location-independent
        // profile, even though "here" was active.
        EXPECT_EQ(service->SetGeoPosition(position, 0), DBL_MAX);
        EXPECT_EQ(ActiveId(), "base");
    }
    // (0, 0.5) is 55650 m from "here". A NaN or negative accuracy leaves it off location, while an
    // infinite one makes the allowance infinite.
    for (const double accuracy : {kNaN, -5.0, kInfinity}) {
        service->SetGeoPosition({0, 0.5}, accuracy);  // off the radius unless the accuracy widens it
        EXPECT_EQ(ActiveId(), accuracy == kInfinity ? "here" : "base") << accuracy;
    }
}

TEST_F(LocationServiceTest, ChosenProfileAlreadyActiveIsNotSetAgain) {
    AddProfile("home", ProfileType::locationBased, "0;0", 100);
    service->SetGeoPosition({0, 0}, 0);
    ASSERT_EQ(ActiveId(), "home");
    CountSettingNotifications();
    // A changed accuracy forces a new evaluation, but "home" is already active, so the setting
    // raises no notification.
    service->SetGeoPosition({0, 0}, 1);
    EXPECT_EQ(SettingNotifications(), 0);
}

TEST_F(LocationServiceTest, SamePositionAndAccuracyEvaluatesOnce) {
    EXPECT_EQ(service->SetGeoPosition({0, 0}, 5), DBL_MAX);
    AddProfile("home", ProfileType::locationBased, "0;0", 100);  // not reported to the service
    // The same position and accuracy as the last call are not evaluated again, so the unreported
    // profile is missed. Accuracy 6 then forces an evaluation that finds it.
    EXPECT_EQ(service->SetGeoPosition({0, 0}, 5), DBL_MAX);
    EXPECT_EQ(ActiveId(), "");
    EXPECT_EQ(service->SetGeoPosition({0, 0}, 6), 0);
    EXPECT_EQ(ActiveId(), "home");
}

TEST_F(LocationServiceTest, ProfileChangeAsksTheProviderAndEvaluates) {
    int asked = 0;
    // The provider counts its calls and reports (0, 0) with accuracy 0 each time.
    service = std::make_unique<LocationService>([&asked] {
        ++asked;
        return std::make_tuple(Location(0, 0), 0.0);
    });
    // The Add notification makes the service ask the provider once and evaluate that position.
    const auto home = AddProfile("home", ProfileType::locationBased, "0;0", 100, true, true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ActiveId(), "home");
    // The Remove notification asks again, and with no profile left the active one is cleared.
    Model().GetResource<ChargingProfileElement>().Remove(home);
    Model().NotifyObservers<ChargingProfileElement>(model::ObserverCallback::Remove, "home");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ActiveId(), "");
    // The provider's position is now the stored one: the same position is not
    // evaluated again, so a profile nobody reported stays unseen.
    AddProfile("work", ProfileType::locationBased, "0;0", 100);
    CountSettingNotifications();
    EXPECT_EQ(service->SetGeoPosition({0, 0}, 0), DBL_MAX);
    EXPECT_EQ(ActiveId(), "");
    EXPECT_EQ(SettingNotifications(), 0);
}

TEST_F(LocationServiceTest, CheckObserverRegistersOnTheNewModel) {
    int asked = 0;
    service = std::make_unique<LocationService>([&asked] {
        ++asked;
        return std::make_tuple(Location(0, 0), 0.0);
    });
    // Resetting after construction leaves the service observing the discarded model, not the new
    // one.
    ChargingManagementExtendedModel::Reset();
    AddProfile("home", ProfileType::locationBased, "0;0", 100, true, true);
    EXPECT_EQ(asked, 0);  // detached until CheckObserver
    // Attaches the service to the current model instance.
    service->CheckObserver();
    service->CheckObserver();  // attached: nothing to do
    AddProfile("work", ProfileType::locationBased, "0;1", 100, true, true);
    // Only the notification after attaching asks the provider. "home" stays active because "work"
    // at (0, 1) is 111300 m away, outside its radius.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ActiveId(), "home");
}

}  // namespace
}  // namespace location_service
}  // namespace basic_functions
