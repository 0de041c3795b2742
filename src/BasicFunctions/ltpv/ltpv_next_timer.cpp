#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/ltpv/ltpv.h"
#include "BasicFunctions/ltpv/ltpv_private.h"
#include "BasicFunctions/time_model/time_element.h"

#include <utility>

// The next charging timer: found among the active profile's timers, dates
// kept up with the vehicle's time, a skip taken.

namespace basic_functions {
namespace ltpv {

namespace {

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

}  // namespace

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

}  // namespace ltpv
}  // namespace basic_functions
