#include "BasicFunctions/ecs/ecs.h"

#include "Adapter/environment.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/model/model_lambda_observer.h"
#include "BasicFunctions/model/observer_reference.h"
#include "BasicFunctions/model/serializer.h"
#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_schema.h"
#include "BasicFunctions/time_model/time_model.h"
#include "support/log_capture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace basic_functions {
namespace ecs {
namespace {

using smart_charging_statistic_model::ChargingHistorieElement;
using smart_charging_statistic_model::SmartChargingStatisticModel;
using History = ChargingHistorieElement;

// 2024-03-01T10:00:00Z.
constexpr std::int64_t kMarch1st10am = 1709287200;

/// The stored statistic of a test: what Init reads, what the destructor saves.
class FakePersistency : public plom::Environment::PersistencyManager {
public:
    Result GetChargingManagementExtended() override { return {}; }
    bool SaveChargingManagementExtended(const std::string&, bool) override { return false; }
    bool ChargingManagementExtendedStored() override { return false; }
    Result GetSmartChargingStatistic() override { return {stored, has_stored}; }
    bool SaveSmartChargingStatistic(const std::string& text, bool remove_first) override {
        if (killed) {
            return false;
        }
        ++saves;
        last_remove_first = remove_first;
        if (save_succeeds) {
            stored = text;
            has_stored = true;
        }
        return save_succeeds;
    }
    Result GetSmartChargingStatisticReadings() override { return {readings, has_readings}; }
    bool SaveSmartChargingStatisticReadings(const std::string& text) override {
        if (killed) {
            return false;
        }
        ++readings_saves;
        if (save_succeeds) {
            readings = text;
            has_readings = true;
        }
        return save_succeeds;
    }
    void KeepAsideChargingManagementExtended(const std::string&) override {}
    void KeepAsideSmartChargingStatistic(const std::string&) override {
        kept_aside.push_back(stored);
        has_stored = false;
    }
    void KeepAsideSmartChargingStatisticReadings(const std::string&) override {
        kept_aside_readings.push_back(readings);
        has_readings = false;
    }

    std::string stored;
    std::vector<std::string> kept_aside;
    bool has_stored = false;
    std::string readings;  // under the readings' own key
    std::vector<std::string> kept_aside_readings;
    bool has_readings = false;
    int readings_saves = 0;
    bool save_succeeds = true;
    bool killed = false;  // the process is gone: nothing it saves reaches the storage
    int saves = 0;
    bool last_remove_first = true;
};

class FakeEnvironment : public plom::Environment {
public:
    PersistencyManager& GetPersistencyManager() override { return persistency; }
    bool ResetChargingManagementExtended() override { return true; }
    void ResetSmartChargingStatistic() override {}

    FakePersistency persistency;
};

time_model::TimeElement& Clock() {
    return *time_model::TimeModel::Instance().GetTime();
}

/// A stored statistic holding these histories, oldest first.
std::string Stored(const std::vector<std::shared_ptr<History>>& histories) {
    model::serialize::Serializer serializer;
    serializer.RegisterSchema(std::make_unique<smart_charging_statistic_model::v1::SmartChargingStatisticSchema>());
    model::serialize::Serializer::Elements elements(histories.begin(), histories.end());
    elements.push_back(std::make_shared<smart_charging_statistic_model::ResetToFactoryDataElement>("marker"));
    return serializer.Serialize(elements).first;
}

std::shared_ptr<History> StoredHistory(const std::string& id, std::int64_t counter, bool closed) {
    auto history = std::make_shared<History>(id);
    history->SetChargingHistoryId(counter);
    history->SetBeginnChargingSession("2024-02-01T08:00:00");
    if (closed) {
        history->SetEndChargingSession("2024-02-01T09:00:00");
    }
    return history;
}

constexpr ECS::Feed kSoc = ECS::Feed::kExtendedInformations;
constexpr ECS::Feed kEnergies = ECS::Feed::kCoreInformations;

ECS::Filler EndSoc(std::int64_t soc) {
    return [soc](History& entry) { entry.SetEndSoc(soc); };
}

ECS::Filler Energies(std::int64_t battery, std::int64_t comfort) {
    return [battery, comfort](History& entry) {
        entry.SetChargingBatteryEnergy(battery);
        entry.SetChargingComfortEnergy(comfort);
    };
}

/// Plays one line of the vehicle peer's commands on the recorder, as the
/// vehicle's services hand them on: "time SECONDS", "plug in|out",
/// "soc PERCENT", "energy BATTERY COMFORT [TYPE]", "zone +hh:mm" (a time
/// sample with the offset alone).
void Play(ECS& recorder, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "time") {
        std::int64_t seconds = 0;
        words >> seconds;
        Clock().SetUnix(seconds);
    } else if (command == "zone") {
        std::string offset;
        words >> offset;
        Clock().ParseAndSetTimeZoneOffset("00:00:00" + offset);
    } else if (command == "plug") {
        std::string state;
        words >> state;
        recorder.SetIsPlugConnected(state == "in");
    } else if (command == "soc") {
        std::int64_t soc = 0;
        words >> soc;
        recorder.Update(kSoc, [soc](History& entry) {
            entry.SetEndSoc(soc);
            if (!entry.IsPropertySet(History::Property::startSoc)) {
                entry.SetStartSoc(soc);
            }
        });
    } else {
        ASSERT_EQ(command, "energy");
        std::int64_t battery = 0;
        std::int64_t comfort = 0;
        int type = -1;
        words >> battery >> comfort >> type;
        recorder.Update(kEnergies, [battery, comfort, type](History& entry) {
            if (type >= 0) {
                entry.SetChargingType(static_cast<History::ChargingType>(type));
            }
            entry.SetChargingBatteryEnergy(battery);
            entry.SetChargingComfortEnergy(comfort);
        });
    }
}

/// What a history says, for messages that show the difference.
std::string Summary(const History& history) {
    return history.GetBeginnChargingSession() + " to " + history.GetEndChargingSession() + ", " +
           std::to_string(history.GetChargingSessionDuration()) + " s, soc " + std::to_string(history.GetStartSoc()) +
           " to " + std::to_string(history.GetEndSoc()) + ", energies " +
           std::to_string(history.GetChargingBatteryEnergy()) + " + " +
           std::to_string(history.GetChargingComfortEnergy()) + " = " + std::to_string(history.GetChargingEnergySum()) +
           ", " + history.GetChargingTypeString();
}

class EcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock().ResetForTests();  // no time yet, as in a process just started
        SmartChargingStatisticModel::Reset();
        charging_management_extended_model::ChargingManagementExtendedModel::Reset();
    }

    void TearDown() override {
        m_registration.reset();
        SmartChargingStatisticModel::Reset();
        charging_management_extended_model::ChargingManagementExtendedModel::Reset();
    }

    /// Starts a recorder on the fake storage and records what the model
    /// reports about histories: "add <counter>", "update <counter>",
    /// "remove <counter>".
    std::unique_ptr<ECS> Start() {
        auto recorder = std::make_unique<ECS>(&environment);
        m_registration = std::make_unique<model::ObserverReference<History>>(
            &m_observer, &SmartChargingStatisticModel::Instance()->GetObservable<History>());
        return recorder;
    }

    static std::vector<std::shared_ptr<History>> Histories() {
        return SmartChargingStatisticModel::Instance()->GetResource<History>().GetAll();
    }
    static std::vector<std::int64_t> Counters() {
        std::vector<std::int64_t> counters;
        for (const auto& history : Histories()) {
            counters.push_back(history->GetChargingHistoryId());
        }
        return counters;
    }
    static std::shared_ptr<History> Newest() { return Histories().empty() ? nullptr : Histories().back(); }

    FakeEnvironment environment;
    std::vector<std::string> reports;

