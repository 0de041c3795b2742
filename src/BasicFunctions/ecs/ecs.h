#ifndef BASIC_FUNCTIONS_ECS_ECS_H
#define BASIC_FUNCTIONS_ECS_ECS_H

#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/vehicle_reading_element.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
/// made, stores it when a session opens or closes, when a running session
/// takes its first readings (its start, its kind), and when destroyed.
///
/// The running entry is a private copy; the model (and the REST tree behind
/// its observers) sees it only at publications: plug-in, each rise of endSoc
/// by 5 points, unplug. What is stored of a running session is the private
/// copy, with the last reading of each feed.
///
/// After a start the vehicle's first exchange (its first plug state and the
/// first reading of each feed, in any order) tells of the vehicle now: a
/// reading equal to the feed's last one before the stop is its repeat and
/// changes nothing; otherwise a resumed session's energies tell whether it
/// went on or ended while the process was down (`ContinuesSession`), and the
/// exchange's state of charge goes with them.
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
    /// is still so then; the readings that come before it are held for the
    /// session that plug-in opens.
    void SetIsPlugConnected(bool connected);
    /// A reading of `feed`: lets filler change the running entry, then
    /// publishes it when endSoc has risen enough. Nothing without a running
    /// entry, while unplugged, or without filler. The recorder is made before
    /// the vehicle's services are subscribed, so the first reading of each
    /// feed is of the vehicle's first exchange: when the first plug state
    /// unplugs a resumed session, that reading belongs to the session, whether
    /// it comes before the plug state, before the time that closes it, or
    /// after (it is then published into the closed history), as long as the
    /// exchange's energies continue the session. When they fall below a
    /// resumed session's while the plug stays in, that session ended while
    /// the process was down: it closes at the first time, and the exchange's
    /// readings go to the session opened then.
    void Update(Feed feed, const Filler& filler);
    /// Exports the model, the running entry in place of its publication, and
    /// stores it, after the last readings tied to it under their own key
    /// when they or the statistic changed since stored; true when both are
    /// stored.
    bool SaveModelData();
    /// Drops the running entry.
    void ClearCurrentHistoryEntry();

    bool IsPlugConnected() const { return m_is_plug_connected; }

