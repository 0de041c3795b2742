/*
 * Checks SomeipVehicleServices end to end, using fake providers and test clients on the fixture's
 * transport. Make builds the services with a delegate that hands out the fixture's recorder and
 * counts DTC-passed calls, plus a parameter callback that collects payloads. InitProxies then
 * subscribes to the vehicle's services, and InitSkeleton offers the extended sync service. The
 * recorder and the models are read and written only on the queue's worker, through Sync or
 * OnWorker. Values that arrive while the queue is paused or blocked must be replayed once
 * QueueResumed is called. Each test ends with StopDeliveries and DrainQueue, so no delivery
 * outlives it.
 */
#include "Adapter/vehicle_services.h"

#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/usercode/Proxy/proxy_charging_management_core_user_code.h"
#include "Adapter/someip/usercode/Proxy/proxy_positioning_user_code.h"
#include "Adapter/someip/usercode/Proxy/proxy_smart_charging_statistic_sync_user_code.h"
#include "Adapter/someip/usercode/Proxy/proxy_time_user_code.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/ecs/ecs.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "BasicFunctions/time_model/date_time.h"
#include "BasicFunctions/time_model/time_model.h"
#include "com/testing/fake_provider.h"
#include "com/testing/test_client.h"
#include "support/vehicle_service_fixture.h"

#include <atomic>
#include <future>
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
    // Order matters: the services go first, the queue then runs off what they left, and the sync
    // model singleton is reset so the next test starts from a new one.
    void TearDown() override {
        services.reset();
        DrainQueue();
        basic_functions::charging_management_extended_sync_model::ChargingManagementExtendedSyncModel::Reset();
        VehicleServiceTest::TearDown();
    }

    // Must run before InitProxies or InitSkeleton, which use the services object it builds.
    void Make() {
        SomeipVehicleServices::Delegate delegate;
        // The lambda reads `recorder` on every call, so a recorder replaced later, as in the
        // rebuild test, is the one the services use from then on.
        delegate.session_recorder = [this] { return recorder.get(); };
        // Counted atomically because the hook may run off the test thread.
        delegate.set_all_dtcs_passed = [this] { ++dtcs_passed; };
        services = std::make_unique<SomeipVehicleServices>(std::move(delegate));
        // The parameter callback may run on another thread, so payloads are guarded by the mutex
        // the tests also lock to read them.
        services->SetParameterCallback([this](const Bytes& payload) {
            std::lock_guard<std::mutex> lock(mutex);
            payloads.push_back(payload);
        });
    }

    /// The recorder's plug state, read on the queue's worker like every use of it.
    bool Connected() {
        bool connected = false;
        // Sync waits for the job, so the value is set before it is returned.
        Queue().Sync([&] { connected = recorder->IsPlugConnected(); }, __FILE__, __LINE__, {});
        return connected;
    }

    // Replaced in place by the rebuild test's `run`; the delegate above always reads the current
    // one.
    std::unique_ptr<basic_functions::ecs::ECS> recorder = std::make_unique<basic_functions::ecs::ECS>(nullptr);
    std::atomic<int> dtcs_passed{0};
    std::mutex mutex;
    std::vector<Bytes> payloads;
    std::unique_ptr<SomeipVehicleServices> services;
};

