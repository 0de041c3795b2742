#ifndef BASIC_FUNCTIONS_ECS_ECS_H
#define BASIC_FUNCTIONS_ECS_ECS_H

#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace plom {
class Environment;
}  // namespace plom

namespace basic_functions {
namespace model {
class ElementObserverReference;
}  // namespace model
namespace ecs {

/// The vehicle's current local time; false, with a zeroed tm, while the time
/// model has received no time.
std::pair<std::tm, bool> CurrentTime();

/// Sets the entry's duration to now minus its start; nothing while there is
/// no time or the start does not read. A duration the setter refuses
/// (negative, above 48 h) leaves the earlier one.
void UpdateDuration(smart_charging_statistic_model::ChargingHistorieElement& entry);

/// The charging-session recorder: opens a charging history on plug-in,
/// fills it from the statistic feed, closes it on unplug, and keeps at most
/// ten histories in the statistic model. It loads the stored statistic when
/// made and saves it when destroyed.
///
/// The running entry is a private copy; the model (and the REST tree behind
/// its observers) sees it only at publications: plug-in, each rise of endSoc
/// by 5 points, unplug.
///
/// Not thread-safe: used by one thread at a time (the shared queue's worker).
class ECS {
public:
    static constexpr std::size_t kMaxHistories = 10;
    static constexpr std::int64_t kSocPublicationStep = 5;  // percentage points

    /// environment may be null: nothing is then loaded or saved.
    explicit ECS(plom::Environment* environment);
    /// Saves the statistic (a failure is logged), then resets the model. A
    /// running session stays open in the saved statistic.
    ~ECS();

    ECS(const ECS&) = delete;
    ECS& operator=(const ECS&) = delete;

    /// Loads the stored statistic and resumes a session left open in it.
    void Init();
    /// A plug event; the same state again does nothing. Without a known time
    /// only the plug state is kept: a plug-in opens its session, and an
    /// unplug closes a resumed one, when the first time arrives, if the plug
    /// is still so then.
    void SetIsPlugConnected(bool connected);
    /// Lets filler change the running entry, then publishes it when endSoc
    /// has risen enough. Nothing without a running entry, while unplugged, or
    /// without filler.
    void Update(const std::function<void(smart_charging_statistic_model::ChargingHistorieElement&)>& filler);
    /// Exports the model and stores it; true when stored.
    bool SaveModelData();
    /// Drops the running entry.
    void ClearCurrentHistoryEntry();

    bool IsPlugConnected() const { return m_is_plug_connected; }

private:
    static constexpr std::int64_t kNothingPublished = std::numeric_limits<std::int64_t>::min();

    /// Opens the session of a plug-in that came before the vehicle's time, or
    /// closes the resumed one of an unplug that did.
    void OnTimeChanged();
    void PlugIn(const std::tm& now);
    void Unplug(const std::tm& now);
    /// The entry's values into the model's history of the same id, then the
    /// Update notification; nothing when the model has no such history.
    void Publish();

    plom::Environment* m_environment;
    bool m_is_plug_connected;
    std::int64_t m_last_reported_soc;
    std::unique_ptr<smart_charging_statistic_model::ChargingHistorieElement> m_current_history_entry;
    std::int64_t m_charging_history_id;
    std::unique_ptr<model::ElementObserverReference> m_time_observer;
};

}  // namespace ecs
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_ECS_ECS_H