private:
    static constexpr std::int64_t kNothingPublished = std::numeric_limits<std::int64_t>::min();
    static constexpr std::size_t kFeeds = 2;
    /// Vehicle seconds a first state of charge waits at most for the first
    /// exchange's energies.
    static constexpr std::int64_t kFirstExchangeWait = 60;

    /// What the first exchange's energies tell of a resumed session.
    enum class Verdict : std::uint8_t { kPending, kContinues, kEnded };
    struct Reading {
        Feed feed;
        Filler filler;
        /// What filler writes into a blank history.
        std::shared_ptr<smart_charging_statistic_model::VehicleReadingElement> values;
    };

    /// Opens the session of a plug-in that came before the vehicle's time, or
    /// closes the resumed one of an unplug that did.
    void OnTimeChanged();
    /// What the plug state and the time allow: a session that ended is
    /// closed, and a plug-in without a session opens one; nothing without a time.
    void Settle();
    void PlugIn(const std::tm& now);
    /// Closes the running entry at now.
    void Close(const std::tm& now);
    /// The first exchange's energies told of the resumed session: the
    /// readings held for it go to it, or to the session after it.
    void Judge(bool continues);
    /// A reading where it belongs now: the resumed session closed by the first
    /// plug state, the session to follow one that ended, the running entry,
    /// or none. `first`: of the first exchange.
    void Take(const Reading& reading, bool first);
    /// Keeps a reading for the session to open in next: the first and
    /// latest of each feed.
    static void KeepForNext(std::vector<Reading>& next, Reading reading);
    /// The readings kept for the next session, which none follows.
    void DropNext();
    /// The reading into the running entry, then the publication rule; a
    /// store is due when the session learned its start or its kind, or took
    /// its first reading of the feed since the last store.
    void Record(const Reading& reading);
    /// A reading held for the session to open, as stored: its filler writes
    /// the stored values through the entry's setters.
    static Reading StoredReading(
        Feed feed, const std::shared_ptr<const smart_charging_statistic_model::VehicleReadingElement>& values);
    /// The reading as its feed's last; taken: into the running entry.
    void Remember(const Reading& reading, bool taken);
    /// The entry's kind says it charged (set, not charging_not_active).
    static bool Charged(const smart_charging_statistic_model::ChargingHistorieElement& entry);
    /// filler into entry, the kind the session charged with kept, and the energy sum.
    static void Fill(smart_charging_statistic_model::ChargingHistorieElement& entry, const Filler& filler);
    /// Publishes the entry into the model's history of the same id (its Update
    /// notification); nothing when the model has no such history.
    static void Publish(const smart_charging_statistic_model::ChargingHistorieElement& entry);
    /// Whether a reading can belong to the session of entry: a session's
    /// energies never fall. The kind the reading names does not count: a
    /// vehicle that completes a charge says "not charging" with its final
    /// energies.
    static bool ContinuesSession(const smart_charging_statistic_model::ChargingHistorieElement& entry,
                                 const smart_charging_statistic_model::ChargingHistorieElement& reading);
    /// The running entry's duration: from the vehicle's time at its start
    /// when this run opened it, from its start text when it was resumed.
    void UpdateRunningDuration();
    bool AllFeedsRead() const;
    /// The resumed session the first plug state unplugged may still take the
    /// first exchange's readings.
    bool OwesFirstReadings() const;
    /// The resumed session, running, ending or closed; null when none.
    const smart_charging_statistic_model::ChargingHistorieElement* ResumedEntry() const;
    /// Stores the statistic when a session opened or closed since the last store.
    void SaveIfDue();
    /// Stores the last readings tied to the statistic text when they differ
    /// from what is stored; true when they are stored.
    bool StoreReadings(const std::string& statistic);
    /// Ends what the first exchange keeps once nothing more can come to it.
    void Tidy();

    plom::Environment* m_environment;
    bool m_is_plug_connected;
    std::int64_t m_last_reported_soc;
    std::unique_ptr<smart_charging_statistic_model::ChargingHistorieElement> m_current_history_entry;
    std::int64_t m_charging_history_id;
    std::unique_ptr<model::ElementObserverReference> m_time_observer;
    /// The vehicle's time at the start of the running session; empty for a
    /// session resumed from the stored statistic, which has only its text.
    std::optional<std::int64_t> m_begin_seconds;
    /// The running entry's session ended (unplugged, or its energies fell)
    /// and waits for the first time to close it.
    bool m_entry_ended{false};
    /// kPending from the start of a resumed session until the first
    /// exchange's energies are known, or the exchange is over without them.
    Verdict m_verdict{Verdict::kContinues};
    bool m_first_plug_state_pending{true};
    /// The first plug state unplugged the session resumed at the start.
    bool m_first_plug_state_unplugged{false};
    std::array<bool, kFeeds> m_feed_read{};
    /// The last reading of each feed handled (taken or left out for good);
    /// from the stored statistic until the feed's first reading.
    std::array<std::shared_ptr<const smart_charging_statistic_model::VehicleReadingElement>, kFeeds> m_last_reading{};
    /// Per feed: its last reading is one the running session took.
    std::array<bool, kFeeds> m_last_taken{};
    /// Per feed: so it was at the last store (false after a start).
    std::array<bool, kFeeds> m_stored_taken{};
    /// The first exchange's state of charge, held until its energies are
    /// judged, a second state of charge or a plug change comes, or the
    /// vehicle's time moves kFirstExchangeWait from when it came.
    std::vector<Reading> m_held;
    /// The vehicle's time when m_held began; empty while none was known.
    std::optional<std::int64_t> m_held_since;
    /// Readings for the session to open: the one that follows a resumed one
    /// that ended while the process was down, or that of a plug-in before
    /// the vehicle's time; until it opens.
    std::optional<std::vector<Reading>> m_next;
    /// Those stored at the stop before this start, until its first plug state:
    /// a plug-in then opens their session.
    std::vector<Reading> m_stored_next;
    /// A stored statistic was read at the start: the process ran before.
    bool m_restarted{false};
    /// Of a start after a stop: the exchange's readings that came, new,
    /// before its plug state while no session was open.
    std::vector<Reading> m_unplaced;
    /// A session opened or closed, or a closed one changed, since the last store.
    bool m_save_due{false};
    /// The readings' text on the storage, as read or last stored; none while
    /// none is stored.
    std::optional<std::string> m_stored_readings;
    /// The resumed session, closed while a feed's first reading is still to come.
    std::unique_ptr<smart_charging_statistic_model::ChargingHistorieElement> m_closed_entry;
};

}  // namespace ecs
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_ECS_ECS_H