// The coding data set read from the vehicle reaches the environment's
// takeover callback, the plug state its recorder, and the sync service is
// offered with its first values.
TEST_F(VehicleServicesTest, ReadsAndPublicationsReachTheEnvironment) {
    // Offered before the services exist, so the plug state (1) in field 0 is already there when
    // the proxy subscribes.
    zul::com_testing::Fake_provider core(cmc::ChargingManagementCore::interface_name(), "1", transport);
    cmc::datatypes::DT_chargingPlugs_struct plug;
    plug.plugConnectionState = cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{1};
    core.set_field(0, std::vector<cmc::datatypes::DT_chargingPlugs_struct>{plug});
    core.offer();

    zul::com_testing::Fake_provider data(ddd::DiagnosticDataDistribution::interface_name(), "1", transport);
    // A 21-byte record: 16 zero bytes, one marker byte, then 4 zero bytes.
    Bytes record(16, 0);
    record.push_back(0x5A);
    record.insert(record.end(), 4, 0);
    // Method 1 is getDiagnosticDataValues; the reply depends on request byte 3, with two zero
    // bytes when it is 0 and the record otherwise.
    data.answer(1, [&](const ac::com::runtime::Payload& request) {
        ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output output;
        output.result.diagnosticData = request.at(3) == 0 ? Bytes{0x00, 0x00} : record;
        ac::com::runtime::Reply reply;
        reply.payload = zul::com_testing::Encode(output);
        return reply;
    });
    // One default hash entry in field 0.
    data.set_field(0, std::vector<ddd::datatypes::DT_dataValuesHash_struct>(1));
    data.offer();

    Make();
    services->InitProxies();
    services->InitSkeleton();
    // Eventually polls until payloads arrive, since the reads run on other threads.
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !payloads.empty();
    }));
    // Only the single byte at offset 16 of the record reaches the parameter callback.
    EXPECT_EQ(payloads.front(), Bytes{0x5A});
    // The DTC hook has run exactly once by the time the payload arrived.
    EXPECT_EQ(dtcs_passed.load(), 1);
    EXPECT_TRUE(Eventually([&] { return Connected(); }));

    // The skeleton's instance is reached through the transport; method 0 returns the first, empty
    // list of active profiles.
    zul::com_testing::Test_client client(cmes::ChargingManagementExtendedSync::interface_name(),
                                         "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance", transport);
    const auto profiles = client.call_for<std::vector<cmes::datatypes::DT_activeChargingProfiles_struct>>(0);
    EXPECT_TRUE(profiles.empty());

    // After StopDeliveries, a default plug entry sent by the provider must not reach the recorder.
    // The sleep gives it time to arrive, and the drain runs anything it queued, so the recorder
    // still reports connected.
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
    // The plug value is sent only after the subscription is logged; otherwise it could be lost
    // before the proxy listens.
    ASSERT_TRUE(Eventually([&] { return log.Contains("subscribes to Service_ChargingManagementCore"); }));
    // While the queue is paused, the plug state is received but not applied.
    Queue().SetPause(true, true);
    cmc::datatypes::DT_chargingPlugs_struct plug;
    plug.plugConnectionState = cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{1};
    core.set_field(0, std::vector<cmc::datatypes::DT_chargingPlugs_struct>{plug});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Unpausing alone is not enough; QueueResumed delivers the kept value, and the drain applies
    // it.
    Queue().SetPause(false, true);
    services->QueueResumed();
    DrainQueue();
    EXPECT_TRUE(Connected());
}

