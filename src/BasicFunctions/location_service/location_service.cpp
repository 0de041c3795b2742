/*
 * Picks the charging model's active profile from the vehicle's position and keeps it current. New
 * positions come in through SetGeoPosition, and profile changes come in through the observer
 * registered at construction. Both paths store the position and accuracy and then run
 * EvaluateLocationChange. That method scans the model's profiles and writes the choice into the
 * model's settings. GetDistance and IsOnLocation are pure helpers that the scan uses.
 */
#include "BasicFunctions/location_service/location_service.h"

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/model/model_lambda_observer.h"
#include "BasicFunctions/model/observer_reference.h"

#include <cfloat>
#include <cmath>
#include <string>

namespace basic_functions {
namespace location_service {

namespace {

using charging_management_extended_model::ChargingManagementExtendedModel;
using charging_management_extended_model::ChargingProfileElement;
using charging_management_extended_model::SettingElement;
using ProfileType = ChargingProfileElement::ProfileType;

// Returned as the distance when no location-based profile could be measured, and used as the
// starting "best" so that any real distance beats it.
constexpr double kNoDistance = DBL_MAX;
constexpr double kMetresPerDegree = 111300.0;
constexpr double kDegreesPerHalfRadian = 114.59155902616465;  // 360 / pi
constexpr double kHalfTurn = 180.0;                           // degrees

}  // namespace

// The lambda captures this, so the observer must not outlive the service; both are owned members.
LocationService::LocationService(const PositionProvider& provider)
    : m_position_provider(provider),
      m_position(location::Location::InvalidLocation()),
      m_distance(0.0),
      m_accuracy(0.0),
      m_profile_observer(std::make_unique<model::ModelLambdaObserver>(
          [this](const std::string&, model::ObserverCallback) { OnProfileChanged(); })),
      m_profile_observer_reference() {
    // Registers on the profile observable right away, so profile changes made after construction
    // already trigger an evaluation.
    Register();
}

// The registration goes before the observer: it takes itself off the observable.
LocationService::~LocationService() = default;

void LocationService::Register() {
    // Replacing the reference destroys any earlier one before the new one takes its place.
    m_profile_observer_reference = std::make_unique<ProfileReference>(
        m_profile_observer.get(),
        &ChargingManagementExtendedModel::Instance()->GetObservable<ChargingProfileElement>());
}

void LocationService::CheckObserver() {
    // A null observable on an existing reference means it was detached, so a fresh one is made
    // against the current model instance.
    if (m_profile_observer_reference && m_profile_observer_reference->GetObservable() == nullptr) {
        Register();
    }
}

double LocationService::SetGeoPosition(const location::Location& position, double accuracy) {
    // Both values are compared exactly. A repeated fix returns the cached distance, which is still
    // current because profile changes re-evaluate on their own.
    if (position == m_position && accuracy == m_accuracy) {
        return m_distance;
    }
    m_position = position;
    m_accuracy = accuracy;
    EvaluateLocationChange();
    return m_distance;
}

void LocationService::OnProfileChanged() {
    // With an empty provider, the last position and accuracy are kept and evaluated again against
    // the changed profiles.
    if (m_position_provider) {
        std::tie(m_position, m_accuracy) = m_position_provider();
    }
    EvaluateLocationChange();
}

void LocationService::EvaluateLocationChange() {
    ChargingManagementExtendedModel* const model = ChargingManagementExtendedModel::Instance();
    double best = kNoDistance;
    std::string chosen;
    // Every measurable profile that is nearer than all before it lowers best, whether or not the
    // vehicle is on it. chosen changes only when that nearer profile also contains the position.
    // On equal distances the one met first is kept, since `!(distance < best)` skips ties.
    model->EachElement<ChargingProfileElement>([this, &best, &chosen](const ChargingProfileElement& profile) {
        if (profile.GetProfileType() != ProfileType::locationBased || !profile.IsProfileToBeActivated()) {
            return;
        }
        // A profile whose stored GPS text cannot be parsed, or is out of range, is skipped without
        // affecting best.
        const auto [position, readable] = location::Location::LocationFromString(profile.GetGpsPosition());
        if (!readable) {
            return;
        }
        const auto [distance, valid] = GetDistance(m_position, position);
        if (!valid || !(distance < best)) {
            return;
        }
        best = distance;
        if (IsOnLocation(distance, static_cast<double>(profile.GetGpsRadius()), m_accuracy)) {
            chosen = profile.GetID();
        }
    });
    // Only if no location-based profile matched: the first activatable location-independent
    // profile in iteration order is taken.
    if (chosen.empty()) {
        model->EachElement<ChargingProfileElement>([&chosen](const ChargingProfileElement& profile) {
            if (chosen.empty() && profile.GetProfileType() == ProfileType::locationIndependent &&
                profile.IsProfileToBeActivated()) {
                chosen = profile.GetID();
            }
        });
    }

    const std::shared_ptr<SettingElement> settings = model->GetSettings();
    const std::shared_ptr<ChargingProfileElement> active = settings->GetActiveProfile();
    // The settings are written only when the outcome differs from what they hold. The active
    // profile is cleared if nothing qualifies, and set by ID only if it is not already the chosen
    // one.
    if (chosen.empty()) {
        if (settings->IsPropertySet(SettingElement::Property::activeProfile)) {
            settings->ClearProperty(SettingElement::Property::activeProfile);
        }
    } else if (!active || active->GetID() != chosen) {
        settings->SetActiveProfileByID(chosen);
    }
    // Stays kNoDistance when no location-based profile was measurable.
    m_distance = best;
}

std::pair<double, bool> LocationService::GetDistance(location::Location from, location::Location to) {
    if (!from.IsValid() || !to.IsValid()) {
        return {kNoDistance, false};
    }
    if (from == to) {
        return {0.0, true};
    }
    // Example: longitudes 179 and -179 give 358, which wraps to 360 - 358 = 2 degrees. The sign is
    // lost, but the value is only squared.
    double longitude_difference = from.GetLongitude() - to.GetLongitude();
    if (std::fabs(longitude_difference) > kHalfTurn) {
        longitude_difference = 2 * kHalfTurn - std::fabs(longitude_difference);
    }
    // Halving the latitude sum and converting to radians in one division gives the cosine of the
    // mean latitude. This shrinks east-west degrees towards the poles.
    const double k = std::cos((from.GetLatitude() + to.GetLatitude()) / kDegreesPerHalfRadian);
    const double dx = k * kMetresPerDegree * longitude_difference;
    const double dy = (from.GetLatitude() - to.GetLatitude()) * kMetresPerDegree;
    return {std::sqrt(dx * dx + dy * dy), true};
}

bool LocationService::IsOnLocation(double distance, double radius, double accuracy) {
    // Example: distance 120, radius 100 and accuracy 30 give 130 - 120 = 10 >= 0, so the vehicle
    // is on the location. Any negative input gives false.
    return radius + accuracy - distance >= 0 && distance >= 0 && radius >= 0 && accuracy >= 0;
}

}  // namespace location_service
}  // namespace basic_functions