private:
    model::ModelLambdaObserver m_observer{[this](const std::string& id, model::ObserverCallback kind) {
        static const char* const kKinds[] = {"add ", "update ", "remove "};
        const auto history = SmartChargingStatisticModel::Instance()->GetResource<History>().Get(id);
        reports.push_back(kKinds[static_cast<int>(kind)] +
                          (history ? std::to_string(history->GetChargingHistoryId()) : id));
    }};
    std::unique_ptr<model::ObserverReference<History>> m_registration;
};

TEST_F(EcsTest, FirstPlugInOpensAHistoryNamedAfterTheActiveProfile) {
    Clock().SetUnix(kMarch1st10am);
    auto profile = std::make_shared<charging_management_extended_model::ChargingProfileElement>("p");
    ASSERT_TRUE(profile->SetCustomName("Night"));
    charging_management_extended_model::ChargingManagementExtendedModel::Instance()->GetSettings()->SetActiveProfile(
        profile);
    auto recorder = Start();

    recorder->SetIsPlugConnected(true);
    ASSERT_EQ(Histories().size(), 1u);
    const History& history = *Newest();
    EXPECT_EQ(history.GetChargingHistoryId(), 1);
    EXPECT_EQ(history.GetBeginnChargingSession(), "2024-03-01T10:00:00");
    EXPECT_EQ(history.GetChargingProfileName(), "Night");
    EXPECT_FALSE(history.IsPropertySet(History::Property::endChargingSession));
    EXPECT_EQ(reports, std::vector<std::string>{"add 1"});

    recorder->SetIsPlugConnected(true);
    EXPECT_EQ(Histories().size(), 1u) << "the same plug state again is one session";
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(EcsTest, WithoutActiveProfileTheNameStaysUnset) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);
    ASSERT_TRUE(Newest());
    EXPECT_FALSE(Newest()->IsPropertySet(History::Property::chargingProfileName));
}

TEST_F(EcsTest, EleventhSessionEvictsTheOldest) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    for (int session = 1; session <= 10; ++session) {
        recorder->SetIsPlugConnected(true);
        recorder->SetIsPlugConnected(false);
    }
    ASSERT_EQ(Histories().size(), 10u);
    const std::string oldest = Histories().front()->GetID();
    reports.clear();

    recorder->SetIsPlugConnected(true);
    EXPECT_EQ(reports, (std::vector<std::string>{"add 11", "remove " + oldest}));
    EXPECT_EQ(Counters(), (std::vector<std::int64_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(EcsTest, TwelveImportedHistoriesLoseOnePerPlugIn) {
    std::vector<std::shared_ptr<History>> stored;
    for (int i = 1; i <= 12; ++i) {
        stored.push_back(StoredHistory("h" + std::to_string(i), 100 + i, true));
    }
    environment.persistency.stored = Stored(stored);
    environment.persistency.has_stored = true;
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    ASSERT_EQ(Histories().size(), 12u);

    recorder->SetIsPlugConnected(true);
    EXPECT_EQ(Histories().size(), 12u);
    EXPECT_EQ(Histories().front()->GetID(), "h2");
    EXPECT_EQ(Newest()->GetChargingHistoryId(), 113);
}

TEST_F(EcsTest, EndSocIsPublishedInStepsOfFive) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);
    reports.clear();

    std::vector<std::int64_t> published;
    for (const std::int64_t soc : {20, 22, 24, 25, 26, 29, 30}) {
        const std::size_t before = reports.size();
        recorder->Update(kSoc, EndSoc(soc));
        if (reports.size() != before) {
            published.push_back(Newest()->GetEndSoc());
        }
    }
    EXPECT_EQ(published, (std::vector<std::int64_t>{20, 25, 30}));

    reports.clear();
    recorder->Update(kSoc, EndSoc(60));
    recorder->Update(kSoc, EndSoc(50));
    EXPECT_EQ(reports, std::vector<std::string>{"update 1"}) << "a falling endSoc is not published";
    EXPECT_EQ(Newest()->GetEndSoc(), 60);
}

TEST_F(EcsTest, FeedWithoutEndSocStaysInThePrivateEntryUntilUnplug) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);
    reports.clear();

    Clock().SetUnix(kMarch1st10am + 600);
    recorder->Update(kEnergies, [](History& entry) {
        entry.SetChargingBatteryEnergy(12);
        entry.SetChargingComfortEnergy(3);
        entry.SetChargingType(History::ChargingType::ac_charging_active);
    });
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(Newest()->IsPropertySet(History::Property::chargingBatteryEnergy));
    EXPECT_FALSE(Newest()->IsPropertySet(History::Property::chargingSessionDuration));

    Clock().SetUnix(kMarch1st10am + 3600);
    recorder->SetIsPlugConnected(false);
    EXPECT_EQ(reports, std::vector<std::string>{"update 1"});
    const History& history = *Newest();
    EXPECT_EQ(history.GetChargingEnergySum(), 15);
    EXPECT_EQ(history.GetChargingType(), History::ChargingType::ac_charging_active);
    EXPECT_EQ(history.GetEndChargingSession(), "2024-03-01T11:00:00");
    EXPECT_EQ(history.GetChargingSessionDuration(), 3600);
    EXPECT_FALSE(history.IsPropertySet(History::Property::endSoc));
}

TEST_F(EcsTest, UnplugEndsThePublicationStepsOfItsSession) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);
    recorder->Update(kSoc, EndSoc(80));
    recorder->SetIsPlugConnected(false);

    recorder->SetIsPlugConnected(true);
    reports.clear();
    recorder->Update(kSoc, EndSoc(40));
    EXPECT_EQ(reports, std::vector<std::string>{"update 2"}) << "the next session's first endSoc is published at once";
    EXPECT_EQ(Newest()->GetEndSoc(), 40);
}

TEST_F(EcsTest, RefusedSumAndDurationKeepTheirEarlierValues) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);

    recorder->Update(kEnergies, [](History& entry) {
        entry.SetChargingBatteryEnergy(150);
        entry.SetChargingComfortEnergy(60);
    });
    Clock().SetUnix(kMarch1st10am + 172800);
    recorder->Update(kEnergies, [](History&) {});
    Clock().SetUnix(kMarch1st10am + 172801);
    recorder->SetIsPlugConnected(false);

    const History& history = *Newest();
    EXPECT_EQ(history.GetChargingEnergySum(), 0);
    EXPECT_FALSE(history.IsPropertySet(History::Property::chargingEnergySum));
    EXPECT_EQ(history.GetChargingSessionDuration(), 172800);
    EXPECT_EQ(history.GetEndChargingSession(), "2024-03-03T10:00:01");
}

// Without a session a reading is only kept as the feed's last one.
TEST_F(EcsTest, UpdateWithoutSessionOrFillerDoesNothing) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->Update(kEnergies, Energies(12, 1));
    EXPECT_TRUE(reports.empty());
    recorder->SetIsPlugConnected(true);
    recorder->Update(kEnergies, nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"add 1"});
}

TEST_F(EcsTest, CounterFollowsTheNewestStoredHistory) {
    environment.persistency.stored = Stored({StoredHistory("a", 7, true), StoredHistory("b", 3, true)});
    environment.persistency.has_stored = true;
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    EXPECT_FALSE(recorder->IsPlugConnected());

    recorder->SetIsPlugConnected(true);
    EXPECT_EQ(Counters(), (std::vector<std::int64_t>{7, 3, 4}));
}

