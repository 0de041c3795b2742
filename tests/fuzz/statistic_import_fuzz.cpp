// Feeds arbitrary stored statistics to the charging-session recorder.
//
// The first input byte picks the mode: odd, the rest is the stored text as
// it is; even, the rest is a body that gets its correct trailer appended,
// so the record readers see it. A text the model cannot import must leave
// the recorder empty and idle; one it can import must survive a session
// and the save at the recorder's end, and read back.

#include "Adapter/environment.h"
#include "BasicFunctions/ecs/ecs.h"
#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "BasicFunctions/time_model/time_model.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using basic_functions::smart_charging_statistic_model::ChargingHistorieElement;
using basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel;

class Persistency : public plom::Environment::PersistencyManager {
public:
    Result GetChargingManagementExtended() override { return {}; }
    bool SaveChargingManagementExtended(const std::string&, bool) override { return false; }
    bool ChargingManagementExtendedStored() override { return false; }
    Result GetSmartChargingStatistic() override { return {stored, true}; }
    bool SaveSmartChargingStatistic(const std::string& text, bool) override {
        saved = text;
        return true;
    }
    void KeepAsideChargingManagementExtended(const std::string&) override {}
    Result GetSmartChargingStatisticReadings() override { return {}; }
    bool SaveSmartChargingStatisticReadings(const std::string&) override { return true; }
    void KeepAsideSmartChargingStatistic(const std::string&) override {}
    void KeepAsideSmartChargingStatisticReadings(const std::string&) override {}

    std::string stored;
    std::string saved;
};

class Environment : public plom::Environment {
public:
    PersistencyManager& GetPersistencyManager() override { return persistency; }
    bool ResetChargingManagementExtended() override { return true; }
    void ResetSmartChargingStatistic() override {}

    Persistency persistency;
};

std::size_t HistoryCount() {
    return SmartChargingStatisticModel::Instance()->GetResource<ChargingHistorieElement>().GetOrder().size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace basic_functions::model::serialize;
    if (size == 0) {
        return 0;
    }
    basic_functions::time_model::TimeModel::Instance().GetTime()->SetUnix(1709287200);  // 2024-03-01T10:00:00Z

    Environment environment;
    std::string& text = environment.persistency.stored;
    text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        text += FormatHashTrailer(MurmurHash64A(text.data(), text.size(), kRecordHashSeed));
    }

    SmartChargingStatisticModel::Reset();
    const bool importable = SmartChargingStatisticModel::Instance()->ImportResources(text);
    SmartChargingStatisticModel::Reset();

    std::size_t imported = 0;
    {
        basic_functions::ecs::ECS recorder(&environment);
        imported = HistoryCount();
        if (!importable && (imported != 0 || recorder.IsPlugConnected())) {
            __builtin_trap();  // a damaged statistic starts the recorder empty
        }
        recorder.SetIsPlugConnected(!recorder.IsPlugConnected());
        recorder.Update(basic_functions::ecs::ECS::Feed::kCoreInformations,
                        [](ChargingHistorieElement& entry) { entry.SetEndSoc(50); });
        recorder.SetIsPlugConnected(!recorder.IsPlugConnected());
    }

    // What was saved reads back.
    if (!SmartChargingStatisticModel::Instance()->ImportResources(environment.persistency.saved)) {
        __builtin_trap();
    }
    if (HistoryCount() == 0 && imported != 0) {
        __builtin_trap();
    }
    SmartChargingStatisticModel::Reset();
    return 0;
}
