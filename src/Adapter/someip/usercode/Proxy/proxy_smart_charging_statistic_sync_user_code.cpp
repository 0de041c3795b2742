/*
 * Fills the running entry of the charging-session recorder from the core and extended
 * charging-information notifications. Each handler takes the first entry, wraps its fill function
 * in a filler and posts it through the process SampleHold. On the queue's worker, the job asks the
 * recorder source, set by SetRecorderSource under s_mutex, for the current ECS and passes the
 * filler to its Update.
 */
#include "Adapter/someip/usercode/Proxy/proxy_smart_charging_statistic_sync_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_smart_charging_statistic_sync_impl.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "BasicFunctions/ecs/ecs.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>

namespace plom {
namespace services {
namespace SmartChargingStatisticSync {

namespace {

using basic_functions::ecs::ECS;

std::mutex s_mutex;
RecorderSource s_recorder_source;

ECS* Recorder() {
    // The source runs under the lock, so SetRecorderSource waits for it; an empty source gives
    // null.
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_recorder_source ? s_recorder_source() : nullptr;
}

void PostFiller(ECS::Feed feed, ECS::Filler filler) {
    // Every feed other than core information is held as extended information.
    const auto sample = feed == ECS::Feed::kCoreInformations ? SampleHold::Feed::kCoreInformations
                                                             : SampleHold::Feed::kExtendedInformations;
    // The recorder is looked up when the job runs, not when it is posted; with none, the fill is
    // dropped.
    SampleHold::Process().Post(sample, __FILE__, __LINE__, [feed, filler = std::move(filler)] {
        if (auto* recorder = Recorder()) {
            recorder->Update(feed, filler);
        }
    });
}

}  // namespace

void SetRecorderSource(RecorderSource source) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_recorder_source = std::move(source);
}

void FillCoreInformation(const CoreInformation& information, ChargingHistorieElement& entry) {
    if (information.chargingType.has_value()) {
        // The wire number as it stands: the entry refuses one beyond its stored byte.
        const auto number = static_cast<std::uint32_t>(information.chargingType.value());
        // Checked against the int maximum before the int cast: a wire number of 3000000000 is
        // dropped, while 7 reaches SetChargingType.
        if (number <= static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
            entry.SetChargingType(static_cast<ChargingHistorieElement::ChargingType>(static_cast<int>(number)));
        }
    }
    if (information.chargingBatteryEnergy.has_value()) {
        entry.SetChargingBatteryEnergy(information.chargingBatteryEnergy.value());
    }
    if (information.chargingComfortEnergy.has_value()) {
        entry.SetChargingComfortEnergy(information.chargingComfortEnergy.value());
    }
}

void FillStateOfCharge(const ExtendedInformation& information, ChargingHistorieElement& entry) {
    if (!information.currentSoc.has_value()) {
        return;
    }
    const std::int64_t soc = information.currentSoc.value();
    // Example: a first state of charge of 40 sets both start and end to 40, and a later 55 moves
    // only end to 55.
    entry.SetEndSoc(soc);
    if (!entry.IsPropertySet(ChargingHistorieElement::Property::startSoc)) {
        entry.SetStartSoc(soc);
    }
}

void OnChargingCoreInformations(const std::vector<CoreInformation>& value) {
    // An empty notification posts nothing, and entries after the first are ignored.
    if (value.empty()) {
        return;
    }
    PostFiller(ECS::Feed::kCoreInformations, [information = value.front()](ChargingHistorieElement& entry) {
        FillCoreInformation(information, entry);
    });
}

void OnChargingExtendedInformations(const std::vector<ExtendedInformation>& value) {
    if (value.empty()) {
        return;
    }
    PostFiller(ECS::Feed::kExtendedInformations, [information = value.front()](ChargingHistorieElement& entry) {
        FillStateOfCharge(information, entry);
    });
}

}  // namespace SmartChargingStatisticSync

void SmartChargingStatisticSync::SmartChargingStatisticSyncServiceProxyImpl::InitUser() {
    SetRecivedchargingCoreInformationsHandler(&SmartChargingStatisticSync::OnChargingCoreInformations);
    SetRecivedchargingExtendedInformationsHandler(&SmartChargingStatisticSync::OnChargingExtendedInformations);
}

}  // namespace services
}  // namespace plom
