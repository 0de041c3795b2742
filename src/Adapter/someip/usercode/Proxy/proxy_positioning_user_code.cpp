/*
 * Hands vehicle positions to the location service at most once per interval, the interval chosen
 * from the distance the service returns. OnPositions posts each notification as a job through the
 * process SampleHold. On the worker, PositionFeed::Handle either hands the position on or holds it
 * back and asks its alarm for a later call. The default feed's alarm is a WakeTimer that calls
 * HandOnHeldPosition, which posts HandOnHeldBack the same way.
 */
#include "Adapter/someip/usercode/Proxy/proxy_positioning_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_positioning_impl.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "Adapter/someip/usercode/Proxy/wake_timer.h"
#include "BasicFunctions/location_service/location_service.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "logger.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

namespace plom {
namespace services {
namespace Positioning {

namespace {

constexpr std::int64_t kMillisecondsPerSecond = 1000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

/// The geo fields of one parameter set, in metres and milliseconds.
struct GeoSettings {
    // The parameter intervals are seconds, so an interval of 30 gives 30000 ms.
    explicit GeoSettings(const basic_functions::ltpv::Parameter& parameter)
        : far_distance(parameter.p_u16GeoFarDistance),
          near_distance(parameter.p_u16GeoNearDistance),
          near_interval_ms(parameter.p_u16GeoNearInterval * kMillisecondsPerSecond),
          mid_interval_ms(parameter.p_u16GeoMidInterval * kMillisecondsPerSecond),
          far_interval_ms(parameter.p_u16GeoFarInterval * kMillisecondsPerSecond) {}

    /// The interval after a hand-on at `distance`; a distance of 0 (or not a
    /// number) keeps `current`.
    std::int64_t IntervalFor(double distance, std::int64_t current) const {
        // Each test is strictly greater. With far 5000 and near 1000, a distance of 6000 gives the
        // far interval, exactly 5000 the mid one and 500 the near one. A distance of 0, a negative
        // one or NaN fails all three and keeps current.
        if (distance > far_distance) {
            return far_interval_ms;
        }
        if (distance > near_distance) {
            return mid_interval_ms;
        }
        if (distance > 0) {
            return near_interval_ms;
        }
        return current;
    }

