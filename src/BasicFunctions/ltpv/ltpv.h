#ifndef BASIC_FUNCTIONS_LTPV_LTPV_H
#define BASIC_FUNCTIONS_LTPV_LTPV_H

#include "BasicFunctions/ltpv/parameter.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plom {
class Environment;
}  // namespace plom

namespace basic_functions {
namespace model {
class ElementObserverReference;
}  // namespace model
namespace time_model {
class TimeElement;
}  // namespace time_model
namespace charging_management_extended_model {
class ChargingManagementExtendedModel;
class ChargingProfileElement;
class ChargingTimerElement;
}  // namespace charging_management_extended_model
namespace charging_management_extended_sync_model {
class ChargingManagementExtendedSyncModel;
}  // namespace charging_management_extended_sync_model

namespace ltpv {

/// Ties the charging model to the parameter set, the vehicle's time, the
/// stored model and the sync model: seeds the charging model, keeps the next
/// charging timer, routes the active profile and the next timer to the
/// vehicle and takes the vehicle's estimated times back.
///
/// One object per life of the charging model: destroying it resets the
/// model. No lock: everything but construction and `Init` runs on the thread
/// that changes the observed elements, and the owner keeps `Init` apart from
/// the jobs that touch the models.
class LTPV {
public:
    using ChargingProfileElement = charging_management_extended_model::ChargingProfileElement;
    using ChargingTimerElement = charging_management_extended_model::ChargingTimerElement;

    /// Makes parameter the current parameter set. A null environment reads,
    /// saves and resets nothing.
    LTPV(const Parameter& parameter, plom::Environment* environment);
    /// Resets the charging model, then drops the registrations.
    ~LTPV();

    LTPV(const LTPV&) = delete;
    LTPV& operator=(const LTPV&) = delete;

    /// Imports the stored model (or seeds the default profile when none was
    /// imported and the parameter set asks for it), keeps the basic profile
    /// as the template of new profiles, finds the next charging timer,
    /// routes to the sync model and registers on the observed elements.
    /// Without `import_stored` the stored model is not read: seeded as if
    /// none were stored (a rebuild that drops it).
    void Init(bool import_stored = true);
    /// Init imported a stored model.
    bool Imported() const { return m_imported; }

    /// Exports the charging model and stores it; false when either fails or
    /// there is no environment.
    bool SaveModelData();
    /// The charging model changed after Init and no SaveModelData stored it
    /// since (SavedLater counts as stored).
    bool ChangedSinceSave() const;
    /// The last SaveModelData failed on the storage, which has written what
    /// it was given since all the same (the sync of a later save writes every
    /// change still pending), and the model has not changed since.
    bool SavedLater() const;

    /// The profiles in the charging model.
    std::size_t ProfileCount() const;
    /// Why the charging model breaks a limit or rule of the current set, or none.
    std::optional<std::string> BreachOfParameterSet() const;

    // Default profile. add: put it, its timers and preferred times into the
    // model; otherwise it holds them itself and stays outside the model.
    std::shared_ptr<ChargingProfileElement> CreateAndAddDefaultProfileFromParameters(const Parameter& parameter,
                                                                                     bool add);
    /// weekdays: bit 0 monday .. bit 6 sunday; bit 7 is ignored.
    std::shared_ptr<ChargingTimerElement> CreateAndAddDefaultTimerFromParameters(bool activated, std::uint8_t hour,
                                                                                 std::uint8_t minute, bool cyclic,
                                                                                 std::uint8_t weekdays, bool climating,
                                                                                 bool charging, bool add);