TEST_F(EcsTest, AnOpenStoredSessionIsResumedAndClosedByUnplug) {
    auto open = StoredHistory("open", 5, false);
    open->SetEndSoc(30);
    environment.persistency.stored = Stored({StoredHistory("closed", 4, true), open});
    environment.persistency.has_stored = true;
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    EXPECT_TRUE(recorder->IsPlugConnected());

    recorder->SetIsPlugConnected(true);
    EXPECT_TRUE(reports.empty()) << "plug-in during the resumed session changes nothing";

    recorder->Update(kSoc, EndSoc(32));
    EXPECT_TRUE(reports.empty()) << "the first exchange's state of charge waits for its energies";
    recorder->Update(kEnergies, Energies(0, 0));
    EXPECT_EQ(reports, std::vector<std::string>{"update 5"}) << "nothing published yet in this run";

    recorder->SetIsPlugConnected(false);
    const History& history = *Newest();
    EXPECT_EQ(history.GetID(), "open");
    EXPECT_EQ(history.GetEndChargingSession(), "2024-03-01T10:00:00");
    EXPECT_EQ(history.GetEndSoc(), 32);
    EXPECT_EQ(Histories().size(), 2u);
}

// A resumed session's first state of charge waits for the first exchange's
// energies; a vehicle that sends none has it taken once its time has moved
// on by a minute from when it came (or from the first time, when it came
// before any), not only at a second state of charge or a plug change.
TEST_F(EcsTest, AFirstStateOfChargeWaitsForEnergiesAMinuteOfVehicleTimeAtMost) {
    for (const bool time_first : {true, false}) {
        SCOPED_TRACE(time_first ? "time before the state of charge" : "state of charge before any time");
        auto open = StoredHistory("open", 5, false);
        open->SetStartSoc(20);
        open->SetEndSoc(30);
        environment.persistency.stored = Stored({open});
        environment.persistency.has_stored = true;
        Clock().ResetForTests();
        if (time_first) {
            Clock().SetUnix(kMarch1st10am);
        }
        auto recorder = Start();
        recorder->Update(kSoc, EndSoc(36));
        if (!time_first) {
            Clock().SetUnix(kMarch1st10am);
        }
        Clock().ParseAndSetTimeZoneOffset("10:00:00+01:00");
        Clock().SetUnix(kMarch1st10am + 59);
        EXPECT_TRUE(reports.empty()) << "still waiting for the exchange's energies";
        Clock().SetUnix(kMarch1st10am + 60);
        EXPECT_EQ(reports, std::vector<std::string>{"update 5"});
        EXPECT_EQ(Newest()->GetEndSoc(), 36);
        EXPECT_EQ(Newest()->GetStartSoc(), 20);
        recorder->Update(kEnergies, Energies(3, 0));
        recorder->SetIsPlugConnected(false);
        EXPECT_EQ(Newest()->GetChargingEnergySum(), 3) << "later energies go on into the session";
        recorder.reset();
        reports.clear();
    }
}

TEST_F(EcsTest, DestroyingDuringASessionSavesItOpenForTheNextStart) {
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);
    recorder->Update(kSoc, EndSoc(30));
    recorder->Update(kSoc, [](History& entry) { entry.SetStartSoc(30); });
    recorder.reset();

    EXPECT_EQ(environment.persistency.saves, 4)
        << "at the plug-in, its first state of charge, its start and at the end";
    EXPECT_FALSE(environment.persistency.last_remove_first);
    EXPECT_TRUE(Histories().empty()) << "the model was reset";

    recorder = Start();
    EXPECT_TRUE(recorder->IsPlugConnected());
    ASSERT_EQ(Histories().size(), 1u);
    EXPECT_FALSE(Newest()->IsPropertySet(History::Property::endChargingSession));
    EXPECT_EQ(Newest()->GetStartSoc(), 30) << "saved as the recorder held it, not as last published";

    Clock().SetUnix(kMarch1st10am + 60);
    recorder->SetIsPlugConnected(false);
    EXPECT_EQ(Newest()->GetEndChargingSession(), "2024-03-01T10:01:00");
    EXPECT_EQ(Newest()->GetChargingSessionDuration(), 60);
}

TEST_F(EcsTest, DamagedStoredStatisticStartsEmpty) {
    std::string damaged = Stored({StoredHistory("a", 9, false)});
    damaged[5] ^= 0x20;
    environment.persistency.stored = damaged;
    environment.persistency.has_stored = true;
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();

    EXPECT_TRUE(Histories().empty());
    EXPECT_EQ(environment.persistency.kept_aside, std::vector<std::string>{damaged});
    EXPECT_FALSE(recorder->IsPlugConnected());
    recorder->SetIsPlugConnected(true);
    EXPECT_EQ(Counters(), std::vector<std::int64_t>{1});
}

/// Whether text is a statistic in the form a build that reads version 1
/// alone writes: such a build reads it, and writes it back byte for byte.
bool OfVersionOne(const std::string& text) {
    model::serialize::Serializer serializer;
    serializer.RegisterSchema(std::make_unique<smart_charging_statistic_model::v1::SmartChargingStatisticSchema>());
    const auto read = serializer.DeSerialize(text);
    return read.second &&
           serializer.Serialize(model::serialize::Serializer::Elements(read.first.begin(), read.first.end())).first ==
               text;
}

/// The readings stored under their own key, each as "<field>: <summary>".
std::vector<std::string> StoredReadings(const FakePersistency& persistency) {
    SmartChargingStatisticModel::VehicleReadings readings;
    if (!persistency.has_readings ||
        SmartChargingStatisticModel::ImportReadings(persistency.readings, persistency.stored, readings) !=
            SmartChargingStatisticModel::ReadingsRead::kRead) {
        return {"none"};
    }
    std::vector<std::string> summaries;
    for (const auto& reading : readings) {
        summaries.push_back(reading->GetID() + ": " + Summary(*reading));
    }
    return summaries;
}

const std::vector<std::string> kReadingsOfTheSession = {
    "chargingCoreInformations:  to , 0 s, soc 0 to 0, energies 12 + 2 = 0, ac_charging_active",
    "chargingExtendedInformations:  to , 0 s, soc 47 to 47, energies 0 + 0 = 0, charging_not_active"};

// The statistic keeps the form a build that knows no readings reads; the
// vehicle's last readings go under a key of their own, tied to the
// statistic, written with it when they or the statistic changed since
// stored.
TEST_F(EcsTest, TheStatisticStaysOfVersionOneAndTheReadingsGoApart) {
    FakePersistency& stored = environment.persistency;
    auto recorder = Start();
    for (const char* line : {"time 1767261600", "plug in"}) {
        Play(*recorder, line);
    }
    EXPECT_EQ(stored.saves, 1) << "at the plug-in";
    EXPECT_EQ(stored.readings_saves, 0) << "no readings then";
    for (const char* line : {"soc 40", "energy 12 2 1", "soc 47"}) {
        Play(*recorder, line);
    }
    ASSERT_TRUE(recorder->SaveModelData());
    EXPECT_TRUE(OfVersionOne(stored.stored));
    EXPECT_EQ(StoredReadings(stored), kReadingsOfTheSession);

    const int saves = stored.saves;
    const int readings_saves = stored.readings_saves;
    ASSERT_TRUE(recorder->SaveModelData());
    EXPECT_EQ(stored.saves, saves + 1);
    EXPECT_EQ(stored.readings_saves, readings_saves)
        << "the same readings with the same statistic are not written again";
    for (const char* line : {"time 1767265200", "plug out"}) {
        Play(*recorder, line);
    }
    EXPECT_EQ(stored.saves, saves + 2) << "at the close";
    EXPECT_EQ(stored.readings_saves, readings_saves + 1) << "tied to the statistic that changed";
    EXPECT_TRUE(OfVersionOne(stored.stored));
    EXPECT_EQ(StoredReadings(stored), kReadingsOfTheSession);

    Play(*recorder, "energy 0 0 0");
    recorder.reset();
    EXPECT_EQ(stored.readings_saves, readings_saves + 2) << "a reading left out changed them";
    EXPECT_TRUE(OfVersionOne(stored.stored));
    EXPECT_EQ(StoredReadings(stored).front(),
              "chargingCoreInformations:  to , 0 s, soc 0 to 0, energies 0 + 0 = 0, charging_not_active");

    recorder = Start();
    ASSERT_TRUE(recorder->SaveModelData());
    recorder.reset();
    EXPECT_EQ(stored.saves, saves + 5);
    EXPECT_EQ(stored.readings_saves, readings_saves + 2) << "those read at the start are those stored";
}