    double far_distance;
    double near_distance;
    std::int64_t near_interval_ms;
    std::int64_t mid_interval_ms;
    std::int64_t far_interval_ms;
};

std::mutex s_feed_mutex;
std::shared_ptr<PositionFeed> s_feed;

WakeTimer& ProcessAlarm() {
    // Never destroyed: a position job still queued at exit may ask for it.
    static auto* const timer = new WakeTimer("position-wait", &HandOnHeldPosition);
    return *timer;
}

// Returns a copy of the pointer, so a job that captured it keeps its feed alive even if
// SetPositionFeed replaces it before the job runs.
std::shared_ptr<PositionFeed> CurrentFeed() {
    std::lock_guard<std::mutex> lock(s_feed_mutex);
    if (!s_feed) {
        s_feed = std::make_shared<PositionFeed>(
            &SystemClockMs, [](std::int64_t delay_ms) { ProcessAlarm().WakeIn(std::chrono::milliseconds(delay_ms)); });
    }
    return s_feed;
}

}  // namespace

std::int64_t SystemClockMs() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() /
                                     kNanosecondsPerMillisecond);
}

bool IsUsablePosition(const Position& entry) {
    if (!entry.latitude.has_value() || !entry.longitude.has_value() || !entry.accuracy.has_value()) {
        return false;
    }
    // A member that is not finite gives no distance to measure, and an
    // infinite accuracy would put every profile on location.
    return std::isfinite(entry.latitude.value()) && std::isfinite(entry.longitude.value()) &&
           std::isfinite(entry.accuracy.value());
}

// With last hand-on and interval both 0, IsDue holds for any clock after 0, so the first usable
// position goes on at once.
PositionFeed::PositionFeed(WallClock clock, Alarm alarm)
    : m_clock(std::move(clock)),
      m_alarm(std::move(alarm)),
      m_last_position(),
      m_location_service(),
      m_last_handled_time_ms(0),
      m_position_interval_ms(0),
      m_held_back(false) {}

PositionFeed::~PositionFeed() = default;

void PositionFeed::Handle(const Positions& entries) {
    // An empty notification or an unusable first entry returns before anything changes, a
    // held-back position included.
    if (entries.empty() || !IsUsablePosition(entries.front())) {
        return;
    }
    const std::int64_t now_ms = m_clock();
    // Stored before the decision, so a held-back position is always the newest one.
    m_last_position = entries.front();
    if (!m_location_service) {
        m_location_service =
            std::make_unique<basic_functions::location_service::LocationService>([this] { return ProvidePosition(); });
    }
    m_location_service->CheckObserver();
    // Example: last hand-on at 10000 ms with an interval of 30000 ms. A position at 40000 is held
    // back, and one at 40001 is handed on.
    if (IsDue(now_ms)) {
        HandOn(now_ms);
    } else {
        HoldBack(now_ms);
    }
}

void PositionFeed::HandOnHeldBack() {
    // Only HoldBack sets the flag, and HandOn and ProvidePosition clear it, so an alarm after
    // either does nothing.
    if (!m_held_back) {
        return;
    }
    const std::int64_t now_ms = m_clock();
    // A rebuild of the charging model may have come since the position did.
    m_location_service->CheckObserver();
    if (IsDue(now_ms)) {
        HandOn(now_ms);
    } else {
        HoldBack(now_ms);
    }
}

void PositionFeed::ModelRebuilt() {
    if (m_location_service) {
        m_location_service->CheckObserver();
    }
}

void PositionFeed::HoldBack(std::int64_t now_ms) {
    m_held_back = true;
    // Continuing the example at 25000 ms: the delay is 10000 + 30000 + 1 - 25000 = 15001, ringing
    // at 40001.
    if (m_alarm) {
        // At least 1 ms: the interval ends after its last millisecond.
        m_alarm(m_last_handled_time_ms + m_position_interval_ms + 1 - now_ms);
    }
}

// The values are read without checks because Handle stores only usable positions.
void PositionFeed::HandOn(std::int64_t now_ms) {
    // A parameter set taken over meanwhile applies from this hand-on on.
    const GeoSettings geo(basic_functions::ltpv::CurrentParameter());
    m_held_back = false;
    const double latitude = m_last_position.latitude.value();
    const double longitude = m_last_position.longitude.value();
    const double accuracy = static_cast<double>(m_last_position.accuracy.value());
    PLOM_LOG(log::LogLevel::kDebug) << "new geo Position: " << latitude << "|" << longitude << "|" << accuracy;
    const double distance = m_location_service->SetGeoPosition({latitude, longitude}, accuracy);
    // A distance of 0 keeps the previous interval, now counted from this hand-on.
    m_position_interval_ms = geo.IntervalFor(distance, m_position_interval_ms);
    m_last_handled_time_ms = now_ms;
}

// Called by the location service through the lambda given in Handle. A zero interval makes the
// next usable position due at once, and the cleared flag turns a pending alarm into a no-op.
std::tuple<basic_functions::location::Location, double> PositionFeed::ProvidePosition() {
    // The location service evaluates the newest position now.
    m_held_back = false;
    m_position_interval_ms = 0;
    return {{m_last_position.latitude.value(), m_last_position.longitude.value()},
            static_cast<double>(m_last_position.accuracy.value())};
}

void SetPositionFeed(std::shared_ptr<PositionFeed> feed) {
    std::lock_guard<std::mutex> lock(s_feed_mutex);
    s_feed = std::move(feed);
}

void OnPositions(const Positions& value) {
    // The feed is fixed when the job is posted, not when it runs.
    SampleHold::Process().Post(SampleHold::Feed::kPosition, __FILE__, __LINE__,
                               [feed = CurrentFeed(), value] { feed->Handle(value); });
}

void HandOnHeldPosition() {
    SampleHold::Process().Post(SampleHold::Feed::kPositionDue, __FILE__, __LINE__,
                               [feed = CurrentFeed()] { feed->HandOnHeldBack(); });
}

void ModelRebuilt() {
    // Runs on the caller's thread, not through the queue, and creates the default feed if there is
    // none.
    CurrentFeed()->ModelRebuilt();
}

void StopAlarms() {
    ProcessAlarm().Stop();
}

}  // namespace Positioning

void Positioning::PositioningServiceProxyImpl::InitUser() {
    SetRecivedpositionsHandler(&Positioning::OnPositions);
}

}  // namespace services
}  // namespace plom
