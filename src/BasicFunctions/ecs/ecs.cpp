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
#include <cstdlib>
#include <string>
#include <utility>

namespace basic_functions {
namespace ecs {

namespace {

using smart_charging_statistic_model::ChargingHistorieElement;
using smart_charging_statistic_model::SmartChargingStatisticModel;
using smart_charging_statistic_model::VehicleReadingElement;

// The ids of the stored readings, by Feed.
constexpr const char* kFeedNames[] = {"chargingCoreInformations", "chargingExtendedInformations"};
// Before a feed's name in the id of a reading stored for the session to open:
// "next.<place>." with its place among them.
constexpr const char kNextPrefix[] = "next.";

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
    SmartChargingStatisticModel::VehicleReadings readings;
    bool readings_in_statistic = false;
    if (m_environment != nullptr) {
        auto& persistency = m_environment->GetPersistencyManager();
        const auto stored = persistency.GetSmartChargingStatistic();
        // A damaged text leaves the model empty, and is kept out of the way of
        // the next save, which would be its end.
        if (stored.second && !SmartChargingStatisticModel::Instance()->ImportResources(stored.first, &readings)) {
            persistency.KeepAsideSmartChargingStatistic(
                "no readable charging statistic: damaged, cut short or of an unknown version");
        } else {
            m_restarted = stored.second;
        }
        // A statistic of version 2, as this build stored it before the
        // readings had a key of their own.
        readings_in_statistic = !readings.empty();
        const auto stored_readings = persistency.GetSmartChargingStatisticReadings();
        const std::string none;
        const std::string& statistic = m_restarted ? stored.first : none;
        // Readings tied to another statistic (one an earlier build wrote over
        // theirs, or a stop between the two writes) tell nothing of this one.
        if (stored_readings.second &&
            SmartChargingStatisticModel::ImportReadings(stored_readings.first, statistic, readings) ==
                SmartChargingStatisticModel::ReadingsRead::kUnreadable) {
            persistency.KeepAsideSmartChargingStatisticReadings(
                "no readable readings of the charging statistic: damaged, cut short or of an unknown version");
        } else if (stored_readings.second) {
            m_stored_readings = stored_readings.first;
        }
    }
    std::vector<std::pair<unsigned long, Reading>> next;
    for (const auto& reading : readings) {
        const std::string& id = reading->GetID();
        for (std::size_t feed = 0; feed < kFeeds; ++feed) {
            if (id == kFeedNames[feed]) {
                m_last_reading[feed] = reading;
            }
            const std::string name = std::string(".") + kFeedNames[feed];
            if (id.rfind(kNextPrefix, 0) == 0 && id.size() > name.size() &&
                id.compare(id.size() - name.size(), name.size(), name) == 0) {
                const auto place = std::strtoul(id.c_str() + sizeof(kNextPrefix) - 1, nullptr, 10);
                next.emplace_back(place, StoredReading(static_cast<Feed>(feed), reading));
            }
        }
    }
    std::stable_sort(next.begin(), next.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& reading : next) {
        KeepForNext(m_stored_next, std::move(reading.second));
    }
    if (readings_in_statistic) {
        // Stored again at once in the form earlier builds read.
        if (!SaveModelData()) {
            PLOM_LOG(plom::log::LogLevel::kError)
                << "Storing the charging statistic of version 2 as version 1 with its readings apart failed; it is "
                   "read as it is until its next save";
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
    m_verdict = Verdict::kPending;
}

void ECS::SetIsPlugConnected(bool connected) {
    const bool first = std::exchange(m_first_plug_state_pending, false);
    if (first) {
        // Before the first plug state only a resumed session can be open.
        m_first_plug_state_unplugged = m_current_history_entry && !m_entry_ended && m_is_plug_connected && !connected;
        if (!connected) {
            DropNext();  // no session follows the one that ended while the process was down
        }
    }
    if (connected != m_is_plug_connected) {
        if (!first && m_verdict == Verdict::kPending) {
            // The first exchange is over without energies: what it held
            // belongs to the session it came in.
            Judge(true);
        }
        m_is_plug_connected = connected;
        if (connected) {
            // Readings go to the session this opens.
            m_first_plug_state_unplugged = false;
            if (first && !m_stored_next.empty() && !m_next) {
                // A plug-in waited for the time when the process stopped: the
                // readings stored for its session go to the session this opens.
                m_next = std::move(m_stored_next);
            } else if (!HasTime() && !m_next) {
                // Its session opens with the vehicle's time; what comes
                // before it is of that session.
                m_next.emplace();
            }
        } else {
            DropNext();
            m_entry_ended = m_current_history_entry != nullptr;
        }
        Settle();
    }
    if (first) {
        m_stored_next.clear();
        // The start's readings that came before its plug state are of the
        // vehicle now: of the session a plug-in opens, else of none.
        for (const Reading& reading : std::exchange(m_unplaced, {})) {
            if (connected) {
                Take(reading, true);
            } else {
                Remember(reading, false);
            }
        }
    }
    Tidy();
    SaveIfDue();
}

void ECS::OnTimeChanged() {
    if (m_verdict == Verdict::kPending && !m_held.empty() && HasTime()) {
        const std::int64_t now = Clock().GetUnix();
        if (!m_held_since) {
            m_held_since = now;  // held before the process knew the time
        } else if (std::max(now, *m_held_since) - std::min(now, *m_held_since) >= kFirstExchangeWait) {
            // The vehicle hands its fields over together: energies this late
            // are none. The state of charge belongs to the session it came in.
            Judge(true);
        }
    }
    Settle();
    Tidy();
    SaveIfDue();
}

void ECS::Settle() {
    const auto now = CurrentTime();
    if (!now.second) {
        return;
    }
    if (m_current_history_entry && m_entry_ended) {
        Close(now.first);
    }
    if (m_is_plug_connected && !m_current_history_entry) {
        PlugIn(now.first);
    }
}

void ECS::PlugIn(const std::tm& now) {
    if (m_verdict == Verdict::kPending) {
        Judge(true);
    }
    SmartChargingStatisticModel::Instance();
    m_closed_entry.reset();
    m_last_taken = {};  // the readings so far are of no session, or of the one before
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
    // Stored at once: a kill keeps the session, and its counter is never given twice.
    m_save_due = true;
    if (m_next) {
        std::vector<Reading> next = std::move(*m_next);
        m_next.reset();
        for (const Reading& reading : next) {
            Take(reading, true);
        }
    }
}

void ECS::Close(const std::tm& now) {
    m_current_history_entry->SetEndChargingSession(time_model::GetDateTimeString(now));
    UpdateRunningDuration();
    Publish(*m_current_history_entry);
    m_save_due = true;
    if (OwesFirstReadings() && !AllFeedsRead()) {
        m_closed_entry = std::move(m_current_history_entry);
    }
    ClearCurrentHistoryEntry();
}

void ECS::Update(Feed feed, const Filler& filler) {
    if (!filler) {
        return;
    }
    const std::size_t index = static_cast<std::size_t>(feed);
    Reading reading{feed, filler, std::make_shared<VehicleReadingElement>(kFeedNames[index])};
    filler(*reading.values);
    const bool first = !std::exchange(m_feed_read[index], true);
    if (!first) {
        // The vehicle's newest: an event, no longer of the start's exchange.
        const auto same = [feed](const Reading& kept) { return kept.feed == feed; };
        m_unplaced.erase(std::remove_if(m_unplaced.begin(), m_unplaced.end(), same), m_unplaced.end());
    }
    if (first && m_last_reading[index] && *m_last_reading[index] == *reading.values) {
        // The vehicle repeats at the start what it sent before the stop,
        // which was handled then: it tells nothing new.
        if (feed == Feed::kCoreInformations && m_verdict == Verdict::kPending) {
            Judge(true);
        }
    } else if (first && m_restarted && m_first_plug_state_pending && !HasTime() && !m_current_history_entry &&
               !m_closed_entry && !m_next) {
        // New since the stop, with neither a session nor a time, and the plug
        // state of the start still to come: a plug-in makes it the reading of
        // the session it opens, as it was of a plug-in that waited for the
        // time before the stop.
        m_unplaced.push_back(std::move(reading));
    } else if (m_verdict == Verdict::kPending && feed == Feed::kExtendedInformations && first) {
        m_held.push_back(std::move(reading));
        m_held_since = HasTime() ? std::optional<std::int64_t>(Clock().GetUnix()) : std::nullopt;
    } else if (m_verdict == Verdict::kPending && feed == Feed::kCoreInformations) {
        const ChargingHistorieElement* const session = ResumedEntry();
        const bool continues = session == nullptr || ContinuesSession(*session, *reading.values);
        m_held.push_back(std::move(reading));
        Judge(continues);
    } else {
        if (m_verdict == Verdict::kPending) {
            Judge(true);  // a second state of charge: the first exchange brought no energies
        }
        Take(reading, first);
    }
    Tidy();
    SaveIfDue();
}

void ECS::Judge(bool continues) {
    std::vector<Reading> readings = std::exchange(m_held, {});
    if (continues) {
        m_verdict = Verdict::kContinues;
        for (const Reading& reading : readings) {
            Take(reading, true);
        }
        return;
    }
    m_verdict = Verdict::kEnded;
    m_closed_entry.reset();
    if (m_current_history_entry && !m_entry_ended) {
        // Plugged in, or its plug state still to come: the session ended
        // while the process was down, and the readings are of the next one,
        // which the first plug state opens when it has not come yet.
        m_entry_ended = true;
        if (m_first_plug_state_pending) {
            m_is_plug_connected = false;
        }
        m_next = std::move(readings);
        Settle();
        return;
    }
    // Unplugged while the process was down: they tell of the time after the
    // session, with nothing plugged in.
    for (const Reading& reading : readings) {
        Remember(reading, false);
    }
}

void ECS::Take(const Reading& reading, bool first) {
    if (m_next) {
        KeepForNext(*m_next, reading);
        return;
    }
    Remember(reading, false);
    const bool owed = first && OwesFirstReadings();
    if (m_closed_entry) {
        if (owed) {
            Fill(*m_closed_entry, reading.filler);
            Publish(*m_closed_entry);
            m_save_due = true;
        }
        return;
    }
    // A session unplugged and waiting for the time to close it takes no more
    // than the first exchange's readings.
    if (m_current_history_entry && (!m_entry_ended || owed)) {
        Remember(reading, true);
        Record(reading);
    }
}

ECS::Reading ECS::StoredReading(Feed feed, const std::shared_ptr<const VehicleReadingElement>& values) {
    using Property = ChargingHistorieElement::Property;
    // Through the setters, as the vehicle's fillers write: a stored value they
    // refuse changes nothing.
    Filler filler = [feed, values](ChargingHistorieElement& entry) {
        if (feed == Feed::kExtendedInformations) {
            if (values->IsPropertySet(Property::endSoc)) {
                entry.SetEndSoc(values->GetEndSoc());
                if (!entry.IsPropertySet(Property::startSoc)) {
                    entry.SetStartSoc(values->GetEndSoc());
                }
            }
            return;
        }
        if (values->IsPropertySet(Property::chargingType)) {
            entry.SetChargingType(values->GetChargingType());
        }
        if (values->IsPropertySet(Property::chargingBatteryEnergy)) {
            entry.SetChargingBatteryEnergy(values->GetChargingBatteryEnergy());
        }
        if (values->IsPropertySet(Property::chargingComfortEnergy)) {
            entry.SetChargingComfortEnergy(values->GetChargingComfortEnergy());
        }
    };
    auto written = std::make_shared<VehicleReadingElement>(kFeedNames[static_cast<std::size_t>(feed)]);
    filler(*written);
    return Reading{feed, std::move(filler), std::move(written)};
}

void ECS::Remember(const Reading& reading, bool taken) {
    const std::size_t index = static_cast<std::size_t>(reading.feed);
    m_last_reading[index] = reading.values;
    m_last_taken[index] = taken;
}

void ECS::KeepForNext(std::vector<Reading>& next, Reading reading) {
    const auto same = [&reading](const Reading& kept) { return kept.feed == reading.feed; };
    if (std::count_if(next.begin(), next.end(), same) > 1) {
        // The latest in place of the one before it; the first state of
        // charge starts the session, the first energies tell its kind.
        *std::find_if(next.rbegin(), next.rend(), same) = std::move(reading);
    } else {
        next.push_back(std::move(reading));
    }
}

void ECS::DropNext() {
    if (!m_next) {
        return;
    }
    for (const Reading& reading : *m_next) {
        Remember(reading, false);
    }
    m_next.reset();
}

void ECS::Record(const Reading& reading) {
    ChargingHistorieElement& entry = *m_current_history_entry;
    const bool started = entry.IsPropertySet(ChargingHistorieElement::Property::startSoc);
    const bool charged = Charged(entry);
    Fill(entry, reading.filler);
    UpdateRunningDuration();
    // Stored when the session learns what no later reading tells again (its
    // start, its kind), and at its first reading of each feed: so the last
    // reading stored of a feed is either the session's or came before any
    // of the session's, and the vehicle's repeat of it after a kill is one.
    if ((!started && entry.IsPropertySet(ChargingHistorieElement::Property::startSoc)) ||
        (!charged && Charged(entry)) || !m_stored_taken[static_cast<std::size_t>(reading.feed)]) {
        m_save_due = true;
    }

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

bool ECS::Charged(const ChargingHistorieElement& entry) {
    return entry.IsPropertySet(ChargingHistorieElement::Property::chargingType) &&
           entry.GetChargingType() != ChargingHistorieElement::ChargingType::charging_not_active;
}

void ECS::Fill(ChargingHistorieElement& entry, const Filler& filler) {
    const ChargingHistorieElement::ChargingType kind = entry.GetChargingType();
    const bool charged = Charged(entry);
    filler(entry);
    // The kind of charging the session did: a vehicle that completes or
    // pauses a charge says "not charging", which does not undo it.
    if (charged && !Charged(entry)) {
        entry.SetChargingType(kind);
    }
    // A sum above 200 is refused and the earlier one stays.
    entry.SetChargingEnergySum(entry.GetChargingBatteryEnergy() + entry.GetChargingComfortEnergy());
}

bool ECS::ContinuesSession(const ChargingHistorieElement& entry, const ChargingHistorieElement& reading) {
    using Property = ChargingHistorieElement::Property;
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

bool ECS::OwesFirstReadings() const {
    return m_first_plug_state_unplugged && m_verdict != Verdict::kEnded;
}

const ChargingHistorieElement* ECS::ResumedEntry() const {
    return m_closed_entry ? m_closed_entry.get() : m_current_history_entry.get();
}

void ECS::Tidy() {
    if (m_closed_entry && m_verdict != Verdict::kPending && (AllFeedsRead() || !OwesFirstReadings())) {
        m_closed_entry.reset();
    }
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
    const auto exported = SmartChargingStatisticModel::Instance()->ExportResources(m_current_history_entry.get());
    if (!exported.second) {
        return false;
    }
    // The readings first, tied to the statistic: a stop before the statistic
    // is stored leaves them tied to one that is not, and they are not taken
    // (a statistic of version 2 keeps its own until then).
    const bool readings_stored = StoreReadings(exported.first);
    if (!m_environment->GetPersistencyManager().SaveSmartChargingStatistic(exported.first, false)) {
        return false;
    }
    m_stored_taken = m_last_taken;
    return readings_stored;
}

bool ECS::StoreReadings(const std::string& statistic) {
    SmartChargingStatisticModel::VehicleReadings readings;
    for (const auto& reading : m_last_reading) {
        if (reading) {
            readings.push_back(reading);
        }
    }
    // The readings held for the session a plug-in opens once the time comes
    // are of no history yet; the vehicle hands over only the newest of each
    // field again.
    const std::vector<Reading>& next = m_next ? *m_next : m_stored_next;
    for (std::size_t place = 0; place < next.size(); ++place) {
        auto stored = std::make_shared<VehicleReadingElement>(kNextPrefix + std::to_string(place) + "." +
                                                              kFeedNames[static_cast<std::size_t>(next[place].feed)]);
        stored->Update(*next[place].values);
        readings.push_back(std::move(stored));
    }
    if (readings.empty() && !m_stored_readings) {
        return true;
    }
    const auto exported = SmartChargingStatisticModel::ExportReadings(readings, statistic);
    if (!exported.second) {
        return false;
    }
    if (exported.first == m_stored_readings) {
        return true;
    }
    if (!m_environment->GetPersistencyManager().SaveSmartChargingStatisticReadings(exported.first)) {
        return false;
    }
    m_stored_readings = exported.first;
    return true;
}

void ECS::SaveIfDue() {
    if (!std::exchange(m_save_due, false) || m_environment == nullptr) {
        return;
    }
    if (!SaveModelData()) {
        // Not tried again at each reading: a failing storage would be asked at every one.
        m_stored_taken = m_last_taken;
        PLOM_LOG(plom::log::LogLevel::kError)
            << "Saving the charging statistic failed at the opening, first readings or close of a session; it is "
               "saved again at the next kPrepSD and at the exit";
    }
}

void ECS::ClearCurrentHistoryEntry() {
    m_current_history_entry.reset();
    m_begin_seconds.reset();
    m_last_reported_soc = kNothingPublished;
    m_entry_ended = false;
    m_last_taken = {};
}

}  // namespace ecs
}  // namespace basic_functions
