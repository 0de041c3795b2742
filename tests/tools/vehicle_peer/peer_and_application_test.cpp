// The peer against the application's own vehicle-service adapters, both on
// one in-process transport: what the peer sends reaches the models, what the
// application offers reaches the peer.
#include "Adapter/vehicle_services.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/charging_management_extended_sync_model/estimated_times_and_infos_element.h"
#include "BasicFunctions/ecs/ecs.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "BasicFunctions/time_model/time_element.h"
#include "BasicFunctions/time_model/time_model.h"
#include "async/serial_dispatch_queue.h"
#include "support/vehicle_service_fixture.h"
#include "tools/vehicle_peer/recording_output.h"
#include "vehicle_peer/vehicle_peer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zul {
namespace vehicle_peer {
namespace {

using basic_functions::smart_charging_statistic_model::ChargingHistorieElement;
using basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel;
using test_support::Eventually;
namespace sync_model = basic_functions::charging_management_extended_sync_model;

class PeerAndApplicationTest : public test_support::VehicleServiceTest {
protected:
    void SetUp() override {
        VehicleServiceTest::SetUp();
        SmartChargingStatisticModel::Reset();
        recorder = std::make_unique<basic_functions::ecs::ECS>(nullptr);
        plom::SomeipVehicleServices::Delegate delegate;
        delegate.session_recorder = [this] { return recorder.get(); };
        delegate.set_all_dtcs_passed = [this] { ++dtcs_passed; };
        services = std::make_unique<plom::SomeipVehicleServices>(std::move(delegate));
        services->SetParameterCallback([this](const Bytes& payload) {
            std::lock_guard<std::mutex> lock(mutex);
            coding_data_sets.push_back(payload);
        });
        services->InitProxies();
        services->InitSkeleton();
        peer = std::make_unique<Vehicle_peer>(transport, output);
        peer->Offer();
        ASSERT_EQ(peer->Execute("await subscribed 5").error, "");
    }
    void TearDown() override {
        peer.reset();
        services->StopDeliveries();
        services.reset();
        DrainQueue();
        OnWorker([this] { recorder.reset(); });
        sync_model::ChargingManagementExtendedSyncModel::Reset();
        SmartChargingStatisticModel::Reset();
        VehicleServiceTest::TearDown();
    }

    /// Carries out `command` and returns once the queue job of the
    /// notification it sends has run.
    void Run(const std::string& command) {
        const auto posted = plom::async::SerialDispatchQueue::JobCounter();
        ASSERT_EQ(peer->Execute(command).error, "") << command;
        ASSERT_TRUE(Eventually([&] { return plom::async::SerialDispatchQueue::JobCounter() > posted; })) << command;
        DrainQueue();
    }

    /// The recorded sessions, read on the worker.
    std::vector<ChargingHistorieElement> Sessions() {
        std::vector<ChargingHistorieElement> sessions;
        OnWorker([&] {
            for (const auto& history :
                 SmartChargingStatisticModel::Instance()->GetResource<ChargingHistorieElement>().GetAll()) {
                sessions.push_back(*history);
            }
        });
        return sessions;
    }

    std::unique_ptr<basic_functions::ecs::ECS> recorder;
    std::atomic<int> dtcs_passed{0};
    std::mutex mutex;
    std::vector<Bytes> coding_data_sets;
    std::unique_ptr<plom::SomeipVehicleServices> services;
    std::shared_ptr<Recording_output> output = std::make_shared<Recording_output>();
    std::unique_ptr<Vehicle_peer> peer;
};

// Time, plug in, state of charge, energies, a later time and unplug: one
// charging session with its start and end values.
TEST_F(PeerAndApplicationTest, APlugInAndOutRecordsOneSession) {
    Run("time 1767261600 00:00:00+02:00");  // 2026-01-01 10:00:00 UTC
    EXPECT_EQ(basic_functions::time_model::TimeModel::Instance().GetTime()->GetUnix(), 1767261600);
    EXPECT_EQ(basic_functions::time_model::TimeModel::Instance().GetTime()->GetTimeZoneOffset(), "+02:00");
    Run("plug in");
    auto sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1U);
    EXPECT_EQ(sessions[0].GetBeginnChargingSession(), "2026-01-01T10:00:00");
    EXPECT_EQ(sessions[0].GetEndChargingSession(), "");

    Run("soc 40");
    Run("energy 10 2 1");
    Run("soc 45");
    sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1U);
    EXPECT_EQ(sessions[0].GetStartSoc(), 40);
    EXPECT_EQ(sessions[0].GetEndSoc(), 45);
    EXPECT_EQ(sessions[0].GetChargingBatteryEnergy(), 10);

    Run("time 1767265200");
    Run("plug out");
    sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1U);
    EXPECT_EQ(sessions[0].GetEndChargingSession(), "2026-01-01T11:00:00");
    EXPECT_EQ(sessions[0].GetChargingSessionDuration(), 3600);
    EXPECT_EQ(sessions[0].GetChargingComfortEnergy(), 2);
    EXPECT_EQ(sessions[0].GetChargingEnergySum(), 12);
    EXPECT_EQ(sessions[0].GetChargingTypeString(), "ac_charging_active");
}

// The coding data set the peer hands over reaches the delegate's callback;
// its software composition, 0000 until a composition command, lets the
// monitors be reported passed.
TEST_F(PeerAndApplicationTest, ACodingDataSetIsHandedToTheApplication) {
    ASSERT_EQ(peer->Execute("coding 2=0A").error, "");
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !coding_data_sets.empty();
    }));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(coding_data_sets.back().size(), 73U);
    EXPECT_EQ(coding_data_sets.back()[2], 0x0A);
    EXPECT_GE(dtcs_passed.load(), 1);
}

// The peer sees the sync service's values and writes its estimated times.
TEST_F(PeerAndApplicationTest, ThePeerReadsAndWritesTheSyncService) {
    for (const char* field :
         {"activeChargingProfiles", "estimatedTimesAndInfos", "nextChargingTimers", "preferredChargingTimes"}) {
        EXPECT_EQ(output->FieldValues(field).at(0).dump(), "[]") << field;
    }
    Run("estimate id=7 isExternalServiceAvailable=true targetReachable=2");
    const auto replies = output->WaitFor([](const Json& j) { return j.value("call", "") == "estimate"; });
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].dump(), R"({"call":"estimate","method":"Set","returnCode":0,)"
                                 R"("value":[{"id":7,"isExternalServiceAvailable":true,"targetReachable":2}]})");
    // Subscribers see the application's echo first, then the value written.
    const auto values = output->FieldValues("estimatedTimesAndInfos", 3);
    ASSERT_GE(values.size(), 3U);
    EXPECT_EQ(values[1].dump(), R"([{"id":1,"isExternalServiceAvailable":true,"targetReachable":2}])");
    EXPECT_EQ(values[2].dump(), R"([{"id":7,"isExternalServiceAvailable":true,"targetReachable":2}])");
    OnWorker([] {
        const auto* estimated =
            sync_model::ChargingManagementExtendedSyncModel::Instance()->GetEstimatedTimesAndInfos();
        EXPECT_TRUE(estimated->IsExternalServiceAvailable());
        EXPECT_EQ(estimated->GetTargetReachable(), basic_functions::charging_management_extended_model::
                                                       NextChargingTimerElement::TargetReachable::notReachable);
    });
}

}  // namespace
}  // namespace vehicle_peer
}  // namespace zul
