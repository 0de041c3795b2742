/*
 * Bridges the sync model and the sync service skeleton in both directions. Observers on the
 * model's active charging profile and next charging timer turn each change into a Republisher
 * change. The profile publishes at once with every preferred window deactivated and, after
 * kRepublishDelay unless superseded, again with the activated windows marked. The timer publishes
 * from its thread, first deactivated, then activated after the delay. Estimated times the peer
 * writes are echoed back and posted through the SampleHold to the model's worker. Every
 * publication goes through WithSkeleton, so once Stop clears the pointer nothing more reaches the
 * skeleton.
 */
#include "Adapter/someip/usercode/Skeleton/skeleton_adapter.h"

#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "Adapter/someip/usercode/Skeleton/republisher.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "logger.h"
#include "verbatim_texts.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace adapter {
namespace someip {
namespace skeleton_adapter {

namespace {

namespace sync = plom::services::ChargingManagementExtendedSync;
namespace sync_model = basic_functions::charging_management_extended_sync_model;
using SwitchValue = basic_functions::charging_management_extended_model::SwitchControlElement::SwitchValue;
using TargetReachable = basic_functions::charging_management_extended_model::NextChargingTimerElement::TargetReachable;
using plom::log::LogLevel;
using sync::datatypes::DT_activeChargingProfiles_struct;
using sync::datatypes::DT_estimatedTimesAndInfos_struct;
using sync::datatypes::DT_nextChargingTimers_struct;
using sync::datatypes::DT_preferredChargingTimes_struct;
using MaxChargeCurrent = sync::datatypes::DT_ChargingManagementExtendedSync_activeChargingProfiles_maxChargeCurrent;
using AutounlockAc = sync::datatypes::DT_ChargingManagementExtendedSync_activeChargingProfiles_autounlockAc;
using AutounlockDc = sync::datatypes::DT_ChargingManagementExtendedSync_activeChargingProfiles_autounlockDc;

// Guards s_skeleton for every publication: Stop clears it before the skeleton goes.
std::mutex s_skeleton_mutex;
// Set by Init and cleared by Stop; while it is null, publications are skipped, not queued.
sync::ChargingManagementExtendedSyncServiceSkeletonImpl* s_skeleton = nullptr;
// Owned here so the references returned by RegisterObserver outlive Init; a later Init assigns new
// ones over them.
std::unique_ptr<basic_functions::model::ElementObserverReference> s_active_charging_profile_observer;
std::unique_ptr<basic_functions::model::ElementObserverReference> s_next_charging_timer_observer;
// In place of the two file-level mutexes: only the newest change of each
// kind publishes, and its threads can be stopped.
Republisher s_active_charging_profiles_republisher;
// Each republisher numbers its own changes, so a timer change never cuts short a pending profile
// re-publication, nor the other way round.
Republisher s_next_charging_timers_republisher;

// Holds the skeleton lock for the whole of publish, so Stop's clearing of s_skeleton waits for a
// publication under way and none starts after it. It is called inside the Republisher's lock
// (immediate publications and Turn::Publish), so the order is republisher lock, then skeleton
// lock; Stop takes them one after the other, never nested.
template <typename Publish>
void WithSkeleton(const Publish& publish) {
    std::lock_guard<std::mutex> lock(s_skeleton_mutex);
    if (s_skeleton != nullptr) {
        publish(*s_skeleton);
    }
}

// Identity mapping for SetPresent, for control values that go out unchanged.
template <typename T>
T Same(T value) {
    return value;
}

/// Makes member present with the mapped value when there is one.
template <typename Member, typename Value, typename Map>
void SetPresent(eb::com::optional<Member>& member, const std::optional<Value>& value, Map map) {
    // With no value the member is not touched and keeps whatever the entry was built with.
    if (value) {
        member = map(*value);
    }
}

// Every switch value other than reduced and max, including any added later, falls to the default
// code.
MaxChargeCurrent MapMaxChargeCurrent(SwitchValue value) {
    switch (value) {
        case SwitchValue::reduced:
            return MaxChargeCurrent{0};
        case SwitchValue::max:
            return MaxChargeCurrent{1};
        default:
            return MaxChargeCurrent{3};
    }
}

// Templated over the two distinct autounlock types, which share one mapping; anything but the two
// on-states falls to the default code.
template <typename Autounlock>
Autounlock MapAutounlock(SwitchValue value) {
    switch (value) {
        case SwitchValue::onPermanent:
            return Autounlock{1};
        case SwitchValue::onOnce:
            return Autounlock{2};
        default:
            return Autounlock{0};
    }
}

// 1 and 2 map directly; every other number, 0 included, is taken as still calculating.
TargetReachable MapTargetReachable(std::uint32_t value) {
    switch (value) {
        case 1:
            return TargetReachable::reachable;
        case 2:
            return TargetReachable::notReachable;
        default:
            return TargetReachable::calculating;
    }
}

// The delayed half of an active-profile change. After the wait it republishes the same windows,
// with those the model reported activated marked, together with the same profile list. A wait cut
// short by a newer change or Stop returns without publishing. Example: windows 1, 2 and 3 with
// only the second activated give activated_ids {2}; the vehicle first gets all three deactivated
// and, after the delay, window 2 activated.
void RepublishActiveChargingProfiles(const Republisher::Turn& turn, const sync::PreferredChargingTimes& times,
                                     std::chrono::milliseconds delay, const std::vector<std::uint32_t>& activated_ids,
                                     const DT_activeChargingProfiles_struct& /*profile*/,
                                     const sync::ActiveChargingProfiles& profiles) {
    if (!turn.Wait(delay)) {
        return;
    }
    sync::PreferredChargingTimes activated = times;
    for (auto& time : activated) {
        // Ids match by position, since UpdateActiveChargingProfiles numbers the windows from 1 in
        // model order.
        if (std::find(activated_ids.begin(), activated_ids.end(), time.id.value()) != activated_ids.end()) {
            time.isActivated = true;
        }
    }
    sync::ActiveChargingProfiles republished = profiles;
    // Runs only if this change is still the newest and the republisher is not stopped, checked
    // under its lock, so this older thread cannot overwrite a newer immediate publication.
    turn.Publish([&] {
        WithSkeleton([&](sync::ChargingManagementExtendedSyncServiceSkeletonImpl& skeleton) {
            skeleton.update_preferredChargingTimes(activated);
            skeleton.update_activeChargingProfiles(republished);
        });
    });
}

// Takes the timer by value because it changes the flag. It publishes the timer first with
// isActivated cleared. Only when the model had it activated, that first publication went out and
// the wait ran its full length, does it publish again with isActivated set.
void RepublishNextChargingTimers(const Republisher::Turn& turn, DT_nextChargingTimers_struct timer,
                                 std::chrono::milliseconds delay) {
    // Read before the flag is cleared below; UpdateNextChargingTimers always sets it, so the value
    // is present.
    const bool activated = timer.isActivated.value();
    timer.isActivated = false;
    sync::NextChargingTimers timers{timer};
    const auto publish = [&] {
        WithSkeleton([&](sync::ChargingManagementExtendedSyncServiceSkeletonImpl& skeleton) {
            skeleton.update_nextChargingTimers(timers);
        });
    };
    // Order matters: a refused first publication skips the wait, and an inactive timer ends after
    // one publication.
    if (!turn.Publish(publish) || !activated || !turn.Wait(delay)) {
        return;
    }
    timers.front().isActivated = true;
    turn.Publish(publish);
}

// Called for each change the profile element reports. It builds the entry and the window list from
// the element and hands both halves to the republisher, which supersedes any re-publication still
// waiting.
void UpdateActiveChargingProfiles() {
    PLOM_LOG(LogLevel::kDebug) << "### UpdateActiveChargingProfiles();";
    PLOM_LOG(LogLevel::kInfo) << " ... ";
    const auto& element = *sync_model::ChargingManagementExtendedSyncModel::Instance()->GetActiveChargingProfile();
    if (!element.IsAvailable()) {
        // The vehicle holds no preferred window of a profile that is gone,
        // as at a start; a re-publication still pending publishes nothing.
        s_active_charging_profiles_republisher.Change(
            [] {
                // Placeholder values fixed here, not taken from the model. No body is given, so no
                // thread starts, but the change still cuts short any pending re-publication.
                DT_activeChargingProfiles_struct none;
                none.id = 1U;
                none.targetSoc = 1U;
                none.maxChargeCurrent = MaxChargeCurrent{2};
                sync::PreferredChargingTimes no_times;
                sync::ActiveChargingProfiles profiles{none};
                WithSkeleton([&](sync::ChargingManagementExtendedSyncServiceSkeletonImpl& skeleton) {
                    skeleton.update_preferredChargingTimes(no_times);
                    skeleton.update_activeChargingProfiles(profiles);
                });
            },
            nullptr);
        return;
    }
    // Built fresh on each change; fields not set below stay out of the entry.
    DT_activeChargingProfiles_struct profile;
    profile.isOwnCurrentUsed = element.IsOwnCurrentUsed();
    profile.isSmartChargingUsed = element.IsSmartChargingUsed();
    // A control value that the profile does not hold stays out of the entry.
    SetPresent(profile.targetSoc, element.GetTargetSoc(), Same<std::uint32_t>);
    SetPresent(profile.targetRange, element.GetTargetRange(), Same<std::uint32_t>);
    SetPresent(profile.minSoc, element.GetMinSoc(), Same<std::uint32_t>);
    SetPresent(profile.maxChargeCurrent, element.GetMaxChargeCurrent(), MapMaxChargeCurrent);
    SetPresent(profile.autounlockAc, element.GetAutounlockAc(), MapAutounlock<AutounlockAc>);
    SetPresent(profile.autounlockDc, element.GetAutounlockDc(), MapAutounlock<AutounlockDc>);

    sync::PreferredChargingTimes times;
    std::vector<std::uint32_t> activated_ids;
    // Windows are numbered 1, 2, … in the order the element returns them. The same numbers go into
    // activated_ids, so both lists must come from this one pass.
    std::uint32_t number = 0;
    for (const auto& time : element.GetPreferredChargingTimes()) {
        DT_preferredChargingTimes_struct entry;
        entry.id = ++number;
        // Every window goes out deactivated in the immediate publication; only the delayed
        // re-publication sends the activated state.
        entry.isActivated = false;
        entry.startHour = time.GetStartHour();
        entry.startMinute = time.GetStartMinute();
        entry.endHour = time.GetEndHour();
        entry.endMinute = time.GetEndMinute();
        if (time.IsActivated()) {
            activated_ids.push_back(number);
        }
        times.push_back(entry);
    }
    // Both branches publish a single profile entry with id 1.
    profile.id = 1U;
    sync::ActiveChargingProfiles profiles{profile};
    // publish_now captures locals by reference, which holds because Change runs it before
    // returning, under the republisher's lock. The body captures copies, since its thread runs
    // after this function returns.
    s_active_charging_profiles_republisher.Change(
        [&] {
            WithSkeleton([&](sync::ChargingManagementExtendedSyncServiceSkeletonImpl& skeleton) {
                sync::PreferredChargingTimes published = times;
                skeleton.update_preferredChargingTimes(published);
                sync::ActiveChargingProfiles published_profiles = profiles;
                skeleton.update_activeChargingProfiles(published_profiles);
            });
        },
        [times, activated_ids, profile, profiles](const Republisher::Turn& turn) {
            RepublishActiveChargingProfiles(turn, times, kRepublishDelay, activated_ids, profile, profiles);
        });
}

// There is no immediate publication: the republisher thread sends both the deactivated and the
// activated form, so nothing goes out while the republisher is stopped.
void UpdateNextChargingTimers() {
    PLOM_LOG(LogLevel::kDebug) << "### UpdateNextChargingTimers();";
    PLOM_LOG(LogLevel::kInfo) << " --- ";
    const auto& element = *sync_model::ChargingManagementExtendedSyncModel::Instance()->GetNextChargingTimer();
    DT_nextChargingTimers_struct timer;
    timer.id = 1U;
    timer.isActivated = element.IsActivated();
    timer.nextChargingTimerYear = element.GetNextChargingTimerYear();
    timer.nextChargingTimerMonth = element.GetNextChargingTimerMonth();
    timer.nextChargingTimerDay = element.GetNextChargingTimerDay();
    timer.nextChargingTimerHour = element.GetNextChargingTimerHour();
    timer.nextChargingTimerMinute = element.GetNextChargingTimerMinute();
    timer.isClimatingNeeded = element.IsClimatingNeeded();
    timer.isChargingNeeded = element.IsChargingNeeded();
    s_next_charging_timers_republisher.Change(
        nullptr, [timer](const Republisher::Turn& turn) { RepublishNextChargingTimers(turn, timer, kRepublishDelay); });
}

// Runs as a SampleHold job on the queue's worker. The setters run between BeginUpdate and
// FinishUpdate, and each field the peer left absent is skipped, so the element keeps its previous
// value for it.
void UpdateEstimatedTimesAndInfos(const DT_estimatedTimesAndInfos_struct& entry) {
    PLOM_LOG(LogLevel::kDebug) << plom::text::kEstimatedTimesReceived;
    auto& element = *sync_model::ChargingManagementExtendedSyncModel::Instance()->GetEstimatedTimesAndInfos();
    element.BeginUpdate();
    if (entry.isExternalServiceAvailable.has_value()) {
        element.SetIsExternalServiceAvailable(entry.isExternalServiceAvailable.value());
    }
    if (entry.isEstimatedStartTimeRelevant.has_value()) {
        element.SetIsEstimatedStartTimeRelevant(entry.isEstimatedStartTimeRelevant.value());
    }
    if (entry.estimatedStartTimeYear.has_value()) {
        element.SetEstimatedStartTimeYear(entry.estimatedStartTimeYear.value());
    }
    if (entry.estimatedStartTimeMonth.has_value()) {
        element.SetEstimatedStartTimeMonth(entry.estimatedStartTimeMonth.value());
    }
    if (entry.estimatedStartTimeDay.has_value()) {
        element.SetEstimatedStartTimeDay(entry.estimatedStartTimeDay.value());
    }
    if (entry.estimatedStartTimeHour.has_value()) {
        element.SetEstimatedStartTimeHour(entry.estimatedStartTimeHour.value());
    }
    if (entry.estimatedStartTimeMinute.has_value()) {
        element.SetEstimatedStartTimeMinute(entry.estimatedStartTimeMinute.value());
    }
    if (entry.isEstimatedFinishTimeRelevant.has_value()) {
        element.SetIsEstimatedFinishTimeRelevant(entry.isEstimatedFinishTimeRelevant.value());
    }
    if (entry.estimatedFinishTimeYear.has_value()) {
        element.SetEstimatedFinishTimeYear(entry.estimatedFinishTimeYear.value());
    }
    if (entry.estimatedFinishTimeMonth.has_value()) {
        element.SetEstimatedFinishTimeMonth(entry.estimatedFinishTimeMonth.value());
    }
    if (entry.estimatedFinishTimeDay.has_value()) {
        element.SetEstimatedFinishTimeDay(entry.estimatedFinishTimeDay.value());
    }
    if (entry.estimatedFinishTimeHour.has_value()) {
        element.SetEstimatedFinishTimeHour(entry.estimatedFinishTimeHour.value());
    }
    if (entry.estimatedFinishTimeMinute.has_value()) {
        element.SetEstimatedFinishTimeMinute(entry.estimatedFinishTimeMinute.value());
    }
    if (entry.targetReachable.has_value()) {
        // The wire enumeration is turned into its integer value, then mapped by
        // MapTargetReachable.
        element.SetTargetReachable(MapTargetReachable(static_cast<std::uint32_t>(entry.targetReachable.value())));
    }
    element.FinishUpdate();
}

// Called by the skeleton when the peer writes estimated times. An empty write is ignored, and from
// a longer list only the first entry is used. Its id is forced to 1 and the entry is echoed back
// at once. The model update is then posted to the process's SampleHold on the estimated-times
// feed, where a later Whole sample replaces one held during a rebuild.
void OnEstimatedTimesAndInfosSet(const sync::EstimatedTimesAndInfos& value) {
    if (value.empty()) {
        return;
    }
    DT_estimatedTimesAndInfos_struct entry = value.front();
    entry.id = 1U;
    sync::EstimatedTimesAndInfos echo{entry};
    WithSkeleton([&](sync::ChargingManagementExtendedSyncServiceSkeletonImpl& skeleton) {
        skeleton.update_estimatedTimesAndInfos(echo);
    });
    // entry is captured by value, since the job runs later on the queue's worker.
    plom::services::SampleHold::Process().Post(plom::services::SampleHold::Feed::kEstimatedTimes, __FILE__, __LINE__,
                                               [entry] { UpdateEstimatedTimesAndInfos(entry); });
}

}  // namespace

// The pointer is set before the observers register, so the first change they report can publish.
// Restart undoes an earlier Stop; without it, Change would drop every change. A null skeleton
// still registers the observers, but their publications do nothing and no write callback is
// installed.
void Init(sync::ChargingManagementExtendedSyncServiceSkeletonImpl* skeleton) {
    {
        std::lock_guard<std::mutex> lock(s_skeleton_mutex);
        s_skeleton = skeleton;
    }
    s_active_charging_profiles_republisher.Restart();
    s_next_charging_timers_republisher.Restart();
    auto* model = sync_model::ChargingManagementExtendedSyncModel::Instance();
    s_active_charging_profile_observer =
        model->GetActiveChargingProfile()->RegisterObserver([](const std::string&) { UpdateActiveChargingProfiles(); });
    s_next_charging_timer_observer =
        model->GetNextChargingTimer()->RegisterObserver([](const std::string&) { UpdateNextChargingTimers(); });
    if (skeleton != nullptr) {
        skeleton->set_estimatedtimesandinfos_callback(OnEstimatedTimesAndInfosSet);
    }
}

// Clears the pointer first, which waits for a publication under way, then stops both republishers
// and joins their threads. Changes reported after this return early in Change.
void Stop() {
    {
        std::lock_guard<std::mutex> lock(s_skeleton_mutex);
        s_skeleton = nullptr;
    }
    s_active_charging_profiles_republisher.Stop();
    s_next_charging_timers_republisher.Stop();
}

}  // namespace skeleton_adapter
}  // namespace someip
}  // namespace adapter
