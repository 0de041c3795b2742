#include "Adapter/vehicle_services.h"

#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/ecs/ecs.h"
#include "com/testing/fake_provider.h"
#include "com/testing/test_client.h"
#include "support/vehicle_service_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plom {
namespace {

namespace cmc = qel::services::chargingmanagementcore;
namespace ddd = qel::services::diagnosticdatadistribution;
namespace cmes = qel::services::chargingmanagementextendedsync;
using Bytes = std::vector<std::uint8_t>;
using test_support::Eventually;

class VehicleServicesTest : public test_support::VehicleServiceTest {
protected:
    void TearDown() override {
        services.reset();
        DrainQueue();
        basic_functions::charging_management_extended_sync_model::ChargingManagementExtendedSyncModel::Reset();
        VehicleServiceTest::TearDown();
    }

    void Make() {
        SomeipVehicleServices::Delegate delegate;
        delegate.session_recorder = [this] { return &recorder; };
        delegate.set_all_dtcs_passed = [this] { ++dtcs_passed; };
        services = std::make_unique<SomeipVehicleServices>(std::move(delegate));
        services->SetParameterCallback([this](const Bytes& payload) {
            std::lock_guard<std::mutex> lock(mutex);
            payloads.push_back(payload);
        });
    }

    /// The recorder's plug state, read on the queue's worker like every use of it.
    bool Connected() {
        bool connected = false;
        Queue().Sync([&] { connected = recorder.IsPlugConnected(); }, __FILE__, __LINE__, {});
        return connected;
    }

    basic_functions::ecs::ECS recorder{nullptr};
    std::atomic<int> dtcs_passed{0};
    std::mutex mutex;
    std::vector<Bytes> payloads;
    std::unique_ptr<SomeipVehicleServices> services;
};

// The coding data set read from the vehicle reaches the environment's
// takeover callback, the plug state its recorder, and the sync service is
// offered with its first values.
TEST_F(VehicleServicesTest, ReadsAndPublicationsReachTheEnvironment) {
    zul::com_testing::Fake_provider core(cmc::ChargingManagementCore::interface_name(), "1", transport);
    cmc::datatypes::DT_chargingPlugs_struct plug;
    plug.plugConnectionState = cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{1};
    core.set_field(0, std::vector<cmc::datatypes::DT_chargingPlugs_struct>{plug});
    core.offer();

    zul::com_testing::Fake_provider data(ddd::DiagnosticDataDistribution::interface_name(), "1", transport);
    Bytes record(16, 0);
    record.push_back(0x5A);
    record.insert(record.end(), 4, 0);
    data.answer(1, [&](const ac::com::runtime::Payload& request) {
        ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output output;
        output.result.diagnosticData = request.at(3) == 0 ? Bytes{0x00, 0x00} : record;
        ac::com::runtime::Reply reply;
        reply.payload = zul::com_testing::Encode(output);
        return reply;
    });
    data.set_field(0, std::vector<ddd::datatypes::DT_dataValuesHash_struct>(1));
    data.offer();

    Make();
    services->InitProxies();
    services->InitSkeleton();
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !payloads.empty();
    }));
    EXPECT_EQ(payloads.front(), Bytes{0x5A});
    EXPECT_EQ(dtcs_passed.load(), 1);
    EXPECT_TRUE(Eventually([&] { return Connected(); }));

    zul::com_testing::Test_client client(cmes::ChargingManagementExtendedSync::interface_name(),
                                         "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance", transport);
    const auto profiles = client.call_for<std::vector<cmes::datatypes::DT_activeChargingProfiles_struct>>(0);
    EXPECT_TRUE(profiles.empty());

    services->StopDeliveries();
    core.set_field(0, std::vector<cmc::datatypes::DT_chargingPlugs_struct>(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DrainQueue();
    EXPECT_TRUE(Connected());
}

TEST_F(VehicleServicesTest, APlugStateKeptDuringAResetIsDeliveredWhenTheQueueResumes) {
    zul::com_testing::Fake_provider core(cmc::ChargingManagementCore::interface_name(), "1", transport);
    core.offer();
    Make();
    services->InitProxies();
    ASSERT_TRUE(Eventually([&] { return log.Contains("subscribes to Service_ChargingManagementCore"); }));
    Queue().SetPause(true, true);
    cmc::datatypes::DT_chargingPlugs_struct plug;
    plug.plugConnectionState = cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{1};
    core.set_field(0, std::vector<cmc::datatypes::DT_chargingPlugs_struct>{plug});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Queue().SetPause(false, true);
    services->QueueResumed();
    DrainQueue();
    EXPECT_TRUE(Connected());
}

// Built, then started, in the order ChargingManagementCore,
// SmartChargingStatisticSync, Time, UnitMaster, DisplaySpeed, Positioning,
// DiagnosticDataDistribution.
TEST_F(VehicleServicesTest, AdaptersAreBuiltAndStartedInServiceOrder) {
    const std::vector<std::string> order = {
        "ChargingManagementCoreServiceProxyImpl",
        "SmartChargingStatisticSyncServiceProxyImpl",
        "TimeServiceProxyImpl",
        "UnitMasterServiceProxyImpl",
        "DisplaySpeedServiceProxyImpl",
        "PositioningServiceProxyImpl",
        "DiagnosticDataDistributionServiceProxyImpl",
    };
    const auto logged = [&](const std::string& suffix) {
        std::vector<std::string> names;
        for (const auto& message : log.Texts()) {
            for (const auto& name : order) {
                if (message.find(name + suffix) != std::string::npos) {
                    names.push_back(name);
                }
            }
        }
        return names;
    };
    Make();
    EXPECT_EQ(logged(" object address"), order);
    services->InitProxies();
    EXPECT_EQ(logged(" init()"), order);
}

}  // namespace
}  // namespace plom
