#ifndef PLOM_SERVICES_POSITIONING_USER_CODE_H
#define PLOM_SERVICES_POSITIONING_USER_CODE_H

#include "Adapter/someip/generated/interfaces/positioning/datatypes.h"
#include "BasicFunctions/location/location.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace basic_functions {
namespace location_service {
class LocationService;
}  // namespace location_service
}  // namespace basic_functions

namespace plom {
namespace services {
namespace Positioning {

using Position = qel::services::positioning::datatypes::DT_positions_struct;
using Positions = std::vector<Position>;

/// Milliseconds since 1970.
using WallClock = std::function<std::int64_t()>;
/// Asks for a call of `HandOnHeldPosition` once `delay_ms` have passed; a
/// request replaces one still waiting.
using Alarm = std::function<void(std::int64_t delay_ms)>;

/// The system clock in whole milliseconds since 1970. A clock set back
/// holds the feed until it passes the last hand-on plus the interval.
std::int64_t SystemClockMs();

/// True when latitude, longitude and accuracy are present and finite. A
/// position off the globe is usable: the location service finds no profile
/// near it, so only a location-independent one can become active.
bool IsUsablePosition(const Position& entry);

/// Hands the vehicle's position to the location service at most once per
/// interval; the interval follows the distance to the nearest
/// location-based profile (the parameter set's geo distances and
/// intervals). Every usable position is kept, handed on or not. One that
/// comes within the interval is held back, in place of any before it, and
/// handed on when the interval ends (the alarm's job), unless a change of
/// the charging profiles came first, which makes the location service ask
/// for it and lets the next position through at once: a parked car sends
/// its last position once.
///
/// No lock: the jobs, and the location service's requests for the
/// position, run on the shared queue's worker.
class PositionFeed {
public:
    PositionFeed(WallClock clock, Alarm alarm);
    ~PositionFeed();
    PositionFeed(const PositionFeed&) = delete;
    PositionFeed& operator=(const PositionFeed&) = delete;

    /// The job of one positions notification; only the first entry counts.
    void Handle(const Positions& entries);
    /// The alarm's job: hands on the position held back once its interval
    /// has ended, and asks the alarm again while it has not (a clock set
    /// back, or an alarm early).
    void HandOnHeldBack();

    /// On the worker, once a rebuild of the charging model has run: the
    /// location service registers on the new model's profiles, so that a
    /// change of them chooses again at once, as before the rebuild.
    void ModelRebuilt();

    /// The last usable first entry; every member absent before the first.
    const Position& LastPosition() const { return m_last_position; }

private:
    bool IsDue(std::int64_t now_ms) const { return now_ms > m_last_handled_time_ms + m_position_interval_ms; }
    void HoldBack(std::int64_t now_ms);
    void HandOn(std::int64_t now_ms);
    std::tuple<basic_functions::location::Location, double> ProvidePosition();

    WallClock m_clock;
    Alarm m_alarm;
    Position m_last_position;
    std::unique_ptr<basic_functions::location_service::LocationService> m_location_service;
    std::int64_t m_last_handled_time_ms;
    std::int64_t m_position_interval_ms;
    bool m_held_back;  // m_last_position waits for its interval to end
};

/// Where the position jobs go from now on; null brings back the process's
/// feed on the system clock, whose alarm is a `WakeTimer`.
void SetPositionFeed(std::shared_ptr<PositionFeed> feed);

/// Posts the job of the current feed's alarm (`HandOnHeldBack`) to the
/// shared queue, through the process's `SampleHold`.
void HandOnHeldPosition();

/// `ModelRebuilt` of the current feed; on the worker.
void ModelRebuilt();

/// Ends the thread of the process feed's alarm; from now on no alarm rings.
void StopAlarms();

/// The positions user handler: posts the entries as one job to the shared
/// queue, through the process's `SampleHold`.
void OnPositions(const Positions& value);

}  // namespace Positioning
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_POSITIONING_USER_CODE_H