// An earlier build writes the statistic and leaves the readings beside it
// alone: tied to the statistic before, they are not taken, and the
// vehicle's repeat of them goes into the session the earlier build stored.
TEST_F(EcsTest, ReadingsOfAnotherStatisticAreNotTaken) {
    auto recorder = Start();
    for (const char* line : {"time 1767261600", "plug in", "soc 36", "energy 3 0 1"}) {
        Play(*recorder, line);
    }
    recorder.reset();
    auto open = StoredHistory("open", 5, false);
    open->SetStartSoc(20);
    open->SetEndSoc(30);
    environment.persistency.stored = Stored({open});
    Clock().ResetForTests();

    recorder = Start();
    for (const char* line : {"soc 36", "energy 3 0 1", "time 1767265200", "plug out"}) {
        Play(*recorder, line);
    }
    ASSERT_EQ(Histories().size(), 1u);
    EXPECT_EQ(Summary(*Newest()),
              "2024-02-01T08:00:00 to 2026-01-01T11:00:00, 0 s, soc 20 to 36, energies 3 + 0 = 3, ac_charging_active");
}

/// Hex digits as bytes.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t n = 0; n + 1 < hex.size(); n += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(n, 2), nullptr, 16)));
    }
    return bytes;
}

// A statistic of version 2, as an earlier build of this one stored it with
// the readings after the marker: the session "open" (counter 5, soc 40 to 47,
// energies 12 + 2, AC), the marker, the readings of both fields.
const std::string kVersionTwo = Bytes(
    "0201090000046f70656e010013323032342d30322d30315430383a30303a3030"
    "03000000000000000c04000000000000000206000000000000000e0700000000"
    "000000050a010d000000000000002f0f000000000000002804010000066d6172"
    "6b657205040000186368617267696e67436f7265496e666f726d6174696f6e73"
    "03000000000000000c0400000000000000020a01050300001c6368617267696e"
    "67457874656e646564496e666f726d6174696f6e730d000000000000002f0f00"
    "0000000000002f30653066316265396365666436623430");

// Read as it is and stored again at once as version 1 with the readings
// apart. Readings under their own key then are tied to another statistic (a
// stop came before the statistic's write): the statistic's own are taken.
TEST_F(EcsTest, AStatisticOfVersionTwoIsStoredAgainAsVersionOneWithItsReadingsApart) {
    FakePersistency& stored = environment.persistency;
    for (const bool readings_apart : {false, true}) {
        SCOPED_TRACE(readings_apart ? "readings of another statistic under their own key" : "no readings apart");
        stored = FakePersistency();
        stored.stored = kVersionTwo;
        stored.has_stored = true;
        if (readings_apart) {
            auto soc =
                std::make_shared<smart_charging_statistic_model::VehicleReadingElement>("chargingExtendedInformations");
            soc->SetEndSoc(48);
            stored.readings = SmartChargingStatisticModel::ExportReadings({soc}, "another").first;
            stored.has_readings = true;
        }
        auto recorder = Start();
        EXPECT_TRUE(stored.kept_aside.empty());
        EXPECT_TRUE(stored.kept_aside_readings.empty());
        EXPECT_TRUE(OfVersionOne(stored.stored));
        EXPECT_EQ(stored.saves, 1);
        EXPECT_EQ(stored.readings_saves, 1);
        EXPECT_EQ(StoredReadings(stored), kReadingsOfTheSession);
        ASSERT_EQ(Histories().size(), 1u);
        EXPECT_EQ(Summary(*Newest()),
                  "2024-02-01T08:00:00 to , 0 s, soc 40 to 47, energies 12 + 2 = 14, ac_charging_active");
        EXPECT_TRUE(recorder->IsPlugConnected()) << "the open session is resumed";
        recorder.reset();
        EXPECT_TRUE(OfVersionOne(stored.stored));
        EXPECT_EQ(StoredReadings(stored), kReadingsOfTheSession);
    }
}

// Readings that cannot be read are kept aside; the statistic is read.
TEST_F(EcsTest, DamagedStoredReadingsAreKeptAside) {
    FakePersistency& stored = environment.persistency;
    stored.stored = Stored({StoredHistory("open", 5, false)});
    stored.has_stored = true;
    stored.readings = std::string("\x01garbage");
    stored.has_readings = true;
    auto recorder = Start();
    EXPECT_EQ(stored.kept_aside_readings, std::vector<std::string>{std::string("\x01garbage")});
    EXPECT_TRUE(stored.kept_aside.empty());
    EXPECT_EQ(Counters(), std::vector<std::int64_t>{5});
    Play(*recorder, "soc 50");
    recorder.reset();
    EXPECT_EQ(StoredReadings(stored).size(), 1u);
}

TEST_F(EcsTest, NullEnvironmentLoadsAndSavesNothing) {
    Clock().SetUnix(kMarch1st10am);
    test_support::LogCapture log;
    {
        ECS recorder(nullptr);
        recorder.SetIsPlugConnected(true);
        EXPECT_EQ(Histories().size(), 1u);
        EXPECT_FALSE(recorder.SaveModelData());
    }
    EXPECT_TRUE(Histories().empty()) << "the recorder reset the model without saving it";
    EXPECT_FALSE(log.Contains("charging statistic"));
}

TEST_F(EcsTest, FailedSaveAtExitIsLoggedAsError) {
    test_support::InitTestLogger();
    test_support::LogCapture log;
    environment.persistency.save_succeeds = false;
    Start().reset();
    EXPECT_EQ(environment.persistency.saves, 1);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().level, ara::log::LogLevel::kError);
    EXPECT_NE(records.front().text.find("[ERROR]["), std::string::npos);
    EXPECT_NE(records.front().text.find("Saving the charging statistic failed"), std::string::npos);
}

TEST_F(EcsTest, DurationOfAnExtremeVehicleTimeIsRefused) {
    History entry("e");
    ASSERT_TRUE(entry.SetBeginnChargingSession("2024-03-01T10:00:00"));
    ASSERT_TRUE(entry.SetChargingSessionDuration(42));
    Clock().SetUnix(std::numeric_limits<std::int64_t>::min());
    UpdateDuration(entry);
    EXPECT_EQ(entry.GetChargingSessionDuration(), 42);
    Clock().SetUnix(kMarch1st10am + 5);
    UpdateDuration(entry);
    EXPECT_EQ(entry.GetChargingSessionDuration(), 5);
}

// Plug events before the vehicle's first time: only the plug state moves.
TEST_F(EcsTest, PlugEventsWithoutTimeOnlyMoveThePlugState) {
    EXPECT_FALSE(CurrentTime().second);
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);
    EXPECT_TRUE(recorder->IsPlugConnected());
    EXPECT_TRUE(Histories().empty());
    recorder->SetIsPlugConnected(false);
    EXPECT_FALSE(recorder->IsPlugConnected());
    Clock().SetUnix(kMarch1st10am);
    EXPECT_TRUE(reports.empty()) << "unplugged when the time came";
}

