#ifndef BASIC_FUNCTIONS_LOCATION_SERVICE_LOCATION_SERVICE_H
#define BASIC_FUNCTIONS_LOCATION_SERVICE_LOCATION_SERVICE_H

#include "BasicFunctions/location/location.h"

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace basic_functions {
namespace model {
class ModelLambdaObserver;
template <typename T>
class ObserverReference;
}  // namespace model
namespace charging_management_extended_model {
class ChargingProfileElement;
}  // namespace charging_management_extended_model

namespace location_service {

/// Chooses the charging model's active profile by the vehicle's position:
/// the nearest location-based profile when the vehicle is within its radius
/// (widened by the position's accuracy), else the first location-independent
/// profile that may be activated, else none. It evaluates again on every new
/// position and on every profile change.
///
/// No lock: entered by one thread at a time, the one that works on the
/// charging model.
class LocationService {
public:
    /// Position and its accuracy in metres.
    using PositionProvider = std::function<std::tuple<location::Location, double>()>;

    /// Registers on the charging model's profiles. The provider, which may be
    /// empty, is asked for the position whenever a profile changes.
    explicit LocationService(const PositionProvider& provider);
    ~LocationService();

    LocationService(const LocationService&) = delete;
    LocationService& operator=(const LocationService&) = delete;

    /// Registers again when a reset of the charging model has detached the
    /// registration; otherwise does nothing.
    void CheckObserver();

    /// Evaluates the new position and returns the distance in metres to the
    /// nearest location-based profile (the largest finite double when there
    /// is none). The same position with the same accuracy returns the last
    /// distance without evaluating.
    double SetGeoPosition(const location::Location& position, double accuracy);

    /// Chooses the active profile for the stored position.
    void EvaluateLocationChange();

    /// Equirectangular distance in metres; {largest finite double, false}
    /// when either location is invalid.
    static std::pair<double, bool> GetDistance(location::Location from, location::Location to);

    /// Within radius plus accuracy; every value must be 0 or more.
    static bool IsOnLocation(double distance, double radius, double accuracy);

private:
    using ProfileReference = model::ObserverReference<charging_management_extended_model::ChargingProfileElement>;

    void Register();
    void OnProfileChanged();

    PositionProvider m_position_provider;
    location::Location m_position;
    double m_distance;
    double m_accuracy;
    std::unique_ptr<model::ModelLambdaObserver> m_profile_observer;
    std::unique_ptr<ProfileReference> m_profile_observer_reference;
};

}  // namespace location_service
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_LOCATION_SERVICE_LOCATION_SERVICE_H
