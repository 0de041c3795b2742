#include "BasicFunctions/ltpv/ltpv.h"

#include "Adapter/environment.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/model/do_equal_compare.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/time_model/date_time.h"
#include "BasicFunctions/time_model/time_element.h"
#include "BasicFunctions/time_model/time_model.h"
#include "logger.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>

namespace basic_functions {
namespace ltpv {

namespace {

namespace cme = charging_management_extended_model;
namespace sync = charging_management_extended_sync_model;

using cme::ChargingManagementExtendedModel;
using cme::ChargingProfileElement;
using cme::ChargingTimerElement;
using cme::PreferredChargingTimeElement;
using cme::ResetToFactoryDataElement;
using cme::SettingElement;
using cme::SwitchControlElement;
using cme::ValueControlElement;
using plom::log::LogLevel;
using ResetToFactoryData = ResetToFactoryDataElement::ResetToFactoryData;
using SwitchValue = SwitchControlElement::SwitchValue;
using TargetReachable = cme::NextChargingTimerElement::TargetReachable;

constexpr std::uint8_t kWeekdaysInMask = 7;  // bit 0 monday .. bit 6 sunday
constexpr char kUnreadableModel[] = "no readable charging model: damaged, cut short or of an unknown version";

/// The dated departure of a timer as a broken-down local time, when it reads.
std::optional<std::tm> DepartureOf(const ChargingTimerElement& timer) {
    const auto [departure, read] = time_model::GetDepartureDateTime(timer.GetDepartureDate(), timer.GetDepartureTime());
    if (!read) {
        return std::nullopt;
    }
    return departure;
}

std::optional<std::int64_t> DepartureTimestampOf(const ChargingTimerElement& timer) {
    const std::optional<std::tm> departure = DepartureOf(timer);
    if (!departure) {
        return std::nullopt;
    }
    return time_model::GetUTCTimestamp(*departure);
}

/// The timer's date falls on one of its weekdays.
bool IsOccurrence(const ChargingTimerElement& timer) {
    const std::optional<std::tm> departure = DepartureOf(timer);
    if (!departure) {
        return false;
    }
    const auto [occurrence, found] =
        time_model::GetDepartureDateTime(*departure, timer.GetDepartureTime(), timer.GetCyclicWeekdays());
    return found && time_model::GetUTCTimestamp(occurrence) == time_model::GetUTCTimestamp(*departure);
}

/// The weekdays of a mask, ascending from monday.
std::vector<ChargingTimerElement::CyclicWeekdays> WeekdaysOf(std::uint8_t mask) {
    std::vector<ChargingTimerElement::CyclicWeekdays> days;
    for (std::uint8_t bit = 0; bit < kWeekdaysInMask; ++bit) {
        if (((mask >> bit) & 1) != 0) {
            days.push_back(static_cast<ChargingTimerElement::CyclicWeekdays>(bit));
        }
    }
    return days;
}

/// The profile type of the default profile. A coding byte that names no
/// type reads as locationBased, as for every other profile made from the
/// basic profile.
ChargingProfileElement::ProfileType DefaultProfileType(const Parameter& parameter) {
    if (parameter.p_blGrundprofil) {
        return ChargingProfileElement::ProfileType::locationIndependent;
    }
    if (parameter.p_u8ProfileType > static_cast<std::uint8_t>(ChargingProfileElement::ProfileType::navigationBased)) {
        return ChargingProfileElement::ProfileType::locationBased;
    }
    return static_cast<ChargingProfileElement::ProfileType>(parameter.p_u8ProfileType);
}

void SetControlValues(ValueControlElement* control, std::uint8_t current, std::uint8_t min, std::uint8_t max,
                      std::uint8_t resolution) {
    if (control != nullptr) {
        control->SetCurrentValue(current);
        control->SetMinValue(min);
        control->SetMaxValue(max);
        control->SetResolution(resolution);
    }
}

/// The current value of a value control in the width the sync model
/// carries; none when the control holds none, which is never read as 0.
std::optional<std::uint32_t> CurrentValueOf(const std::shared_ptr<ValueControlElement>& control) {
    if (!control || !control->IsPropertySet(ValueControlElement::Property::currentValue)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(control->GetCurrentValue());
}

/// The value of a switch control; none when it holds none.
std::optional<SwitchValue> SwitchValueOf(const std::shared_ptr<SwitchControlElement>& control) {
    if (!control || !control->IsPropertySet(SwitchControlElement::Property::switchValue)) {
        return std::nullopt;
    }
    return control->GetSwitchValue();
}

/// The preferred times of a profile as the vehicle gets them; a time that
/// does not read leaves its hour and minute at 0.
std::vector<sync::PreferredChargingTimeElement> SyncPreferredTimesOf(const ChargingProfileElement& profile) {
    std::vector<sync::PreferredChargingTimeElement> times;
    for (const std::shared_ptr<PreferredChargingTimeElement>& time : profile.GetPreferredChargingTimes()) {
        if (!time) {
            continue;
        }
        sync::PreferredChargingTimeElement routed;
        routed.SetIsActivated(time->IsActivated());
        const auto [start, start_read] = time_model::GetTime(time->GetStartTime());
        if (start_read) {
            routed.SetStartHour(static_cast<std::uint32_t>(start.tm_hour));
            routed.SetStartMinute(static_cast<std::uint32_t>(start.tm_min));
        }
        const auto [end, end_read] = time_model::GetTime(time->GetEndTime());
        if (end_read) {
            routed.SetEndHour(static_cast<std::uint32_t>(end.tm_hour));
            routed.SetEndMinute(static_cast<std::uint32_t>(end.tm_min));
        }
        times.push_back(routed);
    }
    return times;
}

bool HoldsTimer(const ChargingProfileElement& profile, const std::shared_ptr<ChargingTimerElement>& timer) {
    const std::vector<std::shared_ptr<ChargingTimerElement>> timers = profile.GetChargingTimers();
    return std::find(timers.begin(), timers.end(), timer) != timers.end();
}

/// Registers callback on every element of the list, in its order.
template <typename T>
void RegisterOnEach(std::vector<std::unique_ptr<model::ElementObserverReference>>& registrations,
                    const std::vector<std::shared_ptr<T>>& elements,
                    const std::function<void(const std::string&)>& callback) {
    for (const std::shared_ptr<T>& element : elements) {
        if (element) {
            registrations.push_back(element->RegisterObserver(callback));
        }
    }
}

bool IsKnownTargetReachable(TargetReachable value) {
    return value == TargetReachable::calculating || value == TargetReachable::reachable ||
           value == TargetReachable::notReachable;
}

}  // namespace

LTPV::LTPV(const Parameter& parameter, plom::Environment* environment)
    : m_environment(environment),
      m_cme_model(ChargingManagementExtendedModel::Instance()),
      m_cme_sync_model(sync::ChargingManagementExtendedSyncModel::Instance()),
      m_time_element(time_model::TimeModel::Instance().GetTime()) {
    SetCurrentParameter(parameter);
}

// The registrations go after the model, in reverse order of declaration.
LTPV::~LTPV() {
    ChargingManagementExtendedModel::Reset();
}

void LTPV::Init(bool import_stored) {
    bool imported = false;
    if (m_environment != nullptr && import_stored) {
        auto& persistency = m_environment->GetPersistencyManager();
        const auto [text, found] = persistency.GetChargingManagementExtended();
        PLOM_LOG(LogLevel::kDebug)
            << "#### m_environment->GetPersistencyManager().GetChargingManagementExtended() status:"
            << static_cast<int>(found);
        if (found) {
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
    const bool should_add = parameter.p_blGrundprofil && !imported;
    PLOM_LOG(LogLevel::kDebug) << "#### should_add:" << static_cast<int>(should_add);

    m_cme_model->SetBasicProfile(CreateAndAddDefaultProfileFromParameters(parameter, should_add));
    m_cme_model->GetNextChargingTimers()->SetNextChargingTimer(FindNextChargingTimer());
    // Before the change callback exists. A stored model holds the user's
    // changes; only a seeded one is as the factory left it.
    m_cme_model->GetResetToFactoryData()->SetResetToFactoryData(imported ? ResetToFactoryData::notOrigin
                                                                         : ResetToFactoryData::origin);
    m_reset_origin = !imported;
    m_dates_as_stored = imported;
    m_imported = imported;
    m_cme_model->SetGenericChangeCallback(
        [this](model::ObserverCallback, const std::string& id) { OnModelChanged(id); });
    RouteActiveChargingProfile();
    RouteNextChargingTimer();

    if (const std::shared_ptr<ChargingProfileElement> active = ActiveProfile()) {
        m_active_profile_copy = std::make_unique<ChargingProfileElement>(*active);
    }

    m_setting_observer = m_cme_model->GetSettings()->RegisterObserver([this](const std::string&) {
        PLOM_LOG(LogLevel::kDebug) << "Settings";
        OnProfileChanged();
    });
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
    if (m_environment == nullptr) {
        return false;
    }
    const auto [text, exported] = m_cme_model->ExportResources();
    m_save_failed_in_storage = false;
    if (!exported) {
        return false;
    }
    const bool stored = m_environment->GetPersistencyManager().SaveChargingManagementExtended(text, true);
    if (stored) {
        PLOM_LOG(LogLevel::kDebug) << "SaveChargingManagementExtended";
        m_changed_since_save = false;
    }
    m_save_failed_in_storage = !stored;
    return stored;
}

bool LTPV::ChangedSinceSave() const {
    return m_changed_since_save && !SavedLater();
}

bool LTPV::SavedLater() const {
    return m_save_failed_in_storage && m_environment->GetPersistencyManager().ChargingManagementExtendedStored();
}

std::size_t LTPV::ProfileCount() const {
    std::size_t count = 0;
    m_cme_model->EachElement<ChargingProfileElement>([&count](const ChargingProfileElement&) { ++count; });
    return count;
}

void LTPV::OnModelChanged(const std::string& id) {
    m_changed_since_save = true;
    m_save_failed_in_storage = false;  // what it was given is no longer the model
    const std::shared_ptr<ResetToFactoryDataElement> reset = m_cme_model->GetResetToFactoryData();
    if (id != reset->GetID() && reset->GetResetToFactoryData() == ResetToFactoryData::origin) {
        reset->SetResetToFactoryData(ResetToFactoryData::notOrigin);
    }
}

std::optional<std::string> LTPV::BreachOfParameterSet() const {
    return m_cme_model->BreachOfParameterSet();
}

void LTPV::OnResetToFactoryDataChanged() {
    const std::shared_ptr<ResetToFactoryDataElement> reset = m_cme_model->GetResetToFactoryData();
    const bool was_origin = std::exchange(m_reset_origin, reset->GetResetToFactoryData() == ResetToFactoryData::origin);
    // Posts the rebuild, which destroys this object later, on the queue.
    if (m_environment == nullptr || !m_reset_origin || m_environment->ResetChargingManagementExtended()) {
        return;
    }
    // Refused, the stored model staying: so does the element, and the write
    // that asked for the reset is answered as failed.
    m_cme_model->NoteResetRefused();
    if (!was_origin) {
        reset->SetResetToFactoryData(ResetToFactoryData::notOrigin);
    }
}

std::shared_ptr<ChargingProfileElement> LTPV::CreateAndAddDefaultProfileFromParameters(const Parameter& parameter,
                                                                                       bool add) {
    auto profile = std::make_shared<ChargingProfileElement>("");
    profile->SetGpsRadius(parameter.p_u16GpsRadius);
    profile->SetProfileType(DefaultProfileType(parameter));
    profile->SetIsProfileToBeActivated(parameter.p_blProfileToBeActivated);
    profile->SetIsSmartChargingUsed(parameter.p_blSmartChargingUsed);
    profile->SetMaxChargeCurrent(static_cast<SwitchValue>(parameter.p_u8MaxChargeCurrent));
    profile->SetAutounlockAc(static_cast<SwitchValue>(parameter.p_u8AutounlockAc));
    profile->SetAutounlockDc(static_cast<SwitchValue>(parameter.p_u8AutounlockDc));
    SetControlValues(profile->GetTargetSocElement().get(), parameter.p_u8TargetSocCurrentValue,
                     parameter.p_u8TargetSocMinValue, parameter.p_u8TargetSocMaxValue,
                     parameter.p_u8TargetSocResolution);
    SetControlValues(profile->GetMinSocElement().get(), parameter.p_u8MinSocCurrentValue, parameter.p_u8MinSocMinValue,
                     parameter.p_u8MinSocMaxValue, parameter.p_u8MinSocResolution);

    for (unsigned number = 1; number <= parameter.p_u8NumberOfTimers; ++number) {
        std::shared_ptr<ChargingTimerElement> timer;
        if (number == 2) {
            timer = CreateAndAddDefaultTimerFromParameters(
                parameter.p_blTimer2Activated, parameter.p_u8Timer2DepartureHour, parameter.p_u8Timer2DepartureMinute,
                parameter.p_blTimer2Cyclic, parameter.p_u8Timer2Weekdays, parameter.p_blTimer2ClimatingOption,
                parameter.p_blTimer2ChargingOption, add);
        } else if (number == 3) {
            timer = CreateAndAddDefaultTimerFromParameters(
                parameter.p_blTimer3Activated, parameter.p_u8Timer3DepartureHour, parameter.p_u8Timer3DepartureMinute,
                parameter.p_blTimer3Cyclic, parameter.p_u8Timer3Weekdays, parameter.p_blTimer3ClimatingOption,
                parameter.p_blTimer3ChargingOption, add);
        } else {  // the first, and every one after the third
            timer = CreateAndAddDefaultTimerFromParameters(
                parameter.p_blTimer1Activated, parameter.p_u8Timer1DepartureHour, parameter.p_u8Timer1DepartureMinute,
                parameter.p_blTimer1Cyclic, parameter.p_u8Timer1Weekdays, parameter.p_blTimer1ClimatingOption,
                parameter.p_blTimer1ChargingOption, add);
        }
        if (add) {
            profile->AddChargingTimer(timer->GetID());
        } else {
            profile->AddChargingTimer(timer);
        }
    }

    if (parameter.p_u8NumberOfPreferredChargingTimes != 0 && parameter.p_u8MaxPreferredChargingTimes != 0) {
        for (unsigned number = 0; number < parameter.p_u8NumberOfPreferredChargingTimes; ++number) {
            auto time = std::make_shared<PreferredChargingTimeElement>("");
            time->SetIsActivated(parameter.p_blPreferredChargingTimeActivated);
            time->SetStartTime(time_model::GetTimeString(parameter.p_u8PreferredChargingTimeStartHour,
                                                         parameter.p_u8PreferredChargingTimeStartMinute));
            time->SetEndTime(time_model::GetTimeString(parameter.p_u8PreferredChargingTimeEndHour,
                                                       parameter.p_u8PreferredChargingTimeEndMinute));
            if (add) {
                m_cme_model->Add(*time);
                profile->AddPreferredChargingTime(time->GetID());
            } else {
                profile->AddPreferredChargingTime(time);
            }
        }
    }

    if (add) {
        m_cme_model->Add(*profile);
    }
    return profile;
}

std::shared_ptr<ChargingTimerElement> LTPV::CreateAndAddDefaultTimerFromParameters(bool activated, std::uint8_t hour,
                                                                                   std::uint8_t minute, bool cyclic,
                                                                                   std::uint8_t weekdays,
                                                                                   bool climating, bool charging,
                                                                                   bool add) {
    auto timer = std::make_shared<ChargingTimerElement>("");
    timer->SetIsTimerActivated(activated);
    timer->SetDepartureTime(time_model::GetTimeString(hour, minute));
    timer->SetIsCyclic(cyclic);
    timer->SetCyclicWeekdays(WeekdaysOf(weekdays));
    timer->SetIsClimatingOptionActivated(climating);
    timer->SetIsChargingOptionActivated(charging);
    if (add) {
        m_cme_model->Add(*timer);
    }
    return timer;
}

std::shared_ptr<ChargingProfileElement> LTPV::ActiveProfile() const {
    return m_cme_model->GetSettings()->GetActiveProfile();
}

std::shared_ptr<ChargingTimerElement> LTPV::NextTimer() const {
    return m_cme_model->GetNextChargingTimers()->GetNextChargingTimer();
}

std::int64_t LTPV::Now() const {
    return m_time_element->GetStatus() == time_model::TimeElement::kStatusValid ? m_time_element->GetUnix() : 0;
}

// ---- Next charging timer ----

std::shared_ptr<ChargingTimerElement> LTPV::FindNextChargingTimer() const {
    PLOM_LOG(LogLevel::kDebug) << "#### START";
    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    if (!active) {
        return nullptr;
    }
    const std::int64_t now = Now();
    std::shared_ptr<ChargingTimerElement> taken;
    std::int64_t taken_departure = 0;
    for (const std::shared_ptr<ChargingTimerElement>& timer : active->GetChargingTimers()) {
        if (!timer || !timer->IsTimerActivated()) {
            continue;
        }
        const std::optional<std::int64_t> departure = DepartureTimestampOf(*timer);
        if (!departure || *departure < now) {
            continue;
        }
        if (!taken || *departure < taken_departure) {
            taken = timer;
            taken_departure = *departure;
        }
    }
    return taken;
}

void LTPV::MaintainChargingTimers() {
    // Without the vehicle's time there is no now to move dates by; the
    // registrations still follow the active profile's timers, or a timer it
    // was just given would never be chosen on a write.
    if (m_time_element->GetStatus() != time_model::TimeElement::kStatusValid) {
        RegisterTimerCallbacks();
        return;
    }
    const std::int64_t now_seconds = Now();
    // A time the calendar cannot hold leaves every date as it is.
    const auto [now, now_read] = time_model::GetLocalTime(now_seconds);
    // The skips of the run that stored the dates are gone with it: a stored
    // date that is a later occurrence of its timer was skipped to.
    const bool as_stored = std::exchange(m_dates_as_stored, false);
    UnregisterTimerCallbacks();
    for (const std::shared_ptr<ChargingTimerElement>& timer :
         m_cme_model->GetResource<ChargingTimerElement>().GetAll()) {
        PLOM_LOG(LogLevel::kDebug) << "#### FOR EACH ChargingTimerElement";
        if (!now_read || !timer->IsCyclic()) {
            continue;
        }
        const auto [next, found] =
            time_model::GetDepartureDateTime(now, timer->GetDepartureTime(), timer->GetCyclicWeekdays());
        if (!found) {
            continue;
        }
        // An empty or past date moves to the next occurrence, and so does a
        // later one that no skip gave (a clock that was ahead and came back
        // left it there). A skipped date stays, as does one that does not read.
        const std::int64_t next_departure = time_model::GetUTCTimestamp(next);
        const std::optional<std::int64_t> departure = DepartureTimestampOf(*timer);
        if (as_stored && departure && *departure > next_departure && IsOccurrence(*timer)) {
            m_skips[timer->GetID()] = Skip{timer->GetDepartureDate(), next_departure};
        }
        const bool past = departure && *departure < now_seconds;
        const bool ahead = departure && *departure > next_departure && !IsSkipped(*timer, next_departure);
        if (past || ahead || timer->GetDepartureDate().empty()) {
            timer->SetDepartureDate(time_model::GetDateString(next));
            m_skips.erase(timer->GetID());
        }
    }
    RegisterTimerCallbacks();
}

bool LTPV::EvaluateTimerIsActive() const {
    const std::shared_ptr<ChargingTimerElement> next = NextTimer();
    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    if (!next || !active || !HoldsTimer(*active, next)) {
        return false;
    }
    const std::optional<std::int64_t> departure = DepartureTimestampOf(*next);
    return departure && Now() < *departure;
}

bool LTPV::EvaluateNextChargingTimerAndRoute(bool skip_maintenance) {
    const std::shared_ptr<ChargingTimerElement> current = NextTimer();
    if (!skip_maintenance) {
        MaintainChargingTimers();
    }
    const std::shared_ptr<ChargingTimerElement> candidate = FindNextChargingTimer();
    if (candidate == current) {
        return false;
    }
    UnregisterTimerCallbacks();
    // A one-off timer that has passed, or has left the active profile, is
    // switched off when the next timer moves on.
    if (current && !current->IsCyclic() && !EvaluateTimerIsActive()) {
        current->SetIsTimerActivated(false);
    }
    m_cme_model->GetNextChargingTimers()->SetNextChargingTimer(candidate);
    RegisterTimerCallbacks();
    RouteNextChargingTimer();
    return true;
}

void LTPV::OnTimerChanged(const std::string& id) {
    if (EvaluateNextChargingTimerAndRoute(false)) {
        return;
    }
    const std::shared_ptr<ChargingTimerElement> next = NextTimer();
    if (next && next->GetID() == id) {
        RouteNextChargingTimer();
    }
}

void LTPV::OnNextChargingTimerUpdate() {
    if (EvaluateSkippedTimerState()) {
        EvaluateNextChargingTimerAndRoute(true);
    }
}

bool LTPV::EvaluateSkippedTimerState() {
    const std::shared_ptr<cme::NextChargingTimerElement> element = m_cme_model->GetNextChargingTimers();
    if (element->GetSkipTimerState() != SwitchValue::timerSkipped) {
        return false;
    }
    element->SetSkipTimerState(SwitchValue::timerActive);
    const std::shared_ptr<ChargingTimerElement> next = element->GetNextChargingTimer();
    if (!next) {
        return false;
    }
    UnregisterTimerCallbacks();
    if (next->IsCyclic()) {
        // The skipped occurrence is the one at the timer's date; the next one
        // is at least a second later.
        if (const std::optional<std::tm> departure = DepartureOf(*next)) {
            const auto [following, found] = time_model::GetDepartureDateTime(
                time_model::AddSeconds(*departure, 1), next->GetDepartureTime(), next->GetCyclicWeekdays());
            if (found) {
                RememberSkip(*next, time_model::GetUTCTimestamp(*departure), time_model::GetDateString(following));
                next->SetDepartureDate(time_model::GetDateString(following));
                element->SetNextChargingTimer(nullptr);
            }
        }
    } else {
        next->SetIsTimerActivated(false);
    }
    RegisterTimerCallbacks();
    return true;
}

void LTPV::RememberSkip(const ChargingTimerElement& timer, std::int64_t skipped, const std::string& date) {
    // Skips of timers that left the model, or whose date changed since, are over.
    for (auto it = m_skips.begin(); it != m_skips.end();) {
        const std::shared_ptr<ChargingTimerElement> skipped_timer = m_cme_model->Get<ChargingTimerElement>(it->first);
        if (!skipped_timer || skipped_timer->GetDepartureDate() != it->second.date) {
            it = m_skips.erase(it);
        } else {
            ++it;
        }
    }
    // A skip of a date that skips gave goes on from their first occurrence.
    const auto earlier = m_skips.find(timer.GetID());
    const std::int64_t first_skipped = earlier != m_skips.end() ? earlier->second.first_skipped : skipped;
    m_skips[timer.GetID()] = Skip{date, first_skipped};
}

bool LTPV::IsSkipped(const ChargingTimerElement& timer, std::int64_t next) const {
    const auto skip = m_skips.find(timer.GetID());
    return skip != m_skips.end() && skip->second.date == timer.GetDepartureDate() && skip->second.first_skipped <= next;
}

void LTPV::OnTimeChanged() {
    UnregisterTimerCallbacks();
    UnregisterPreferredChargingTimesCallbacks();
    // The setters renew the zone suffix with the vehicle's current offset.
    for (const std::shared_ptr<ChargingTimerElement>& timer :
         m_cme_model->GetResource<ChargingTimerElement>().GetAll()) {
        const std::string departure_time = timer->GetDepartureTime();
        timer->SetDepartureTime(departure_time);
    }
    for (const std::shared_ptr<PreferredChargingTimeElement>& time :
         m_cme_model->GetResource<PreferredChargingTimeElement>().GetAll()) {
        const std::string start_time = time->GetStartTime();
        const std::string end_time = time->GetEndTime();
        time->SetStartTime(start_time);
        time->SetEndTime(end_time);
    }
    RegisterTimerCallbacks();
    RegisterPreferredChargingTimesCallbacks();

    std::shared_ptr<ChargingTimerElement> previous;
    if (const std::shared_ptr<ChargingTimerElement> next = NextTimer()) {
        previous = std::make_shared<ChargingTimerElement>(*next);
    }
    MaintainChargingTimers();
    if (m_time_element->GetStatus() != time_model::TimeElement::kStatusValid || !IsNextTimerChangePossible()) {
        return;
    }
    if (EvaluateNextChargingTimerAndRoute(false)) {
        return;
    }
    if (IsTimerChangeRelevantForTimerRouting(NextTimer(), previous)) {
        RouteNextChargingTimer();
    }
}

bool LTPV::IsNextTimerChangePossible() const {
    const sync::EstimatedTimesAndInfosElement& estimates = *m_cme_sync_model->GetEstimatedTimesAndInfos();
    if (!estimates.IsEstimatedFinishTimeRelevant()) {
        return true;
    }
    const std::tm finish =
        time_model::GetDateTime(estimates.GetEstimatedFinishTimeYear(), estimates.GetEstimatedFinishTimeMonth(),
                                estimates.GetEstimatedFinishTimeDay(), estimates.GetEstimatedFinishTimeHour(),
                                estimates.GetEstimatedFinishTimeMinute());
    return time_model::GetUTCTimestamp(finish) < m_time_element->GetUnix();
}

bool LTPV::IsTimerChangeRelevantForTimerRouting(const ChargingTimerElement& a, const ChargingTimerElement& b) const {
    return a.IsChargingOptionActivated() != b.IsChargingOptionActivated() ||
           a.IsClimatingOptionActivated() != b.IsClimatingOptionActivated() ||
           a.IsTimerActivated() != b.IsTimerActivated() || a.GetDepartureDate() != b.GetDepartureDate() ||
           a.GetDepartureTime() != b.GetDepartureTime();
}

bool LTPV::IsTimerChangeRelevantForTimerRouting(const std::shared_ptr<ChargingTimerElement>& a,
                                                const std::shared_ptr<ChargingTimerElement>& b) const {
    if (!a || !b) {
        return static_cast<bool>(a) != static_cast<bool>(b);
    }
    return IsTimerChangeRelevantForTimerRouting(*a, *b);
}

void LTPV::RouteNextChargingTimer() {
    const std::shared_ptr<ChargingTimerElement> next = NextTimer();
    if (!next) {
        ResetNextChargingTimer();
        return;
    }
    sync::NextChargingTimerElement& routed = *m_cme_sync_model->GetNextChargingTimer();
    routed.BeginUpdate();
    routed.SetIsAvailable(true);
    routed.SetIsActivated(next->IsTimerActivated());
    routed.SetIsClimatingNeeded(next->IsClimatingOptionActivated());
    routed.SetIsChargingNeeded(next->IsChargingOptionActivated());
    // A date that no longer reads is routed as 0.
    const std::optional<std::tm> departure = DepartureOf(*next);
    const std::tm fields = departure.value_or(std::tm{});
    routed.SetNextChargingTimerYear(departure ? static_cast<std::uint32_t>(fields.tm_year + 1900) : 0u);
    routed.SetNextChargingTimerMonth(departure ? static_cast<std::uint32_t>(fields.tm_mon + 1) : 0u);
    routed.SetNextChargingTimerDay(static_cast<std::uint32_t>(fields.tm_mday));
    routed.SetNextChargingTimerHour(static_cast<std::uint32_t>(fields.tm_hour));
    routed.SetNextChargingTimerMinute(static_cast<std::uint32_t>(fields.tm_min));
    routed.FinishUpdate();
}

void LTPV::ResetNextChargingTimer() {
    sync::NextChargingTimerElement& routed = *m_cme_sync_model->GetNextChargingTimer();
    routed.BeginUpdate();
    routed.SetIsActivated(false);
    routed.SetIsClimatingNeeded(false);
    routed.SetIsChargingNeeded(false);
    routed.SetNextChargingTimerYear(0);
    routed.SetNextChargingTimerMonth(0);
    routed.SetNextChargingTimerDay(0);
    routed.SetNextChargingTimerHour(0);
    routed.SetNextChargingTimerMinute(0);
    routed.SetIsAvailable(false);
    routed.FinishUpdate();
}

// ---- Active profile ----

void LTPV::OnProfileChanged() {
    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    m_active_profile_copy = active ? std::make_unique<ChargingProfileElement>(*active) : nullptr;
    EvaluateNextChargingTimerAndRoute(false);
    RouteActiveChargingProfile();
    RegisterProfileCallback();
    RegisterPreferredChargingTimesCallbacks();
}

void LTPV::OnProfileUpdated() {
    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    if (!m_active_profile_copy || !active) {
        return;
    }
    const bool routing = IsProfileChangeRelevantForProfileRouting(*m_active_profile_copy, *active);
    const bool timer = IsProfileChangeRelevantForNextTimer(*m_active_profile_copy, *active);
    const bool preferred_times_changed =
        !model::DoEqualCompare(*m_active_profile_copy, *active, &ChargingProfileElement::GetPreferredChargingTimes);
    if (routing && timer) {
        OnProfileChanged();
    } else if (routing) {
        RouteActiveChargingProfile();
        if (preferred_times_changed) {
            // Later changes of a preferred time that joined the profile reach
            // the vehicle only through a registration of its own.
            RegisterPreferredChargingTimesCallbacks();
        }
    } else if (timer) {
        EvaluateNextChargingTimerAndRoute(false);
    }
    // Taken afresh: the steps above may have changed the profile.
    const std::shared_ptr<ChargingProfileElement> now_active = ActiveProfile();
    m_active_profile_copy = now_active ? std::make_unique<ChargingProfileElement>(*now_active) : nullptr;
}

bool LTPV::IsProfileChangeRelevantForProfileRouting(const ChargingProfileElement& old_profile,
                                                    const ChargingProfileElement& now_profile) const {
    return old_profile.IsOwnCurrentUsed() != now_profile.IsOwnCurrentUsed() ||
           old_profile.IsSmartChargingUsed() != now_profile.IsSmartChargingUsed() ||
           CurrentValueOf(old_profile.GetTargetSocElement()) != CurrentValueOf(now_profile.GetTargetSocElement()) ||
           CurrentValueOf(old_profile.GetTargetRangeElement()) != CurrentValueOf(now_profile.GetTargetRangeElement()) ||
           CurrentValueOf(old_profile.GetMinSocElement()) != CurrentValueOf(now_profile.GetMinSocElement()) ||
           SwitchValueOf(old_profile.GetMaxChargeCurrentElement()) !=
               SwitchValueOf(now_profile.GetMaxChargeCurrentElement()) ||
           SwitchValueOf(old_profile.GetAutounlockAcElement()) != SwitchValueOf(now_profile.GetAutounlockAcElement()) ||
           SwitchValueOf(old_profile.GetAutounlockDcElement()) != SwitchValueOf(now_profile.GetAutounlockDcElement()) ||
           !model::DoEqualCompare(old_profile, now_profile, &ChargingProfileElement::GetPreferredChargingTimes);
}

bool LTPV::IsProfileChangeRelevantForNextTimer(const ChargingProfileElement& old_profile,
                                               const ChargingProfileElement& now_profile) const {
    const std::shared_ptr<ChargingTimerElement> next = NextTimer();
    if (!next) {
        return true;
    }
    if (IsNextTimerChangePossible()) {
        return !model::DoEqualCompare(old_profile, now_profile, &ChargingProfileElement::GetChargingTimers);
    }
    // A planned charge is still to finish: only losing its timer matters.
    return !HoldsTimer(now_profile, next);
}

void LTPV::RouteActiveChargingProfile() {
    RouteActiveChargingProfile(false);
}

void LTPV::RoutePreferredChargingTimes() {
    RouteActiveChargingProfile(true);
}

void LTPV::OnPreferredChargingTimesChanges(const std::string&) {
    RoutePreferredChargingTimes();
}

void LTPV::RouteActiveChargingProfile(bool preferred_times_only) {
    sync::ActiveChargingProfileElement& routed = *m_cme_sync_model->GetActiveChargingProfile();
    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    if (!active) {
        routed.SetIsAvailable(false);
        return;
    }
    routed.BeginUpdate();
    routed.SetIsAvailable(true);
    std::vector<sync::PreferredChargingTimeElement> preferred_times = SyncPreferredTimesOf(*active);
    if (!preferred_times_only) {
        routed.SetIsOwnCurrentUsed(active->IsOwnCurrentUsed());
        routed.SetIsSmartChargingUsed(active->IsSmartChargingUsed());
        routed.SetTargetSoc(CurrentValueOf(active->GetTargetSocElement()));
        routed.SetTargetRange(CurrentValueOf(active->GetTargetRangeElement()));
        routed.SetMinSoc(CurrentValueOf(active->GetMinSocElement()));
        routed.SetMaxChargeCurrent(SwitchValueOf(active->GetMaxChargeCurrentElement()));
        routed.SetAutounlockAc(SwitchValueOf(active->GetAutounlockAcElement()));
        routed.SetAutounlockDc(SwitchValueOf(active->GetAutounlockDcElement()));
    }
    routed.SetPreferredChargingTimes(preferred_times);
    routed.FinishUpdate();
}

void LTPV::OnEstimatedTimesAndInfosChanged() {
    const sync::EstimatedTimesAndInfosElement& estimates = *m_cme_sync_model->GetEstimatedTimesAndInfos();
    const std::shared_ptr<cme::NextChargingTimerElement> next = m_cme_model->GetNextChargingTimers();
    next->BeginUpdate();
    if (estimates.IsEstimatedStartTimeRelevant()) {
        next->SetEstimatedStartTimeDate(
            time_model::GetDateTimeString(estimates.GetEstimatedStartTimeYear(), estimates.GetEstimatedStartTimeMonth(),
                                          estimates.GetEstimatedStartTimeDay(), estimates.GetEstimatedStartTimeHour(),
                                          estimates.GetEstimatedStartTimeMinute()));
    } else {
        next->ClearProperty(cme::NextChargingTimerElement::Property::estimatedStartTimeDate);
    }
    if (estimates.IsEstimatedFinishTimeRelevant()) {
        next->SetEstimatedFinishTimeDate(time_model::GetDateTimeString(
            estimates.GetEstimatedFinishTimeYear(), estimates.GetEstimatedFinishTimeMonth(),
            estimates.GetEstimatedFinishTimeDay(), estimates.GetEstimatedFinishTimeHour(),
            estimates.GetEstimatedFinishTimeMinute()));
    } else {
        next->ClearProperty(cme::NextChargingTimerElement::Property::estimatedFinishTimeDate);
    }
    // A value that no table names is not taken over.
    if (IsKnownTargetReachable(estimates.GetTargetReachable())) {
        next->SetTargetReachable(estimates.GetTargetReachable());
    }
    next->FinishUpdate();

    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    if (active && active->IsExternalServiceUsed() != estimates.IsExternalServiceAvailable()) {
        active->SetIsExternalServiceUsed(estimates.IsExternalServiceAvailable());
    }
}

// ---- Registrations ----

void LTPV::RegisterProfileCallback() {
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
