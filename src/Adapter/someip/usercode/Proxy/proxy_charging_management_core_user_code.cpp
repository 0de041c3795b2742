/*
 * Turns chargingPlugs notifications into a plug-connected flag and posts it through SampleHold.
 * The posted job later passes the flag to whatever recorder the registered source returns.
 * InitUser registers the handler.
 */
#include "Adapter/someip/usercode/Proxy/proxy_charging_management_core_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "BasicFunctions/ecs/ecs.h"

#include <cstdint>
#include <mutex>
#include <utility>

namespace plom {
namespace services {
namespace ChargingManagementCore {

namespace {

// The plugConnectionState number that counts as plugged in; any other value, or a missing one,
// reads as not connected.
constexpr std::uint32_t kPluggedIn = 1;

std::mutex s_mutex;
RecorderSource s_recorder_source;

basic_functions::ecs::ECS* Recorder() {
    std::lock_guard<std::mutex> lock(s_mutex);
    // The source is called under the lock, so SetRecorderSource cannot replace it mid-call. An
    // unset source gives null and the job does nothing.
    return s_recorder_source ? s_recorder_source() : nullptr;
}

void ApplyPlugState(bool connected) {
    if (auto* recorder = Recorder()) {
        recorder->SetIsPlugConnected(connected);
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
    // An empty list posts nothing, so the held plug state stays unchanged rather than turning
    // false.
    if (value.empty()) {
        return;
    }
    const bool connected = IsPlugConnected(value);
    SampleHold::Process().Post(SampleHold::Feed::kPlugState, __FILE__, __LINE__,
                               SampleHold::PlugChange(connected, [connected] { ApplyPlugState(connected); }));
}

}  // namespace ChargingManagementCore

void ChargingManagementCore::ChargingManagementCoreServiceProxyImpl::InitUser() {
    SetRecivedchargingPlugsHandler(&ChargingManagementCore::OnChargingPlugs);
}

}  // namespace services
}  // namespace plom
