// Time from a plug-in sent by a ChargingManagementCore provider to the start
// of the charging session on the shared queue: receive handler, plug-state
// job, session recorder, statistic model notification.
#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"
#include "Adapter/someip/usercode/Proxy/proxy_charging_management_core_user_code.h"
#include "BasicFunctions/ecs/ecs.h"
#include "BasicFunctions/model/model_lambda_observer.h"
#include "BasicFunctions/model/observer_reference.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "BasicFunctions/time_model/time_model.h"
#include "async/serial_dispatch_queue.h"
#include "com/runtime/component_singleton.h"
#include "com/testing/fake_provider.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

namespace cmc = qel::services::chargingmanagementcore;
using basic_functions::smart_charging_statistic_model::ChargingHistorieElement;
using basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel;

std::vector<cmc::datatypes::DT_chargingPlugs_struct> Plugs(std::uint32_t state) {
    cmc::datatypes::DT_chargingPlugs_struct entry;
    entry.plugConnectionState = cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{state};
    return {entry};
}

/// Counts the statistic model's history notifications (add: a session started).
class SessionEvents {
public:
    void Note() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    void WaitFor(std::uint64_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_count >= count; });
    }
    std::uint64_t Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_count{0};
};

void BM_PlugInToSessionStart(benchmark::State& state) {
    ac::com::runtime::Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>());
    basic_functions::time_model::TimeModel::Instance().GetTime()->SetUnix(1709287200);  // 2024-03-01T10:00:00Z
    SmartChargingStatisticModel::Reset();

    SessionEvents added;
    SessionEvents updated;
    basic_functions::model::ModelLambdaObserver observer([&](const std::string&) { added.Note(); },
                                                         [&](const std::string&) { updated.Note(); },
                                                         [](const std::string&) {});
    basic_functions::model::ObserverReference<ChargingHistorieElement> registration(
        &observer, &SmartChargingStatisticModel::Instance()->GetObservable<ChargingHistorieElement>());

    auto recorder = std::make_unique<basic_functions::ecs::ECS>(nullptr);
    plom::services::ChargingManagementCore::SetRecorderSource([&] { return recorder.get(); });
    zul::com_testing::Fake_provider provider(cmc::ChargingManagementCore::interface_name(), "1");
    provider.set_field(0, Plugs(0));
    provider.offer();
    plom::services::ChargingManagementCore::ChargingManagementCoreServiceProxyImpl adapter;
    adapter.Init();

    for (auto _ : state) {
        const auto sessions = added.Count();
        const auto start = std::chrono::steady_clock::now();
        provider.set_field(0, Plugs(1));
        added.WaitFor(sessions + 1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Unplug (the session closes) before the next plug-in.
        const auto closes = updated.Count();
        provider.set_field(0, Plugs(0));
        updated.WaitFor(closes + 1);
    }
    adapter.Stop();
    plom::async::IDispatchQueue::SharedQueue()->Sync([] {}, __FILE__, __LINE__, {});
    plom::services::ChargingManagementCore::SetRecorderSource(nullptr);
    plom::async::IDispatchQueue::SetSharedQueue(nullptr);
    recorder.reset();
}
BENCHMARK(BM_PlugInToSessionStart)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace
