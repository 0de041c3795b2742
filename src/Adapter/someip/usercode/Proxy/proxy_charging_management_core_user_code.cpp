#include "Adapter/someip/usercode/Proxy/proxy_charging_management_core_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"
#include "BasicFunctions/ecs/ecs.h"
#include "async/dispatch_queue.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace plom {
namespace services {
namespace ChargingManagementCore {

namespace {

constexpr std::uint32_t kPluggedIn = 1;

/// A flag the queue refused, with the number of its notification: a job of
/// a later notification makes it stale.
struct PendingPlugState {
    bool connected;
    std::uint64_t number;
};

std::mutex s_mutex;
RecorderSource s_recorder_source;
std::uint64_t s_notifications{0};
std::optional<PendingPlugState> s_pending;

basic_functions::ecs::ECS* Recorder() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_recorder_source ? s_recorder_source() : nullptr;
}

void ApplyPlugState(bool connected) {
    if (auto* recorder = Recorder()) {
        recorder->SetIsPlugConnected(connected);
    }
}

void PlugStateJob(bool connected, std::uint64_t number) {
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_pending && s_pending->number < number) {
            s_pending.reset();
        }
    }
    ApplyPlugState(connected);
}

void PostPendingDelivery() {
    if (auto* queue = async::IDispatchQueue::SharedQueue()) {
        queue->Async(__FILE__, __LINE__,
                     [] {
                         std::optional<PendingPlugState> pending;
                         {
                             std::lock_guard<std::mutex> lock(s_mutex);
                             pending = std::exchange(s_pending, std::nullopt);
                         }
                         if (pending) {
                             ApplyPlugState(pending->connected);
                         }
                     },
                     {});
    }
}

// Runs under the queue's lock (refused or cleared job): it must not call the
// queue. A resume takes that lock too, so it finds the flag kept.
void KeepPending(bool connected, std::uint64_t number) {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_pending || s_pending->number < number) {
        s_pending = PendingPlugState{connected, number};
    }
}

}  // namespace

void SetRecorderSource(RecorderSource source) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_recorder_source = std::move(source);
}

bool IsPlugConnected(const ChargingPlugs& value) {
    if (value.empty()) {
        return false;
    }
    const auto& state = value.front().plugConnectionState;
    return state.has_value() && static_cast<std::uint32_t>(state.value()) == kPluggedIn;
}

void OnChargingPlugs(const ChargingPlugs& value) {
    if (value.empty()) {
        return;
    }
    const bool connected = IsPlugConnected(value);
    std::uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        number = ++s_notifications;
    }
    auto* queue = async::IDispatchQueue::SharedQueue();
    if (queue == nullptr) {
        return;
    }
    queue->Async(
        __FILE__, __LINE__, [connected, number] { PlugStateJob(connected, number); },
        [connected, number] { KeepPending(connected, number); });
}

void DeliverPendingPlugState() {
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        pending = s_pending.has_value();
    }
    if (pending) {
        PostPendingDelivery();
    }
}

}  // namespace ChargingManagementCore

void ChargingManagementCore::ChargingManagementCoreServiceProxyImpl::InitUser() {
    SetRecivedchargingPlugsHandler(&ChargingManagementCore::OnChargingPlugs);
}

}  // namespace services
}  // namespace plom