    // Next charging timer.
    /// The active profile's activated timer with the earliest departure not
    /// before now; of equal departures the first in the profile's order.
    std::shared_ptr<ChargingTimerElement> FindNextChargingTimer() const;
    /// True when the next timer changed (and was routed).
    bool EvaluateNextChargingTimerAndRoute(bool skip_maintenance);
    /// Moves the departure date of every cyclic timer to its next weekday
    /// occurrence when the date is empty, past, or later than that
    /// occurrence without the timer's own skips having moved it there (a
    /// stored date that is a later occurrence counts as skipped to). No date
    /// moves before the vehicle's time. Either way the timer registrations
    /// follow the active profile's timers afterwards.
    void MaintainChargingTimers();
    /// The next timer is one of the active profile's and still ahead.
    bool EvaluateTimerIsActive() const;
    /// Carries out a client's skip of the next timer; true when one was done.
    bool EvaluateSkippedTimerState();
    void OnNextChargingTimerUpdate();
    void OnTimerChanged(const std::string& id);
    void OnTimeChanged();
    /// False while an estimated finish of charging is still ahead.
    bool IsNextTimerChangePossible() const;
    bool IsTimerChangeRelevantForTimerRouting(const ChargingTimerElement& a, const ChargingTimerElement& b) const;
    bool IsTimerChangeRelevantForTimerRouting(const std::shared_ptr<ChargingTimerElement>& a,
                                              const std::shared_ptr<ChargingTimerElement>& b) const;
    void RouteNextChargingTimer();
    void ResetNextChargingTimer();

    // Active profile.
    void OnProfileChanged();
    void OnProfileUpdated();
    bool IsProfileChangeRelevantForProfileRouting(const ChargingProfileElement& old_profile,
                                                  const ChargingProfileElement& now_profile) const;
    bool IsProfileChangeRelevantForNextTimer(const ChargingProfileElement& old_profile,
                                             const ChargingProfileElement& now_profile) const;
    void RouteActiveChargingProfile();
    void RoutePreferredChargingTimes();
    void OnPreferredChargingTimesChanges(const std::string& id);
    void OnEstimatedTimesAndInfosChanged();

    // Registrations on the active profile, its timers and its preferred times.
    void RegisterProfileCallback();
    /// Drops the timer registrations, then registers on every timer of the
    /// active profile.
    void RegisterTimerCallbacks();
    void RegisterPreferredChargingTimesCallbacks();
    void UnregisterTimerCallbacks();
    void UnregisterPreferredChargingTimesCallbacks();

private:
    using Registration = std::unique_ptr<model::ElementObserverReference>;

    std::shared_ptr<ChargingProfileElement> ActiveProfile() const;
    std::shared_ptr<ChargingTimerElement> NextTimer() const;
    /// The vehicle's time in seconds, or 0 before any time has arrived.
    std::int64_t Now() const;
    /// Notes the change and sets notOrigin when another element of the model changed.
    void OnModelChanged(const std::string& id);
    /// Rebuilds the charging model when a client wrote origin; when the
    /// environment refuses, the element reads as before and the model notes
    /// the refusal for the writer.
    void OnResetToFactoryDataChanged();
    void RouteActiveChargingProfile(bool preferred_times_only);
    /// Notes that a skip moves timer on from the occurrence at skipped.
    void RememberSkip(const ChargingTimerElement& timer, std::int64_t skipped, const std::string& date);
    /// The timer's date is where its skips moved it, from a first skipped
    /// occurrence that is not after next, the next occurrence from now.
    bool IsSkipped(const ChargingTimerElement& timer, std::int64_t next) const;

    plom::Environment* m_environment;
    charging_management_extended_model::ChargingManagementExtendedModel* m_cme_model;
    charging_management_extended_sync_model::ChargingManagementExtendedSyncModel* m_cme_sync_model;
    time_model::TimeElement* m_time_element;
    std::unique_ptr<ChargingProfileElement> m_active_profile_copy;
    Registration m_time_observer;
    Registration m_setting_observer;
    Registration m_estimated_times_observer;
    Registration m_next_timer_observer;
    Registration m_reset_observer;
    std::vector<Registration> m_profile_observers;
    std::vector<Registration> m_timer_observers;
    std::vector<Registration> m_preferred_time_observers;
    /// Skips of cyclic timers, by timer id: the date they gave and the first
    /// occurrence skipped (s). Valid while the timer keeps that date.
    struct Skip {
        std::string date;
        std::int64_t first_skipped;
    };
    std::map<std::string, Skip> m_skips;
    /// The dates are as imported until the first maintenance with the vehicle's time.
    bool m_dates_as_stored{false};
    bool m_changed_since_save{false};
    /// The last save handed the storage the model as it is, and failed there.
    bool m_save_failed_in_storage{false};
    bool m_imported{false};
    /// The reset element read origin after its last notification.
    bool m_reset_origin{false};
};

}  // namespace ltpv
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_LTPV_LTPV_H