// A rebuild of the charging model pauses the queue and drops what waits in
// it: the latest value of each feed, queued before it or sent while it runs,
// is applied once the queue runs again, in the order the values came. The
// readings before the unplug belong to the session it closes at the time
// sent before it.
TEST_F(VehicleServicesTest, EveryFeedsValueARebuildDropsOrRefusesIsAppliedOnceTheQueueRuns) {
    namespace scss = services::SmartChargingStatisticSync;
    using basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel;
    // The clock's starting value, in seconds.
    constexpr std::int64_t kOpened = 1709287200;  // s, 2024-03-01 10:00 UTC
    // One hour after kOpened; every value below is sent at this time.
    constexpr std::int64_t kSent = kOpened + 3600;
    // Method index of SetEstimatedTimesAndInfos on the extended sync service.
    constexpr std::uint16_t kSetEstimatedTimesAndInfos = 2;

    Make();
    services->InitSkeleton();
    // A feed whose position is checked at the end; it is cleared at the end of the test because it
    // is set globally.
    auto position_feed =
        std::make_shared<services::Positioning::PositionFeed>([] { return std::int64_t{1}; }, [](std::int64_t) {});
    services::Positioning::SetPositionFeed(position_feed);
    zul::com_testing::Test_client sync_client(cmes::ChargingManagementExtendedSync::interface_name(),
                                              "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance",
                                              transport);
    // Sends one value per feed, in this order: time, state of charge, energies, position,
    // estimated start hour (by method call), and last an unplug (one default plug entry). Later
    // readings must land in the session the unplug closes.
    const auto send_all = [&] {
        qel::services::time::datatypes::DT_times_struct time;
        time.type = qel::services::time::datatypes::DT_Time_times_type{1};
        time.unixTime = static_cast<std::uint64_t>(kSent);
        services::Time::OnTimes({time});
        scss::ExtendedInformation soc;
        soc.currentSoc = 40U;
        scss::OnChargingExtendedInformations({soc});
        scss::CoreInformation energy;
        energy.chargingBatteryEnergy = 12U;
        energy.chargingComfortEnergy = 1U;
        scss::OnChargingCoreInformations({energy});
        services::Positioning::Position position;
        position.latitude = 48.1;
        position.longitude = 11.5;
        position.accuracy = 10.0F;
        services::Positioning::OnPositions({position});
        cmes::datatypes::DT_estimatedTimesAndInfos_struct estimate;
        estimate.estimatedStartTimeHour = 5U;
        const auto reply = sync_client.call(kSetEstimatedTimesAndInfos,
                                            zul::com_testing::Encode(std::vector<decltype(estimate)>{estimate}));
        EXPECT_EQ(reply.kind, ac::com::runtime::Reply::Kind::ok);
        services::ChargingManagementCore::OnChargingPlugs(services::ChargingManagementCore::ChargingPlugs(1));
    };

    // The same values are lost in both ways a rebuild can lose them: queued and then dropped by
    // the pause, or arriving while the queue is paused.
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "queued, then dropped by the pause" : "sent while paused");
        // Each pass starts on the worker with no histories, the clock at kOpened, the plug in and
        // the start hour at 0.
        OnWorker([this] {
            SmartChargingStatisticModel::Reset();
            basic_functions::time_model::TimeModel::Instance().GetTime()->SetUnix(kOpened);
            recorder->SetIsPlugConnected(true);
            basic_functions::charging_management_extended_sync_model::ChargingManagementExtendedSyncModel::Instance()
                ->GetEstimatedTimesAndInfos()
                ->SetEstimatedStartTimeHour(0);
        });
        if (queued) {
            // The rebuild's job holds the worker while the values queue behind it.
            std::promise<void> release;
            // The shared future lets the job wait without owning the promise, so the worker stays
            // blocked until release is set.
            Queue().Async(__FILE__, __LINE__, [done = release.get_future().share()] { done.wait(); }, {});
            send_all();
            Queue().SetPause(true, true);
            // Setting the value releases the worker only after the pause has dropped the queued
            // deliveries.
            release.set_value();
        } else {
            Queue().SetPause(true, true);
            send_all();
        }
        Queue().SetPause(false, true);
        // QueueResumed replays the latest value of each feed, and DrainQueue applies them before
        // the checks below.
        services->QueueResumed();
        DrainQueue();

        OnWorker([&] {
            // The time sent replaced the opening time.
            EXPECT_EQ(basic_functions::time_model::TimeModel::Instance().GetTime()->GetUnix(), kSent);
            EXPECT_FALSE(recorder->IsPlugConnected());
            int histories = 0;
            // The unplug closed exactly one session, with the reading and energies sent before it,
            // ending at kSent formatted in local time.
            SmartChargingStatisticModel::Instance()->EachElement<scss::ChargingHistorieElement>(
                [&](const scss::ChargingHistorieElement& history) {
                    ++histories;
                    EXPECT_EQ(history.GetEndSoc(), 40);
                    EXPECT_EQ(history.GetChargingBatteryEnergy(), 12);
                    EXPECT_EQ(history.GetChargingComfortEnergy(), 1);
                    EXPECT_EQ(history.GetEndChargingSession(),
                              basic_functions::time_model::GetDateTimeString(
                                  basic_functions::time_model::GetLocalTime(kSent).first));
                });
            EXPECT_EQ(histories, 1);
            // The position reached the feed; a missing latitude reads as 0.0 and fails.
            EXPECT_EQ(position_feed->LastPosition().latitude.value_or(0.0), 48.1);
            EXPECT_EQ(basic_functions::charging_management_extended_sync_model::ChargingManagementExtendedSyncModel::
                          Instance()
                              ->GetEstimatedTimesAndInfos()
                              ->GetEstimatedStartTimeHour(),
                      5U);
        });
    }
    // Deliveries stop and the queue drains before the global position feed is cleared.
    services->StopDeliveries();
    DrainQueue();
    services::Positioning::SetPositionFeed(nullptr);
}

