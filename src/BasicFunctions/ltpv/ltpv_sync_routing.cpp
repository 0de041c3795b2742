/*
 * Writes the active profile and the next charging timer into the sync model, and takes the
 * vehicle's estimated start and finish times back into the charging model. Writes to a sync
 * element are bracketed by BeginUpdate and FinishUpdate, except where the active profile is
 * missing. OnProfileUpdated compares the active profile with m_active_profile_copy, taken at the
 * last change, and decides whether to reroute the profile, re-evaluate the next timer, or do both;
 * the copy is retaken afterwards. Control values stay optional all the way to the sync model, so
 * an unset control is never routed as 0.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/ltpv/ltpv.h"
#include "BasicFunctions/ltpv/ltpv_private.h"
#include "BasicFunctions/model/do_equal_compare.h"

// The routing to the sync model: the active profile and the next charging
// timer to the vehicle, the vehicle's estimated times back.

namespace basic_functions {
namespace ltpv {

namespace {

/// The current value of a value control in the width the sync model
/// carries; none when the control holds none, which is never read as 0.
std::optional<std::uint32_t> CurrentValueOf(const std::shared_ptr<ValueControlElement>& control) {
    // A missing control and a control whose current value was never set both give none. For
    // example, a profile without a target range element routes SetTargetRange(nullopt).
    if (!control || !control->IsPropertySet(ValueControlElement::Property::currentValue)) {
        return std::nullopt;
    }
    // The control's value is widened to the sync model's 32-bit width.
    return static_cast<std::uint32_t>(control->GetCurrentValue());
}

/// The value of a switch control; none when it holds none.
std::optional<SwitchValue> SwitchValueOf(const std::shared_ptr<SwitchControlElement>& control) {
    // As with value controls, a missing or unset switch is routed as none, not as a default switch
    // value.
    if (!control || !control->IsPropertySet(SwitchControlElement::Property::switchValue)) {
        return std::nullopt;
    }
    return control->GetSwitchValue();
}

/// The preferred times of a profile as the vehicle gets them; a time that
/// does not read leaves its hour and minute at 0.
std::vector<sync::PreferredChargingTimeElement> SyncPreferredTimesOf(const ChargingProfileElement& profile) {
    std::vector<sync::PreferredChargingTimeElement> times;
    // Null entries are skipped; every other time is routed in the profile's order, even when
    // neither of its ends reads.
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

// Only these three values are taken over by OnEstimatedTimesAndInfosChanged; any other value
// leaves the model's previous value in place.
bool IsKnownTargetReachable(TargetReachable value) {
    return value == TargetReachable::calculating || value == TargetReachable::reachable ||
           value == TargetReachable::notReachable;
}

}  // namespace

void LTPV::RouteNextChargingTimer() {
    const std::shared_ptr<ChargingTimerElement> next = NextTimer();
    // Without a next timer, the sync element is marked unavailable and zeroed instead.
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
    // A default tm is all zeros. Year and month need the guard because tm_year counts from 1900
    // and tm_mon from 0, which would otherwise give 1900 and 1 for an unreadable date; day, hour
    // and minute are already 0.
    const std::tm fields = departure.value_or(std::tm{});
    routed.SetNextChargingTimerYear(departure ? static_cast<std::uint32_t>(fields.tm_year + 1900) : 0u);
    routed.SetNextChargingTimerMonth(departure ? static_cast<std::uint32_t>(fields.tm_mon + 1) : 0u);
    routed.SetNextChargingTimerDay(static_cast<std::uint32_t>(fields.tm_mday));
    routed.SetNextChargingTimerHour(static_cast<std::uint32_t>(fields.tm_hour));
    routed.SetNextChargingTimerMinute(static_cast<std::uint32_t>(fields.tm_min));
    routed.FinishUpdate();
}

// Zeroes every field of the routed timer and marks it unavailable in one update;
// RouteNextChargingTimer falls back to this when no next timer exists.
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
    // A copy of the element taken here is the baseline for OnProfileUpdated's comparisons; without
    // an active profile the copy is dropped.
    m_active_profile_copy = active ? std::make_unique<ChargingProfileElement>(*active) : nullptr;
    // The next timer is settled before the profile is routed, and the registrations are renewed
    // last on whatever profile is then active.
    EvaluateNextChargingTimerAndRoute(false);
    RouteActiveChargingProfile();
    RegisterProfileCallback();
    RegisterPreferredChargingTimesCallbacks();
}

void LTPV::OnProfileUpdated() {
    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    // Without a baseline, because OnProfileChanged has not run or no profile is active, there is
    // nothing to compare against.
    if (!m_active_profile_copy || !active) {
        return;
    }
    const bool routing = IsProfileChangeRelevantForProfileRouting(*m_active_profile_copy, *active);
    const bool timer = IsProfileChangeRelevantForNextTimer(*m_active_profile_copy, *active);
    const bool preferred_times_changed =
        !model::DoEqualCompare(*m_active_profile_copy, *active, &ChargingProfileElement::GetPreferredChargingTimes);
    // When both aspects changed, OnProfileChanged does all the work and retakes the copy, which is
    // then taken once more below.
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
        // Only the timers changed, so the profile's routed values stay as they are.
        EvaluateNextChargingTimerAndRoute(false);
    }
    // Taken afresh: the steps above may have changed the profile.
    const std::shared_ptr<ChargingProfileElement> now_active = ActiveProfile();
    m_active_profile_copy = now_active ? std::make_unique<ChargingProfileElement>(*now_active) : nullptr;
}

bool LTPV::IsProfileChangeRelevantForProfileRouting(const ChargingProfileElement& old_profile,
                                                    const ChargingProfileElement& now_profile) const {
    // The fields compared are the ones RouteActiveChargingProfile writes, plus the list of
    // preferred times.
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
    // Without a next timer, any change may make one, so every change counts.
    if (!next) {
        return true;
    }
    // While no charge is planned to finish later, any change to the list of timers counts.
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

// With preferred_times_only, only the preferred times are rewritten, and the other routed values
// keep what an earlier full route wrote.
void LTPV::RouteActiveChargingProfile(bool preferred_times_only) {
    sync::ActiveChargingProfileElement& routed = *m_cme_sync_model->GetActiveChargingProfile();
    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    // Without an active profile, only availability is cleared, outside an update bracket; the
    // other routed fields keep their last values.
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

// Copies the vehicle's estimates into the charging model's next-timer element, and mirrors the
// external service flag into the active profile.
void LTPV::OnEstimatedTimesAndInfosChanged() {
    const sync::EstimatedTimesAndInfosElement& estimates = *m_cme_sync_model->GetEstimatedTimesAndInfos();
    const std::shared_ptr<cme::NextChargingTimerElement> next = m_cme_model->GetNextChargingTimers();
    next->BeginUpdate();
    // An estimate the vehicle marks as not relevant clears the property, so no earlier estimate
    // lingers.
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
        // For example, a vehicle value outside the three known ones leaves the previous
        // target-reachable state in place.
        next->SetTargetReachable(estimates.GetTargetReachable());
    }
    next->FinishUpdate();

    const std::shared_ptr<ChargingProfileElement> active = ActiveProfile();
    // The profile's external service flag follows the vehicle's availability and is written only
    // when the two differ.
    if (active && active->IsExternalServiceUsed() != estimates.IsExternalServiceAvailable()) {
        active->SetIsExternalServiceUsed(estimates.IsExternalServiceAvailable());
    }
}

}  // namespace ltpv
}  // namespace basic_functions
