#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_H

#include "BasicFunctions/charging_management_extended_sync_model/active_charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/estimated_times_and_infos_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/next_charging_timer_element.h"

#include <memory>

namespace basic_functions {
namespace charging_management_extended_sync_model {

/// The values exchanged with the vehicle over ChargingManagementExtendedSync:
/// the active profile and the next charging timer going out, the estimated
/// times coming in. A plain container: it checks and stores nothing.
///
/// No lock: entered by one thread at a time, the one that changes the
/// charging model. `Instance()` creates it without synchronisation.
class ChargingManagementExtendedSyncModel {
public:
    /// The model; made with its three elements on first use.
    static ChargingManagementExtendedSyncModel* Instance();
    /// Destroys the elements (estimated times, next timer, active profile)
    /// and the model; the next `Instance()` makes fresh ones.
    static void Reset();

    ChargingManagementExtendedSyncModel(const ChargingManagementExtendedSyncModel&) = delete;
    ChargingManagementExtendedSyncModel& operator=(const ChargingManagementExtendedSyncModel&) = delete;

    /// Owned by the model; observers register on them directly.
    ActiveChargingProfileElement* GetActiveChargingProfile() const { return m_active_charging_profile.get(); }
    NextChargingTimerElement* GetNextChargingTimer() const { return m_next_charging_timer.get(); }
    EstimatedTimesAndInfosElement* GetEstimatedTimesAndInfos() const { return m_estimated_times_and_infos.get(); }

private:
    ChargingManagementExtendedSyncModel();
    ~ChargingManagementExtendedSyncModel();

    // Destroyed in reverse order: estimated times first.
    std::unique_ptr<ActiveChargingProfileElement> m_active_charging_profile;
    std::unique_ptr<NextChargingTimerElement> m_next_charging_timer;
    std::unique_ptr<EstimatedTimesAndInfosElement> m_estimated_times_and_infos;

    static ChargingManagementExtendedSyncModel* instance_;
};

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_H
