#include "Adapter/someip/usercode/Proxy/proxy_charging_management_core_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "BasicFunctions/ecs/ecs.h"
#include "async/serial_dispatch_queue.h"
#include "com/testing/fake_provider.h"
#include "support/vehicle_service_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace plom {
namespace services {
namespace ChargingManagementCore {
namespace {

namespace cmc = qel::services::chargingmanagementcore;
using cmc::datatypes::DT_chargingPlugs_struct;
using test_support::Eventually;

constexpr std::uint16_t kChargingPlugsEvent = 0;

/// One entry per state; nullopt leaves plugConnectionState absent.
ChargingPlugs Plugs(std::initializer_list<std::optional<std::uint32_t>> states) {
    ChargingPlugs value;
    for (const auto& state : states) {
        DT_chargingPlugs_struct entry;
        if (state) {
            entry.plugConnectionState =
                cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{*state};
        }
        value.push_back(entry);
    }
    return value;
}

class PlugStateTest : public test_support::VehicleServiceTest {
protected:
    void SetUp() override {
        VehicleServiceTest::SetUp();
        recorder = std::make_unique<basic_functions::ecs::ECS>(nullptr);
        SetRecorderSource([this] { return recorder.get(); });
    }
    void TearDown() override {
        DrainQueue();
        SetRecorderSource(nullptr);
        VehicleServiceTest::TearDown();
    }

    /// The recorder's plug state, read on the queue's worker like every use of it.
    bool Connected() {
        bool connected = false;
        Queue().Sync([&] { connected = recorder->IsPlugConnected(); }, __FILE__, __LINE__, {});
        return connected;
    }
    void SetConnected(bool connected) {
        Queue().Sync([&] { recorder->SetIsPlugConnected(connected); }, __FILE__, __LINE__, {});
    }

    std::unique_ptr<basic_functions::ecs::ECS> recorder;
};

TEST_F(PlugStateTest, OnlyAFirstEntryWithStateOneIsPluggedIn) {
    struct Case {
        ChargingPlugs value;
        bool connected;
    };
    const Case cases[] = {
        {Plugs({1}), true},
        {Plugs({0}), false},
        {Plugs({2}), false},
        {Plugs({0xFFFFFFFF}), false},
        {Plugs({std::nullopt}), false},
        {Plugs({0, 1}), false},
        {Plugs({1, 0}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.connected));
        EXPECT_EQ(IsPlugConnected(c.value), c.connected);
        SetConnected(!c.connected);
        OnChargingPlugs(c.value);
        DrainQueue();
        EXPECT_EQ(Connected(), c.connected);
    }
}

TEST_F(PlugStateTest, EveryNonEmptyValuePostsOneJob) {
    const auto before = async::SerialDispatchQueue::JobCounter();
    OnChargingPlugs(Plugs({1}));
    OnChargingPlugs(Plugs({1}));
    OnChargingPlugs({});
    DrainQueue();
    // Two plug jobs and the drain.
    EXPECT_EQ(async::SerialDispatchQueue::JobCounter() - before, 3U);
    EXPECT_TRUE(Connected());
}

// A plug-in notified while a reset of the charging model pauses the queue
// reaches the recorder once the queue runs again.
TEST_F(PlugStateTest, APlugStateRefusedDuringAResetIsDeliveredAfterIt) {
    Queue().SetPause(true, true);
    OnChargingPlugs(Plugs({0}));
    OnChargingPlugs(Plugs({1}));
    Queue().SetPause(false, true);
    SampleHold::Process().Replay();
    DrainQueue();
    EXPECT_TRUE(Connected());

    // A later notification is applied after the one kept, which it supersedes.
    Queue().SetPause(true, true);
    OnChargingPlugs(Plugs({0}));
    Queue().SetPause(false, true);
    OnChargingPlugs(Plugs({1}));
    SampleHold::Process().Replay();
    DrainQueue();
    EXPECT_TRUE(Connected());
}

TEST_F(PlugStateTest, AJobFindingNoRecorderDoesNothing) {
    SetRecorderSource(nullptr);
    OnChargingPlugs(Plugs({1}));
    DrainQueue();
    EXPECT_FALSE(Connected());
}

TEST_F(PlugStateTest, ThePlugStateAtTheProviderReachesTheRecorder) {
    zul::com_testing::Fake_provider provider(cmc::ChargingManagementCore::interface_name(), "1", transport);
    provider.set_field(kChargingPlugsEvent, Plugs({1}));
    provider.offer();
    ChargingManagementCoreServiceProxyImpl adapter;
    adapter.Init();
    EXPECT_TRUE(Eventually([&] { return Connected(); }));
    EXPECT_TRUE(log.Contains("ChargingManagementCoreServiceProxyImpl object address"));
    EXPECT_TRUE(log.Contains("enter ChargingManagementCoreServiceProxyImpl init()"));
    provider.set_field(kChargingPlugsEvent, Plugs({0}));
    EXPECT_TRUE(Eventually([&] { return !Connected(); }));
    adapter.Stop();
}

}  // namespace
}  // namespace ChargingManagementCore
}  // namespace services
}  // namespace plom
