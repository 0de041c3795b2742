/*
 * Runs the lifetime of LTPV over the shared charging model. Init either imports the stored model
 * or seeds defaults, and sets the factory-reset flag. It then installs the model-wide change
 * callback and registers observers on settings, time, timers and the active profile. From then on,
 * OnModelChanged marks the model dirty for SaveModelData. OnResetToFactoryDataChanged hands a
 * requested reset to the environment. The Register* methods empty their observer lists before
 * filling them, so calling them again rebinds to the currently active profile.
 */
#include "BasicFunctions/ltpv/ltpv.h"

#include "Adapter/environment.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/ltpv/ltpv_private.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/time_model/time_element.h"
#include "BasicFunctions/time_model/time_model.h"
#include "logger.h"

#include <functional>
#include <utility>

// The life of LTPV: Init, the save, the model's changes and the registrations
// on the observed elements. The default profile's seeding, the next charging
// timer and the routing to the sync model are in ltpv_*.cpp beside it.

namespace basic_functions {
namespace ltpv {

namespace {

// Handed to the persistency manager when the stored text could not be imported.
constexpr char kUnreadableModel[] = "no readable charging model: damaged, cut short or of an unknown version";

/// Registers callback on every element of the list, in its order.
template <typename T>
void RegisterOnEach(std::vector<std::unique_ptr<model::ElementObserverReference>>& registrations,
                    const std::vector<std::shared_ptr<T>>& elements,
                    const std::function<void(const std::string&)>& callback) {
    // Null elements are skipped. References are appended, so callers empty the list first.
    for (const std::shared_ptr<T>& element : elements) {
        if (element) {
            registrations.push_back(element->RegisterObserver(callback));
        }
    }
}

}  // namespace

LTPV::LTPV(const Parameter& parameter, plom::Environment* environment)
    : m_environment(environment),
      m_cme_model(ChargingManagementExtendedModel::Instance()),
      m_cme_sync_model(sync::ChargingManagementExtendedSyncModel::Instance()),
      m_time_element(time_model::TimeModel::Instance().GetTime()) {
    // Stored before Init, which reads it back through CurrentParameter.
    SetCurrentParameter(parameter);
}

// The registrations go after the model, in reverse order of declaration.
LTPV::~LTPV() {
    ChargingManagementExtendedModel::Reset();
}

void LTPV::Init(bool import_stored) {
    bool imported = false;
    // Without an environment, or when import is not requested, the model is treated as not
    // imported and gets seeded below.
    if (m_environment != nullptr && import_stored) {
        auto& persistency = m_environment->GetPersistencyManager();
        const auto [text, found] = persistency.GetChargingManagementExtended();
        PLOM_LOG(LogLevel::kDebug)
            << "#### m_environment->GetPersistencyManager().GetChargingManagementExtended() status:"
            << static_cast<int>(found);
        if (found) {
            // imported becomes true only when the stored text was found and parsed successfully.
            imported = m_cme_model->ImportResources(text);
            PLOM_LOG(LogLevel::kDebug) << "#### m_cme_model->ImportResources status:" << static_cast<int>(imported);
            if (!imported) {
                // Out of the way of the next save, which would be its end.
                persistency.KeepAsideChargingManagementExtended(kUnreadableModel);
            }
        }
    }

    const Parameter parameter = CurrentParameter();
    PLOM_LOG(LogLevel::kDebug) << "#### params.p_blGrundprofil:" << static_cast<int>(parameter.p_blGrundprofil);
    // Example: p_blGrundprofil set with a successful import gives false, so the imported model is
    // not seeded over.
    const bool should_add = parameter.p_blGrundprofil && !imported;
    PLOM_LOG(LogLevel::kDebug) << "#### should_add:" << static_cast<int>(should_add);

    m_cme_model->SetBasicProfile(CreateAndAddDefaultProfileFromParameters(parameter, should_add));
    m_cme_model->GetNextChargingTimers()->SetNextChargingTimer(FindNextChargingTimer());
    // Before the change callback exists. A stored model holds the user's
    // changes; only a seeded one is as the factory left it.
    m_cme_model->GetResetToFactoryData()->SetResetToFactoryData(imported ? ResetToFactoryData::notOrigin
                                                                         : ResetToFactoryData::origin);
    // Remembers the reset flag just written, as the earlier value for
    // OnResetToFactoryDataChanged's comparison.
    m_reset_origin = !imported;
    m_dates_as_stored = imported;
    m_imported = imported;
    // From here on every model change, including those from the routing calls below, passes
    // through OnModelChanged.
    m_cme_model->SetGenericChangeCallback(
        [this](model::ObserverCallback, const std::string& id) { OnModelChanged(id); });
    RouteActiveChargingProfile();
    RouteNextChargingTimer();

    if (const std::shared_ptr<ChargingProfileElement> active = ActiveProfile()) {
        // A snapshot of the active profile. The profile observer forwards updates only while this
        // copy exists.
        m_active_profile_copy = std::make_unique<ChargingProfileElement>(*active);
    }

    // A settings change, such as a switch of the active profile, reaches OnProfileChanged.
    m_setting_observer = m_cme_model->GetSettings()->RegisterObserver([this](const std::string&) {
        PLOM_LOG(LogLevel::kDebug) << "Settings";
        OnProfileChanged();
    });
    // These three bind to the profile that is active now.
    RegisterProfileCallback();
    RegisterTimerCallbacks();
    RegisterPreferredChargingTimesCallbacks();
    m_time_observer = m_time_element->RegisterObserver([this](const std::string&) { OnTimeChanged(); });
    m_estimated_times_observer = m_cme_sync_model->GetEstimatedTimesAndInfos()->RegisterObserver(
        [this](const std::string&) { OnEstimatedTimesAndInfosChanged(); });
    m_next_timer_observer = m_cme_model->GetNextChargingTimers()->RegisterObserver(
        [this](const std::string&) { OnNextChargingTimerUpdate(); });
    m_reset_observer = m_cme_model->GetResetToFactoryData()->RegisterObserver(
        [this](const std::string&) { OnResetToFactoryDataChanged(); });

    time_model::SetUpLocalTimeZone();
}

bool LTPV::SaveModelData() {
    // Without an environment nothing is exported and the flags are left as they were.
    if (m_environment == nullptr) {
        return false;
    }
    const auto [text, exported] = m_cme_model->ExportResources();
    // Cleared before the attempt, so a failed export leaves it false. It is set only when the
    // storage refused the text.
    m_save_failed_in_storage = false;
    if (!exported) {
        return false;
    }
    const bool stored = m_environment->GetPersistencyManager().SaveChargingManagementExtended(text, true);
    if (stored) {
        PLOM_LOG(LogLevel::kDebug) << "SaveChargingManagementExtended";
        // m_changed_since_save stays true on any failure, so the next check still reports unsaved
        // changes.
        m_changed_since_save = false;
    }
    m_save_failed_in_storage = !stored;
    return stored;
}

bool LTPV::ChangedSinceSave() const {
    // Example: the store refused the text, but persistency now reports the model stored. The model
    // then counts as unchanged.
    return m_changed_since_save && !SavedLater();
}

bool LTPV::SavedLater() const {
    // m_environment is dereferenced unchecked. This is safe only because the flag is set true only
    // after SaveModelData has confirmed that the environment exists.
    return m_save_failed_in_storage && m_environment->GetPersistencyManager().ChargingManagementExtendedStored();
}

std::size_t LTPV::ProfileCount() const {
    std::size_t count = 0;
    // Counts by visiting each profile element. There is no stored count.
    m_cme_model->EachElement<ChargingProfileElement>([&count](const ChargingProfileElement&) { ++count; });
    return count;
}

void LTPV::OnModelChanged(const std::string& id) {
    m_changed_since_save = true;
    m_save_failed_in_storage = false;  // what it was given is no longer the model
    const std::shared_ptr<ResetToFactoryDataElement> reset = m_cme_model->GetResetToFactoryData();
    // Any change except one to the reset element itself turns origin into notOrigin. The exclusion
    // lets a write of origin to that element stand.
    if (id != reset->GetID() && reset->GetResetToFactoryData() == ResetToFactoryData::origin) {
        reset->SetResetToFactoryData(ResetToFactoryData::notOrigin);
    }
}

std::optional<std::string> LTPV::BreachOfParameterSet() const {
    return m_cme_model->BreachOfParameterSet();
}

void LTPV::OnResetToFactoryDataChanged() {
    const std::shared_ptr<ResetToFactoryDataElement> reset = m_cme_model->GetResetToFactoryData();
    // Stores the new state and returns the previous one.
    const bool was_origin = std::exchange(m_reset_origin, reset->GetResetToFactoryData() == ResetToFactoryData::origin);
    // Posts the rebuild, which destroys this object later, on the queue.
    if (m_environment == nullptr || !m_reset_origin || m_environment->ResetChargingManagementExtended()) {
        return;
    }
    // Refused, the stored model staying: so does the element, and the write
    // that asked for the reset is answered as failed.
    m_cme_model->NoteResetRefused();
    // Example: notOrigin was set and origin was written, but the reset was refused. The element is
    // put back to notOrigin. If it was already origin, it is left unchanged.
    if (!was_origin) {
        reset->SetResetToFactoryData(ResetToFactoryData::notOrigin);
    }
}

std::shared_ptr<ChargingProfileElement> LTPV::ActiveProfile() const {
    return m_cme_model->GetSettings()->GetActiveProfile();
}

std::shared_ptr<ChargingTimerElement> LTPV::NextTimer() const {
    return m_cme_model->GetNextChargingTimers()->GetNextChargingTimer();
}

std::int64_t LTPV::Now() const {
    // Returns 0 while the time element's status is not valid.
    return m_time_element->GetStatus() == time_model::TimeElement::kStatusValid ? m_time_element->GetUnix() : 0;
}

// ---- Registrations ----

void LTPV::RegisterProfileCallback() {
    // At most one observer, on the active profile; the old one is dropped first.
    m_profile_observers.clear();
    if (const std::shared_ptr<ChargingProfileElement> active = ActiveProfile()) {
        m_profile_observers.push_back(active->RegisterObserver([this](const std::string&) {
            if (m_active_profile_copy) {
                OnProfileUpdated();
            }
        }));
    }
}

void LTPV::RegisterTimerCallbacks() {
    UnregisterTimerCallbacks();
    if (const std::shared_ptr<ChargingProfileElement> active = ActiveProfile()) {
        RegisterOnEach(m_timer_observers, active->GetChargingTimers(),
                       [this](const std::string& id) { OnTimerChanged(id); });
    }
}

void LTPV::RegisterPreferredChargingTimesCallbacks() {
    UnregisterPreferredChargingTimesCallbacks();
    if (const std::shared_ptr<ChargingProfileElement> active = ActiveProfile()) {
        RegisterOnEach(m_preferred_time_observers, active->GetPreferredChargingTimes(),
                       [this](const std::string& id) { OnPreferredChargingTimesChanges(id); });
    }
}

void LTPV::UnregisterTimerCallbacks() {
    m_timer_observers.clear();
}

void LTPV::UnregisterPreferredChargingTimesCallbacks() {
    m_preferred_time_observers.clear();
}

}  // namespace ltpv
}  // namespace basic_functions