// At start-up the vehicle often reports the plug before the time: the
// session then opens with the first time. The other order opens it with
// the plug-in.
TEST_F(EcsTest, APlugInBeforeTheFirstTimeOpensItsSessionWithThatTime) {
    auto recorder = Start();
    recorder->SetIsPlugConnected(true);
    EXPECT_TRUE(Histories().empty());

    Clock().SetUnix(kMarch1st10am);
    ASSERT_EQ(Counters(), std::vector<std::int64_t>{1});
    EXPECT_EQ(Newest()->GetBeginnChargingSession(), "2024-03-01T10:00:00");
    Clock().SetUnix(kMarch1st10am + 60);
    Clock().ParseAndSetTimeZoneOffset("10:01:00+01:00");
    EXPECT_EQ(reports, std::vector<std::string>{"add 1"}) << "later samples open nothing more";

    recorder->SetIsPlugConnected(false);
    EXPECT_EQ(Newest()->GetEndChargingSession(), "2024-03-01T10:01:00");
    Clock().SetUnix(kMarch1st10am + 120);
    recorder->SetIsPlugConnected(true);
    EXPECT_EQ(Counters(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(Newest()->GetBeginnChargingSession(), "2024-03-01T10:02:00");
}

// The unplug of a resumed session can come before the time as well: the
// session closes with the first time, and takes the first exchange's
// readings in between, but no later ones.
TEST_F(EcsTest, ResumedSessionUnpluggedBeforeTheFirstTimeClosesWithThatTime) {
    environment.persistency.stored = Stored({StoredHistory("open", 5, false)});
    environment.persistency.has_stored = true;
    auto recorder = Start();
    recorder->SetIsPlugConnected(false);
    EXPECT_FALSE(recorder->IsPlugConnected());
    recorder->Update(kSoc, EndSoc(40));
    recorder->Update(kSoc, EndSoc(38));
    recorder->Update(kEnergies, Energies(10, 2));

    reports.clear();
    Clock().SetUnix(kMarch1st10am);
    EXPECT_EQ(reports, std::vector<std::string>{"update 5"});
    EXPECT_EQ(Newest()->GetEndChargingSession(), "2024-03-01T10:00:00");
    EXPECT_EQ(Newest()->GetEndSoc(), 40) << "the second reading came after the first exchange";
    EXPECT_EQ(Newest()->GetChargingEnergySum(), 12);
    Clock().SetUnix(kMarch1st10am + 60);
    recorder->SetIsPlugConnected(true);
    recorder->SetIsPlugConnected(false);
    EXPECT_EQ(Counters(), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(Histories().front()->GetEndChargingSession(), "2024-03-01T10:00:00");
    EXPECT_EQ(Newest()->GetEndChargingSession(), "2024-03-01T10:01:00");
}

// After a restart the vehicle's first plug state and first readings come in
// any order: the readings belong to the resumed session the plug state
// closes. Readings after that first exchange, while unplugged, belong to no
// session.
TEST_F(EcsTest, AResumedSessionClosesWithTheFirstExchangesReadingsInEveryOrder) {
    auto open = StoredHistory("open", 5, false);
    open->SetStartSoc(20);
    open->SetEndSoc(40);
    const std::string stored = Stored({open});
    std::string order = "EPS";  // energies, plug out, state of charge: sorted, for next_permutation
    do {
        SCOPED_TRACE(order);
        environment.persistency.stored = stored;
        environment.persistency.has_stored = true;
        Clock().SetUnix(kMarch1st10am);
        auto recorder = Start();
        for (const char step : order) {
            if (step == 'P') {
                recorder->SetIsPlugConnected(false);
            } else if (step == 'S') {
                recorder->Update(kSoc, EndSoc(44));
            } else {
                recorder->Update(kEnergies, Energies(30, 5));
            }
        }
        recorder->Update(kSoc, EndSoc(43));
        recorder->Update(kEnergies, Energies(31, 5));

        ASSERT_EQ(Histories().size(), 1u);
        const History& history = *Newest();
        EXPECT_EQ(history.GetEndChargingSession(), "2024-03-01T10:00:00");
        EXPECT_EQ(history.GetStartSoc(), 20);
        EXPECT_EQ(history.GetEndSoc(), 44);
        EXPECT_EQ(history.GetChargingBatteryEnergy(), 30);
        EXPECT_EQ(history.GetChargingComfortEnergy(), 5);
        EXPECT_EQ(history.GetChargingEnergySum(), 35);
        recorder.reset();
    } while (std::next_permutation(order.begin(), order.end()));
}

// A plug-in ends the first exchange: a feed's first reading after it goes
// to the new session, not to the one the first plug state closed.
TEST_F(EcsTest, APlugInTakesTheFirstReadingsLeftAfterAClosedSession) {
    environment.persistency.stored = Stored({StoredHistory("open", 5, false)});
    environment.persistency.has_stored = true;
    Clock().SetUnix(kMarch1st10am);
    auto recorder = Start();
    recorder->SetIsPlugConnected(false);
    recorder->Update(kSoc, EndSoc(44));
    recorder->SetIsPlugConnected(true);
    recorder->Update(kEnergies, Energies(7, 1));
    recorder->SetIsPlugConnected(false);

    ASSERT_EQ(Counters(), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(Histories().front()->GetEndSoc(), 44);
    EXPECT_FALSE(Histories().front()->IsPropertySet(History::Property::chargingBatteryEnergy));
    EXPECT_EQ(Newest()->GetChargingEnergySum(), 8);
}

// The car charges, the process stops after kPrepSD, and the driver unplugs
// while it is down; the vehicle, awake again, reports that it is not
// charging, its energies reset or kept. Its first exchange after the start
// holds the current value of each field, in any order. The resumed session
// closes as the same lines close it when the process stays up: what tells
// of the time after the session is not taken into it.
TEST_F(EcsTest, AResumedSessionClosesAsWithoutARestartInEveryOrderOfTheFirstExchange) {
    const std::vector<std::string> session = {"time 1783677600", "plug in", "soc 40", "energy 12 1 1", "soc 80"};
    const auto run = [this](const std::vector<std::string>& lines) {
        auto recorder = Start();
        for (const std::string& line : lines) {
            Play(*recorder, line);
        }
        return recorder;
    };
    const auto first_start = [this, &run](const std::vector<std::string>& lines) {
        environment.persistency.has_stored = false;
        Clock().ResetForTests();
        return run(lines);
    };
    for (const char* const idle : {"energy 0 0 0", "energy 12 1 0"}) {
        SCOPED_TRACE(idle);
        std::vector<std::string> staying_up = session;
        staying_up.insert(staying_up.end(), {"time 1783680000", "plug out", idle});
        auto recorder = first_start(staying_up);
        ASSERT_TRUE(Newest());
        const History closed = *Newest();
        EXPECT_EQ(Summary(closed),
                  "2026-07-10T10:00:00 to 2026-07-10T10:40:00, 2400 s, soc 40 to 80, energies 12 + 1 = 13, "
                  "ac_charging_active");
        recorder.reset();

        std::vector<std::string> exchange = {"energy", "plug out", "soc 80", "time 1783680000"};
        exchange.front() = idle;
        std::sort(exchange.begin(), exchange.end());
        do {
            SCOPED_TRACE(exchange[0] + ", " + exchange[1] + ", " + exchange[2] + ", " + exchange[3]);
            first_start(session).reset();
            Clock().ResetForTests();
            recorder = run(exchange);
            ASSERT_EQ(Histories().size(), 1u);
            EXPECT_EQ(Summary(*Newest()), Summary(closed));
            EXPECT_TRUE(*Newest() == closed) << "the same values are set";
            recorder.reset();
        } while (std::next_permutation(exchange.begin(), exchange.end()));
    }
}

/// How the process stops between two vehicle lines.
enum class Stop { kPrepSdThenTerm, kPrepSdThenKill, kTermAlone, kKillAlone };
constexpr Stop kStopsThatStore[] = {Stop::kPrepSdThenTerm, Stop::kPrepSdThenKill, Stop::kTermAlone};

const char* Name(Stop stop) {
    static const char* const kNames[] = {"kPrepSD, SIGTERM", "kPrepSD, SIGKILL", "SIGTERM", "SIGKILL"};
    return kNames[static_cast<int>(stop)];
}

/// The vehicle lines of Play, run by a process that may stop between two of
/// them. The vehicle keeps the newest value of each field and hands them
/// over again, in any order, when a start subscribes: its first exchange.
/// Its plug state is out until a line says otherwise: a vehicle always has
/// one, and hands it over at the first start too.
class EcsStopTest : public EcsTest {
protected:
    void SetUp() override {
        EcsTest::SetUp();
        recorder = Start();
        Drive({"plug out"});
    }
    void TearDown() override {
        recorder.reset();
        EcsTest::TearDown();
    }

    /// The lines, with the process running.
    void Drive(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            m_fields[Field(line)] = line;
            Play(*recorder, line);
        }
    }
    /// Stops the process; the vehicle goes through `down` meanwhile; the
    /// start's first exchange comes in the order that `order` makes of it.
    template <typename Order>
    void Restart(Stop how, const std::vector<std::string>& down, Order order) {
        if (how == Stop::kPrepSdThenTerm || how == Stop::kPrepSdThenKill) {
            recorder->SaveModelData();
        }
        environment.persistency.killed = how == Stop::kPrepSdThenKill || how == Stop::kKillAlone;
        recorder.reset();
        environment.persistency.killed = false;
        for (const std::string& line : down) {
            m_fields[Field(line)] = line;
        }
        Clock().ResetForTests();
        recorder = Start();
        std::vector<std::string> exchange;
        for (const auto& field : m_fields) {
            exchange.push_back(field.second);
        }
        order(exchange);
        for (const std::string& line : exchange) {
            Play(*recorder, line);
        }
    }
    /// Every history, oldest first, as Summary gives it, with its counter.
    static std::vector<std::string> Summaries() {
        std::vector<std::string> summaries;
        for (const auto& history : Histories()) {
            summaries.push_back(std::to_string(history->GetChargingHistoryId()) + ": " + Summary(*history));
        }
        return summaries;
    }
    /// The lines from a first start with nothing stored, the process running throughout.
    std::vector<std::string> Whole(const std::vector<std::string>& lines) {
        recorder.reset();
        environment.persistency = FakePersistency();
        m_fields.clear();
        Clock().ResetForTests();
        recorder = Start();
        Drive({"plug out"});
        Drive(lines);
        return Summaries();
    }

    std::unique_ptr<ECS> recorder;

private:
    /// The vehicle's field a line sets: its first word, a zone's the time's.
    static std::string Field(const std::string& line) {
        const std::string word = line.substr(0, line.find(' '));
        return word == "zone" ? "time" : word;
    }

    std::map<std::string, std::string> m_fields;  // the vehicle's newest line of each field
};

const std::vector<std::string> kChargeCompleted = {"time 1767261600", "plug in",       "soc 40", "energy 8 2 1",
                                                   "soc 45",          "energy 12 2 1", "soc 47"};

// A charge completes, the car sleeps plugged in and is unplugged after it
// wakes: the last kilowatt-hours and the kind of charging are those of the
// vehicle's last readings, which the process took before it stopped, or
// takes from the vehicle's first exchange after the start. The same lines
// without a stop close the session alike.
TEST_F(EcsStopTest, ACompletedChargeKeepsItsLastKilowattHoursAndItsKindAcrossAStop) {
    const struct {
        const char* what;
        std::vector<std::string> down;  // the vehicle's lines while the process is down
        std::vector<std::string> after;
        const char* closed;
    } cases[] = {
        {"completed before the stop, unplugged after the start",
         {},
         {"time 1767268800", "plug out"},
         "2026-01-01T10:00:00 to 2026-01-01T12:00:00, 7200 s, soc 40 to 47, energies 13 + 2 = 15, ac_charging_active"},
        {"completed while the process is down",
         {"time 1767265200", "energy 14 2 0"},
         {"time 1767268800", "plug out"},
         "2026-01-01T10:00:00 to 2026-01-01T12:00:00, 7200 s, soc 40 to 47, energies 14 + 2 = 16, ac_charging_active"},
        {"unplugged and driven while the process is down",
         {"time 1767268800", "plug out", "energy 0 0 0", "soc 41"},
         {},
         "2026-01-01T10:00:00 to 2026-01-01T12:00:00, 7200 s, soc 40 to 47, energies 13 + 2 = 15, ac_charging_active"},
    };
    std::vector<std::string> before = kChargeCompleted;
    before.insert(before.end(), {"time 1767265200", "energy 13 2 0"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> whole = before;
        whole.insert(whole.end(), c.down.begin(), c.down.end());
        whole.insert(whole.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(Whole(whole), std::vector<std::string>{std::string("1: ") + c.closed});
        for (const Stop how : kStopsThatStore) {
            for (int order = 0; order < 24; ++order) {
                SCOPED_TRACE(std::string(Name(how)) + ", first exchange " + std::to_string(order));
                Whole(before);
                Restart(how, c.down, [order](std::vector<std::string>& lines) {
                    for (int n = 0; n < order; ++n) {
                        std::next_permutation(lines.begin(), lines.end());
                    }
                });
                Drive(c.after);
                EXPECT_EQ(Summaries(), std::vector<std::string>{std::string("1: ") + c.closed});
            }
        }
    }
}

/// The n-th ordering of the first exchange: its lines come sorted, and each
/// of their 24 orders has its n.
std::function<void(std::vector<std::string>&)> NthOrder(int n) {
    return [n](std::vector<std::string>& lines) {
        for (int step = 0; step < n; ++step) {
            std::next_permutation(lines.begin(), lines.end());
        }
    };
}

// While the process is down the driver unplugs, drives and plugs in
// elsewhere. The plug state after the start says plugged in, as before the
// stop; the energies below the session's tell that it ended: it closes at
// the first time after the start, and the new charge is a session of its
// own from that time, with the first exchange's readings.
TEST_F(EcsStopTest, ASessionThatEndedWhileTheProcessWasDownClosesAndTheNextOpens) {
    const std::vector<std::string> before = {"time 1767261600", "plug in",       "soc 40", "energy 5 1 1",
                                             "soc 45",          "energy 12 2 1", "soc 52"};
    const std::vector<std::string> down = {"time 1767265200", "plug out", "energy 0 0 0", "time 1767268800",
                                           "plug in",         "soc 30",   "energy 4 0 1"};
    const std::vector<std::string> after = {"soc 35", "energy 6 0 1", "time 1767272400", "plug out"};
    std::vector<std::string> whole = before;
    whole.insert(whole.end(), down.begin(), down.end());
    whole.insert(whole.end(), after.begin(), after.end());
    EXPECT_EQ(Whole(whole), (std::vector<std::string>{
                                "1: 2026-01-01T10:00:00 to 2026-01-01T11:00:00, 3600 s, soc 40 to 52, energies 12 + "
                                "2 = 14, ac_charging_active",
                                "2: 2026-01-01T12:00:00 to 2026-01-01T13:00:00, 3600 s, soc 30 to 35, energies 6 + "
                                "0 = 6, ac_charging_active"}));
    for (const Stop how : kStopsThatStore) {
        for (int order = 0; order < 24; ++order) {
            SCOPED_TRACE(std::string(Name(how)) + ", first exchange " + std::to_string(order));
            Whole(before);
            Restart(how, down, NthOrder(order));
            Drive(after);
            EXPECT_EQ(Summaries(),
                      (std::vector<std::string>{"1: 2026-01-01T10:00:00 to 2026-01-01T12:00:00, 7200 s, soc 40 to 52, "
                                                "energies 12 + 2 = 14, ac_charging_active",
                                                "2: 2026-01-01T12:00:00 to 2026-01-01T13:00:00, 3600 s, soc 30 to 35, "
                                                "energies 6 + 0 = 6, ac_charging_active"}));
        }
    }
}

// A process killed without kPrepSD (a crash, a power cut) keeps the
// sessions that were opened and closed before: a counter is never given
// twice, and the running session goes on with the vehicle's readings.
TEST_F(EcsStopTest, AKillKeepsTheSessionsOpenedAndClosedBeforeIt) {
    Drive(kChargeCompleted);
    Drive({"time 1767265200", "plug out", "energy 0 0 0"});
    Restart(Stop::kKillAlone, {}, NthOrder(0));
    const std::string first =
        "1: 2026-01-01T10:00:00 to 2026-01-01T11:00:00, 3600 s, soc 40 to 47, energies 12 + 2 = 14, "
        "ac_charging_active";
    EXPECT_EQ(Summaries(), std::vector<std::string>{first});

    Drive({"time 1767268800", "plug in", "soc 60", "energy 3 0 2"});
    Restart(Stop::kKillAlone, {}, NthOrder(5));
    Drive({"soc 62", "energy 4 0 2", "time 1767272400", "plug out"});
    EXPECT_EQ(Summaries(),
              (std::vector<std::string>{first,
                                        "2: 2026-01-01T12:00:00 to 2026-01-01T13:00:00, 3600 s, soc 60 to 62, "
                                        "energies 4 + 0 = 4, dc_charging_active"}));
}

// A plug-in before the process knows the vehicle's time opens its session
// when the time comes, as at a first start; the readings between them are
// held for it. After a stop the vehicle hands over a time field that held a
// zone alone: the process then has no time until the next one.
TEST_F(EcsStopTest, ReadingsBeforeTheFirstTimeGoToTheSessionItOpens) {
    const std::vector<std::string> after = {"plug in",         "soc 35", "energy 0 0 1", "soc 38",
                                            "time 1772443800", "soc 44", "energy 6 0 1", "plug out"};
    const std::vector<std::string> expected = {
        "1: 2026-03-02T09:30:00 to 2026-03-02T09:30:00, 0 s, soc 35 to 44, energies 6 + 0 = 6, ac_charging_active"};
    EXPECT_EQ(Whole(after), expected) << "a first start";
    for (const Stop how : kStopsThatStore) {
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(std::string(Name(how)) + ", first exchange " + std::to_string(order));
            Whole({"time 1772442000", "soc 50", "zone +02:00"});
            Restart(how, {}, NthOrder(order));
            Drive(after);
            EXPECT_EQ(Summaries(), expected);
        }
    }
    // Stops while the readings wait: they are stored, and the vehicle hands
    // its newest over again with the plug state, in any order.
    const auto at = [&after](std::size_t line) { return after.begin() + static_cast<std::ptrdiff_t>(line); };
    for (std::size_t gap = 1; gap < 5; ++gap) {
        for (std::size_t second = gap; second < 5; ++second) {
            for (const Stop how : kStopsThatStore) {
                for (int order = 0; order < 24; ++order) {
                    SCOPED_TRACE(std::string(Name(how)) + " after " + after[gap - 1] + " and " + after[second - 1] +
                                 ", first exchange " + std::to_string(order));
                    Whole({"time 1772442000", "soc 50", "zone +02:00"});
                    Restart(how, {}, NthOrder(0));
                    Drive({at(0), at(gap)});
                    Restart(how, {}, NthOrder(order));
                    Drive({at(gap), at(second)});
                    Restart(how, {}, NthOrder(23 - order));
                    Drive({at(second), after.end()});
                    EXPECT_EQ(Summaries(), expected);
                }
            }
        }
    }
}

// A kill without kPrepSD (a power cut) keeps of the running session what it
// learned before: its start, its kind and its energies, though the store
// then is older than its last readings. The vehicle hands its newest over
// again after the start; a reading equal to the one stored is its repeat
// only where nothing the session took came after that store.
TEST_F(EcsStopTest, AKillKeepsWhatTheRunningSessionLearned) {
    const struct {
        const char* what;
        std::vector<std::string> before;  // then SIGKILL
        std::vector<std::string> after;
    } cases[] = {
        {"energies equal to the closed session's last",
         {"time 1772442000", "plug in", "energy 0 0 1", "energy 2 0 1", "plug out", "plug in", "energy 0 0 1",
          "energy 2 0 1"},
         {"plug out"}},
        {"a state of charge equal to one before the plug-in",
         {"time 1772442000", "soc 70", "plug in", "soc 70"},
         {"plug out"}},
        {"its kind, the last reading not charging",
         {"time 1772442000", "plug in", "soc 40", "energy 0 0 1", "energy 6 0 1", "energy 6 0 0"},
         {"plug out"}},
        {"its kind, learned after its first energies",
         {"time 1772442000", "plug in", "energy 0 0 0", "energy 3 0 1", "energy 5 0 0"},
         {"plug out"}},
        {"its start state of charge",
         {"time 1772442000", "plug in", "soc 40", "energy 0 0 1", "soc 52", "energy 6 0 1"},
         {"time 1772445600", "plug out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> whole = c.before;
        whole.insert(whole.end(), c.after.begin(), c.after.end());
        const std::vector<std::string> expected = Whole(whole);
        for (int order = 0; order < 24; ++order) {
            SCOPED_TRACE("first exchange " + std::to_string(order));
            Whole(c.before);
            Restart(Stop::kKillAlone, {}, NthOrder(order));
            Drive(c.after);
            EXPECT_EQ(Summaries(), expected);
        }
    }
}

// SIGKILL at any gap of a session, in any order of the start's exchange:
// the histories are those of the lines without the kill.
TEST_F(EcsStopTest, AKillAtAnyGapKeepsTheSessions) {
    std::vector<std::string> completed = kChargeCompleted;
    completed.insert(completed.end(), {"time 1767265200", "energy 13 2 0", "time 1767268800", "plug out"});
    const std::vector<std::vector<std::string>> sessions = {
        completed,
        {"time 1772442000", "plug in", "energy 0 0 1", "energy 2 0 1", "plug out", "plug in", "energy 0 0 1",
         "energy 2 0 1", "plug out"},
        {"time 1772442000", "soc 70", "plug in", "soc 70", "plug out"},
        {"time 1772442000", "soc 30",          "plug in",      "soc 30",          "energy 0 0 2",
         "soc 35",          "energy 4 0 2",    "energy 5 0 0", "time 1772445600", "plug out",
         "energy 0 0 0",    "time 1772449200", "plug in",      "soc 50",          "energy 0 0 1",
         "soc 55",          "energy 3 1 1",    "soc 52",       "time 1772452800", "plug out"},
    };
    for (const auto& lines : sessions) {
        const std::vector<std::string> whole = Whole(lines);
        for (std::size_t gap = 1; gap < lines.size(); ++gap) {
            for (int order = 0; order < 24; ++order) {
                SCOPED_TRACE("SIGKILL after " + lines[gap - 1] + " (line " + std::to_string(gap) +
                             "), first exchange " + std::to_string(order));
                Whole({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(gap)});
                Restart(Stop::kKillAlone, {}, NthOrder(order));
                Drive({lines.begin() + static_cast<std::ptrdiff_t>(gap), lines.end()});
                ASSERT_EQ(Summaries(), whole);
            }
        }
    }
}

// The stores that keep it are a few a session, however many readings it
// takes: its opening, its first reading of each feed (the first state of
// charge its start, the first energies its kind here) and its close.
TEST_F(EcsStopTest, ASessionIsStoredAFewTimes) {
    Drive({"time 1772442000", "plug in"});
    for (int n = 0; n < 40; ++n) {
        Drive({"soc " + std::to_string(20 + n), "energy " + std::to_string(n) + " 0 1"});
    }
    Drive({"energy 40 0 0", "plug out"});
    EXPECT_EQ(environment.persistency.saves, 4);
}

/// Random vehicle lines of one or more sessions, ending unplugged.
std::vector<std::string> RandomLines(std::mt19937& random) {
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<std::string> lines;
    std::int64_t time = 1767261600;
    int soc = pick(5, 60);
    int battery = 0;
    int comfort = 0;
    bool plugged = false;
    const int count = pick(8, 30);
    for (int n = 0; n < count; ++n) {
        switch (pick(0, 9)) {
            case 0:
            case 1:
                time += pick(1, 60) * 60;
                lines.push_back("time " + std::to_string(time));
                break;
            case 2:
                plugged = pick(0, 3) != 0 ? !plugged : plugged;  // now and then the same state again
                lines.push_back(plugged ? "plug in" : "plug out");
                if (!plugged && pick(0, 1) == 0) {  // some vehicles count each session's energies from 0
                    battery = comfort = 0;
                    lines.push_back("energy 0 0 0");
                }
                break;
            case 3:
            case 4:
            case 5:
                soc = std::min(100, std::max(0, soc + pick(-3, 8)));
                lines.push_back("soc " + std::to_string(soc));
                break;
            default: {
                battery += pick(plugged ? 0 : -2, 6);
                battery = std::max(0, battery);
                comfort += pick(0, 1);
                static const char* const kKinds[] = {"", " 0", " 1", " 2"};
                lines.push_back("energy " + std::to_string(battery) + " " + std::to_string(comfort) +
                                kKinds[pick(0, 3)]);
                break;
            }
        }
    }
    time += 60;
    lines.insert(lines.end(), {"time " + std::to_string(time), "plug out"});
    return lines;
}

// The same vehicle lines give the same histories with a stop at any gaps
// between them, in each stop mode that stores, whatever the order of the
// first exchange after each start.
TEST_F(EcsStopTest, TheSameLinesGiveTheSameHistoriesWithStopsBetweenThem) {
    std::mt19937 random(7202);
    for (int sequence = 0; sequence < 40; ++sequence) {
        const std::vector<std::string> lines = RandomLines(random);
        const std::vector<std::string> whole = Whole(lines);
        std::vector<History> whole_histories;
        for (const auto& history : Histories()) {
            whole_histories.emplace_back(*history);
        }
        for (const int every : {1, 2, 0}) {  // a stop at every gap, at every other, at one
            const std::size_t one = std::uniform_int_distribution<std::size_t>(1, lines.size() - 1)(random);
            std::string played;
            Whole({});
            for (std::size_t n = 0; n < lines.size(); ++n) {
                if (n > 0 && (every == 0 ? n == one : n % static_cast<std::size_t>(every) == 0)) {
                    const Stop how = kStopsThatStore[random() % 3];
                    played += std::string("| ") + Name(how) + " |\n";
                    Restart(how, {}, [&random](std::vector<std::string>& exchange) {
                        std::shuffle(exchange.begin(), exchange.end(), random);
                    });
                }
                played += lines[n] + "\n";
                Drive({lines[n]});
            }
            ASSERT_EQ(Summaries(), whole) << played;
            for (std::size_t n = 0; n < whole.size(); ++n) {
                ASSERT_TRUE(*Histories()[n] == whole_histories[n]) << whole[n] << ": other values or flags\n" << played;
            }
        }
    }
}

// Start and end are local times: under a zone with summer time a session
// from 14:00 to 15:00 lasts 3600 s.
TEST_F(EcsTest, AnHourInSummerTimeLastsAnHour) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the zone is set up once
    EXPECT_EXIT(
        {
            setenv("TZ", "Europe/Berlin", 1);
            tzset();
            ECS recorder(nullptr);
            Clock().SetUnix(1720612800);  // 2024-07-10 14:00 in Berlin
            recorder.SetIsPlugConnected(true);
            Clock().SetUnix(1720612800 + 3600);
            recorder.SetIsPlugConnected(false);
            const auto history = Newest();
            std::exit(history && history->GetBeginnChargingSession() == "2024-07-10T14:00:00" &&
                              history->GetChargingSessionDuration() == 3600
                          ? 0
                          : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Start and end are local times without an offset, which read twice in the
// hour the clock repeats when summer time ends. A session counts the time
// that passed on both nights the clock changes under Europe/Berlin; one
// resumed from its stored start text reads that hour as its first pass.
// Returns the number of cases whose duration is wrong, each told on stderr.
int WrongDurationsUnderBerlinTime() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Case {
        const char* night;
        std::int64_t begin;  // the vehicle's time at plug-in, 0 for a session resumed from `resumed`
        const char* resumed;
        std::int64_t end;
        std::int64_t duration;
    };
    const Case cases[] = {
        {"back, 02:30 summer to 08:00 winter", 1792888200, "", 1792911600, 23400},
        {"back, 02:50 summer to 02:10 winter", 1792889400, "", 1792890600, 1200},
        {"back, 02:10 winter to 02:50 winter", 1792890600, "", 1792893000, 2400},
        {"forward, 01:30 winter to 03:30 summer", 1774744200, "", 1774747800, 3600},
        {"forward, 01:50 winter to 03:10 summer", 1774745400, "", 1774746600, 1200},
        {"back, resumed from 02:30, to 08:00 winter", 0, "2026-10-25T02:30:00", 1792911600, 23400},
        {"back, resumed from 02:50, to 02:10 winter", 0, "2026-10-25T02:50:00", 1792890600, 1200},
    };
    int wrong = 0;
    for (const Case& c : cases) {
        FakeEnvironment resumed_from;
        auto open = std::make_shared<History>("open");
        open->SetBeginnChargingSession(c.resumed);
        resumed_from.persistency.stored = Stored({open});
        resumed_from.persistency.has_stored = c.begin == 0;
        Clock().SetUnix(c.begin == 0 ? c.end : c.begin);
        ECS recorder(c.begin == 0 ? &resumed_from : nullptr);
        recorder.SetIsPlugConnected(true);
        Clock().SetUnix(c.end);
        recorder.SetIsPlugConnected(false);
        const auto histories = SmartChargingStatisticModel::Instance()->GetResource<History>().GetAll();
        const std::int64_t duration = histories.empty() ? -1 : histories.back()->GetChargingSessionDuration();
        if (duration != c.duration) {
            std::fprintf(stderr, "%s: %lld s\n", c.night, static_cast<long long>(duration));
            ++wrong;
        }
    }
    return wrong;
}

TEST_F(EcsTest, DurationsHoldOnTheNightsTheClockChanges) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the zone is set up once
    EXPECT_EXIT(std::exit(WrongDurationsUnderBerlinTime()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ecs
}  // namespace basic_functions
