#ifndef BASIC_FUNCTIONS_ECS_ECS_H
#define BASIC_FUNCTIONS_ECS_ECS_H

#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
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

/// Sets the entry's duration to now minus its start text; nothing while
/// there is no time or the start does not read. A start in the hour the
/// clock repeats when summer time ends reads as its first pass (summer
/// time). A duration the setter refuses (negative, above 48 h) leaves the
/// earlier one.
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
    using Filler = std::function<void(smart_charging_statistic_model::ChargingHistorieElement&)>;
    /// The vehicle's two fields of the statistic feed.
    enum class Feed : std::uint8_t { kCoreInformations, kExtendedInformations };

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
    /// A reading of `feed`: lets filler change the running entry, then
    /// publishes it when endSoc has risen enough. Nothing without a running
    /// entry, while unplugged, or without filler. The recorder is made before
    /// the vehicle's services are subscribed, so the first reading of each
    /// feed is of the vehicle's first exchange: when the first plug state
    /// unplugs a resumed session, that reading belongs to the session, whether
    /// it comes before the plug state, before the time that closes it, or
    /// after (it is then published into the closed history). A resumed
    /// session takes such a first reading only when it continues the session
    /// (`ContinuesSession`).
    void Update(Feed feed, const Filler& filler);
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
    static void Publish(const smart_charging_statistic_model::ChargingHistorieElement& entry);
    /// Whether the reading that filler writes can belong to the session of
    /// entry: a session's energies never fall, and a vehicle that says it is
    /// not charging tells of the time after the session.
    static bool ContinuesSession(const smart_charging_statistic_model::ChargingHistorieElement& entry,
                                 const Filler& filler);
    /// The running entry's duration: from the vehicle's time at its start
    /// when this run opened it, from its start text when it was resumed.
    void UpdateRunningDuration();
    bool AllFeedsRead() const;

    plom::Environment* m_environment;
    bool m_is_plug_connected;
    std::int64_t m_last_reported_soc;
    std::unique_ptr<smart_charging_statistic_model::ChargingHistorieElement> m_current_history_entry;
    std::int64_t m_charging_history_id;
    std::unique_ptr<model::ElementObserverReference> m_time_observer;
    /// The vehicle's time at the start of the running session; empty for a
    /// session resumed from the stored statistic, which has only its text.
    std::optional<std::int64_t> m_begin_seconds;
    /// The running or closed entry is the session resumed at the start.
    bool m_resumed{false};
    bool m_first_plug_state_pending{true};
    /// The first plug state unplugged the session resumed at the start.
    bool m_first_plug_state_unplugged{false};
    static constexpr std::size_t kFeeds = 2;
    std::array<bool, kFeeds> m_feed_read{};
    /// That session, closed while a feed's first reading is still to come.
    std::unique_ptr<smart_charging_statistic_model::ChargingHistorieElement> m_closed_entry;
};

}  // namespace ecs
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_ECS_ECS_H