// What the vehicle sends while the charging model is rebuilt applies as it
// does without the rebuild: each row's lines go once with the queue running
// and once during a pause, as a rebuild makes it, from the same session
// under way; the time, its zone and the sessions recorded agree.
TEST_F(VehicleServicesTest, LinesSentDuringARebuildApplyAsWithoutIt) {
    namespace scss = services::SmartChargingStatisticSync;
    using basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel;
    using basic_functions::time_model::TimeModel;
    // The clock's starting value, in seconds.
    constexpr std::int64_t kOpened = 1800000000;  // s, 2027-01-15 08:00 UTC
    // Three days (259200 s) after kOpened.
    constexpr std::int64_t kLater = 1800259200;   // 2027-01-18 08:00
    // Ten minutes after kOpened.
    constexpr std::int64_t kSoon = kOpened + 600;
    enum class Kind { kTime, kZone, kPlug, kSoc };
    struct Line {
        Kind kind;
        std::int64_t value;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
    };
    // Each case mixes times, a zone alone, plug changes and readings in an order where applying
    // them in a different order would change the result.
    const Case cases[] = {
        {"a time, its zone alone, an unplug", {{Kind::kTime, kLater}, {Kind::kZone, 1}, {Kind::kPlug, 0}}},
        {"an unplug and a plug-in",
         {{Kind::kSoc, 40},
          {Kind::kPlug, 0},
          {Kind::kSoc, 45},
          {Kind::kTime, kLater},
          {Kind::kPlug, 1},
          {Kind::kSoc, 50}}},
        {"a connector that bounces",
         {{Kind::kPlug, 0}, {Kind::kPlug, 1}, {Kind::kSoc, 50}, {Kind::kPlug, 1}, {Kind::kPlug, 0}, {Kind::kPlug, 1}}},
        {"a reading, a time, a reading", {{Kind::kSoc, 40}, {Kind::kTime, kSoon}, {Kind::kSoc, 45}}},
        {"a time, a reading, a zone alone", {{Kind::kTime, kSoon}, {Kind::kSoc, 40}, {Kind::kZone, 1}}},
    };
    // A time line sets only unixTime; a zone line sets only the offset, so value 1 gives
    // "00:00:00+01:00". A plug line sends its value as the connection state, and a soc line sends
    // it as the current state of charge.
    const auto send = [](const Line& line) {
        switch (line.kind) {
            case Kind::kTime:
            case Kind::kZone: {
                qel::services::time::datatypes::DT_times_struct time;
                time.type = qel::services::time::datatypes::DT_Time_times_type{1};
                if (line.kind == Kind::kTime) {
                    time.unixTime = static_cast<std::uint64_t>(line.value);
                } else {
                    time.timeZoneOffset = "00:00:00+0" + std::to_string(line.value) + ":00";
                }
                services::Time::OnTimes({time});
                break;
            }
            case Kind::kPlug: {
                cmc::datatypes::DT_chargingPlugs_struct plug;
                plug.plugConnectionState = cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{
                    static_cast<std::uint32_t>(line.value)};
                services::ChargingManagementCore::OnChargingPlugs({plug});
                break;
            }
            case Kind::kSoc: {
                scss::ExtendedInformation soc;
                soc.currentSoc = static_cast<std::uint32_t>(line.value);
                scss::OnChargingExtendedInformations({soc});
                break;
            }
        }
    };
    // The time, the zone, and each session's start, end, duration and last
    // state of charge.
    const auto run = [&](const std::vector<Line>& lines, bool rebuilt) {
        // A new recorder, clock and zone for each run, so the run with the rebuild and the run
        // without it start alike.
        OnWorker([this] {
            recorder.reset();
            recorder = std::make_unique<basic_functions::ecs::ECS>(nullptr);
            TimeModel::Instance().GetTime()->SetUnix(kOpened);
            TimeModel::Instance().GetTime()->ParseAndSetTimeZoneOffset("00:00:00Z");
        });
        // Plugs in with a reading of 30 and drains, so a session is under way before the case's
        // lines arrive.
        for (const Line& line : {Line{Kind::kPlug, 1}, Line{Kind::kSoc, 30}}) {
            send(line);
        }
        DrainQueue();
        // Sends the case's lines through the fixture, with `rebuilt` choosing between the running
        // queue and the paused path.
        SendAndApply(
            [&] {
                for (const Line& line : lines) {
                    send(line);
                }
            },
            rebuilt);
        std::vector<std::string> state;
        // State is read on the worker: the time followed by its zone, then one "<begin> to <end>
        // (<duration> s): <soc>" line for each history.
        OnWorker([&] {
            state.push_back(std::to_string(TimeModel::Instance().GetTime()->GetUnix()) +
                            TimeModel::Instance().GetTime()->GetTimeZoneOffset());
            SmartChargingStatisticModel::Instance()->EachElement<scss::ChargingHistorieElement>(
                [&](const scss::ChargingHistorieElement& history) {
                    state.push_back(history.GetBeginnChargingSession() + " to " + history.GetEndChargingSession() +
                                    " (" + std::to_string(history.GetChargingSessionDuration()) +
                                    " s): " + std::to_string(history.GetEndSoc()));
                });
        });
        return state;
    };

    Make();
    // Each case must give the same state with and without the rebuild.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto without = run(c.lines, false);
        EXPECT_EQ(run(c.lines, true), without);
    }
    // The unplug closes the first session with the reading before it, at the
    // time before it; the plug-in opens the next at the time sent since.
    EXPECT_EQ(run(cases[1].lines, true),
              (std::vector<std::string>{std::to_string(kLater), "2027-01-15T08:00:00 to 2027-01-15T08:00:00 (0 s): 40",
                                        "2027-01-18T08:00:00 to  (0 s): 50"}));
    // Stops deliveries and drains so nothing reaches the models after the test.
    services->StopDeliveries();
    DrainQueue();
}

// Built, then started, in the order ChargingManagementCore,
// SmartChargingStatisticSync, Time, UnitMaster, DisplaySpeed, Positioning,
// DiagnosticDataDistribution.
TEST_F(VehicleServicesTest, AdaptersAreBuiltAndStartedInServiceOrder) {
    // The order in which the proxy adapters must be built and then started.
    const std::vector<std::string> order = {
        "ChargingManagementCoreServiceProxyImpl",
        "SmartChargingStatisticSyncServiceProxyImpl",
        "TimeServiceProxyImpl",
        "UnitMasterServiceProxyImpl",
        "DisplaySpeedServiceProxyImpl",
        "PositioningServiceProxyImpl",
        "DiagnosticDataDistributionServiceProxyImpl",
    };
    // Collects, in log order, each adapter name followed by `suffix`; a name logged twice appears
    // twice and fails the comparison.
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
    // Building the services logs each adapter's object address in service order.
    EXPECT_EQ(logged(" object address"), order);
    services->InitProxies();
    // InitProxies starts them in the same order.
    EXPECT_EQ(logged(" init()"), order);
}

}  // namespace
}  // namespace plom
