#include "BasicFunctions/ecs/ecs.h"

#include "Adapter/environment.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "BasicFunctions/time_model/date_time.h"
#include "BasicFunctions/time_model/time_model.h"
#include "logger.h"

#include <algorithm>
#include <string>
#include <utility>

namespace basic_functions {
namespace ecs {

namespace {

using smart_charging_statistic_model::ChargingHistorieElement;
using smart_charging_statistic_model::SmartChargingStatisticModel;

time_model::TimeElement& Clock() {
    return *time_model::TimeModel::Instance().GetTime();
}

bool HasTime() {
    return Clock().GetStatus() == time_model::TimeElement::kStatusValid;
}

model::Resource<ChargingHistorieElement>& Histories() {
    return SmartChargingStatisticModel::Instance()->GetResource<ChargingHistorieElement>();
}

void NotifyHistory(model::ObserverCallback kind, const std::string& id) {
    SmartChargingStatisticModel::Instance()->NotifyObservers<ChargingHistorieElement>(kind, id);
}

// The vehicle's time now minus start; nothing while there is no time.
void SetDurationSince(ChargingHistorieElement& entry, std::int64_t start) {
    std::int64_t duration = 0;
    // The vehicle's time may be any 64-bit value.
    if (HasTime() && !__builtin_sub_overflow(Clock().GetUnix(), start, &duration)) {
        entry.SetChargingSessionDuration(duration);
    }
}

}  // namespace

std::pair<std::tm, bool> CurrentTime() {
    if (!HasTime()) {
        return {std::tm{}, false};
    }
    const auto now = time_model::GetLocalTime(Clock().GetUnix());
    return now.second ? now : std::pair<std::tm, bool>{std::tm{}, false};
}

void UpdateDuration(ChargingHistorieElement& entry) {
    if (!HasTime()) {
        return;
    }
    const auto begin = time_model::GetDateTime(entry.GetBeginnChargingSession());
    if (!begin.second) {
        return;
    }
    const auto start = time_model::GetLocalTimestamp(begin.first);
    if (start.second) {
        SetDurationSince(entry, start.first);
    }
}

ECS::ECS(plom::Environment* environment)
    : m_environment(environment),
      m_is_plug_connected(false),
      m_last_reported_soc(kNothingPublished),
      m_current_history_entry(),
      m_charging_history_id(0) {
    Init();
    // The vehicle often reports the plug before the time at start-up.
    m_time_observer = Clock().RegisterObserver([this](const std::string&) { OnTimeChanged(); });
}

ECS::~ECS() {
    if (m_environment != nullptr && !SaveModelData()) {
        PLOM_LOG(plom::log::LogLevel::kError)
            << "Saving the charging statistic failed; the sessions of this run are lost.";
    }
    SmartChargingStatisticModel::Reset();
    m_current_history_entry.reset();
}

void ECS::Init() {
    if (m_environment != nullptr) {
        auto& persistency = m_environment->GetPersistencyManager();
        const auto stored = persistency.GetSmartChargingStatistic();
        // A damaged text leaves the model empty, and is kept out of the way of
        // the next save, which would be its end.
        if (stored.second && !SmartChargingStatisticModel::Instance()->ImportResources(stored.first)) {
            persistency.KeepAsideSmartChargingStatistic(
                "no readable charging statistic: damaged, cut short or of an unknown version");
        }
    }
    const model::Resource<ChargingHistorieElement>& histories = Histories();
    if (histories.GetOrder().empty()) {
        return;
    }
    const std::shared_ptr<ChargingHistorieElement> newest = histories.Get(histories.GetOrder().back());
    m_charging_history_id = newest->GetChargingHistoryId();
    if (newest->IsPropertySet(ChargingHistorieElement::Property::endChargingSession)) {
        return;
    }
    m_current_history_entry = newest->DeepCopy(newest->GetID());
    m_is_plug_connected = true;
    m_resumed = true;
}

void ECS::SetIsPlugConnected(bool connected) {
    if (std::exchange(m_first_plug_state_pending, false)) {
        // Before the first plug state only a resumed session can be open.
        m_first_plug_state_unplugged = m_current_history_entry && m_is_plug_connected && !connected;
    } else if (connected) {
        // The first exchange ends: readings go to the session this opens.
        m_first_plug_state_unplugged = false;
    }
    if (connected == m_is_plug_connected) {
        return;
    }
    m_is_plug_connected = connected;
    const auto now = CurrentTime();
    if (!now.second) {
        return;
    }
    if (connected) {
        PlugIn(now.first);
    } else {
        Unplug(now.first);
    }
}

void ECS::OnTimeChanged() {
    // A plug-in without a session, or a resumed session unplugged, waits for the time.
    if (m_is_plug_connected == static_cast<bool>(m_current_history_entry)) {
        return;
    }
    const auto now = CurrentTime();
    if (!now.second) {
        return;
    }
    if (m_is_plug_connected) {
        PlugIn(now.first);
    } else {
        Unplug(now.first);
    }
}

void ECS::PlugIn(const std::tm& now) {
    SmartChargingStatisticModel::Instance();
    m_closed_entry.reset();
    m_resumed = false;
    m_current_history_entry = std::make_unique<ChargingHistorieElement>("");
    // The start text is local time without an offset, which reads twice in
    // the hour the clock repeats: the duration counts from this instant.
    m_begin_seconds = Clock().GetUnix();
    ChargingHistorieElement& entry = *m_current_history_entry;
    ++m_charging_history_id;
    entry.SetChargingHistoryId(m_charging_history_id);
    entry.SetBeginnChargingSession(time_model::GetDateTimeString(now));
    const auto profile = charging_management_extended_model::ChargingManagementExtendedModel::Instance()
                             ->GetSettings()
                             ->GetActiveProfile();
    if (profile) {
        entry.SetChargingProfileName(profile->GetCustomName());
    }

    model::Resource<ChargingHistorieElement>& histories = Histories();
    if (!histories.Get(entry.GetID())) {
        histories.Add(std::make_shared<ChargingHistorieElement>(entry));
        NotifyHistory(model::ObserverCallback::Add, entry.GetID());
    }
    // Once per plug-in: more histories than that (imported ones) shrink by one at a time.
    if (histories.GetOrder().size() > kMaxHistories) {
        const std::shared_ptr<ChargingHistorieElement> oldest = histories.Get(histories.GetOrder().front());
        histories.Remove(oldest);
        NotifyHistory(model::ObserverCallback::Remove, oldest->GetID());
    }
}

void ECS::Unplug(const std::tm& now) {
    if (!m_current_history_entry) {
        return;
    }
    m_current_history_entry->SetEndChargingSession(time_model::GetDateTimeString(now));
    UpdateRunningDuration();
    Publish(*m_current_history_entry);
    if (m_first_plug_state_unplugged && !AllFeedsRead()) {
        m_closed_entry = std::move(m_current_history_entry);
    }
    ClearCurrentHistoryEntry();
}

void ECS::Update(Feed feed, const Filler& filler) {
    if (!filler) {
        return;
    }
    const bool first_reading = !std::exchange(m_feed_read[static_cast<std::size_t>(feed)], true);
    const bool of_unplugged_session = first_reading && m_first_plug_state_unplugged;
    // The first exchange tells of now, which may be after the resumed
    // session, when the car was unplugged while the process was down.
    const ChargingHistorieElement* session = m_closed_entry ? m_closed_entry.get() : m_current_history_entry.get();
    const bool taken = !first_reading || !m_resumed || session == nullptr || ContinuesSession(*session, filler);
    const auto fill = [&filler](ChargingHistorieElement& entry) {
        filler(entry);
        // A sum above 200 is refused and the earlier one stays.
        entry.SetChargingEnergySum(entry.GetChargingBatteryEnergy() + entry.GetChargingComfortEnergy());
    };
    if (m_closed_entry) {
        if (of_unplugged_session && taken) {
            fill(*m_closed_entry);
            Publish(*m_closed_entry);
        }
        if (AllFeedsRead()) {
            m_closed_entry.reset();
        }
        return;
    }
    // An unplugged session waiting for the time to close it takes no more
    // than the first exchange's readings.
    if (!taken || !m_current_history_entry || (!m_is_plug_connected && !of_unplugged_session)) {
        return;
    }
    ChargingHistorieElement& entry = *m_current_history_entry;
    fill(entry);
    UpdateRunningDuration();

    const std::int64_t soc = entry.GetEndSoc();
    const bool due = m_last_reported_soc == kNothingPublished
                         ? entry.IsPropertySet(ChargingHistorieElement::Property::endSoc)
                         : m_last_reported_soc + (kSocPublicationStep - 1) < soc;
    if (!due) {
        return;
    }
    m_last_reported_soc = soc;
    Publish(entry);
}

bool ECS::ContinuesSession(const ChargingHistorieElement& entry, const Filler& filler) {
    using Property = ChargingHistorieElement::Property;
    ChargingHistorieElement reading("reading");  // only what the reading carries is set
    filler(reading);
    if (reading.IsPropertySet(Property::chargingType) &&
        reading.GetChargingType() == ChargingHistorieElement::ChargingType::charging_not_active) {
        return false;
    }
    const auto fell = [&entry, &reading](Property property, std::int64_t (ChargingHistorieElement::*get)() const) {
        return reading.IsPropertySet(property) && (reading.*get)() < (entry.*get)();
    };
    return !fell(Property::chargingBatteryEnergy, &ChargingHistorieElement::GetChargingBatteryEnergy) &&
           !fell(Property::chargingComfortEnergy, &ChargingHistorieElement::GetChargingComfortEnergy);
}

void ECS::UpdateRunningDuration() {
    if (!m_current_history_entry) {
        return;
    }
    if (m_begin_seconds) {
        SetDurationSince(*m_current_history_entry, *m_begin_seconds);
    } else {
        UpdateDuration(*m_current_history_entry);
    }
}

bool ECS::AllFeedsRead() const {
    return std::all_of(m_feed_read.begin(), m_feed_read.end(), [](bool read) { return read; });
}

void ECS::Publish(const ChargingHistorieElement& entry) {
    const std::string& id = entry.GetID();
    const std::shared_ptr<ChargingHistorieElement> history = Histories().Get(id);
    if (history) {
        history->Update(entry);
        NotifyHistory(model::ObserverCallback::Update, id);
    }
}

bool ECS::SaveModelData() {
    if (m_environment == nullptr) {
        return false;
    }
    const auto exported = SmartChargingStatisticModel::Instance()->ExportResources();
    if (!exported.second) {
        return false;
    }
    return m_environment->GetPersistencyManager().SaveSmartChargingStatistic(exported.first, false);
}

void ECS::ClearCurrentHistoryEntry() {
    m_current_history_entry.reset();
    m_begin_seconds.reset();
    m_last_reported_soc = kNothingPublished;
}

}  // namespace ecs
}  // namespace basic_functions
