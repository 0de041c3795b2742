#ifndef TESTS_BASIC_FUNCTIONS_LTPV_LTPV_FIXTURE_H
#define TESTS_BASIC_FUNCTIONS_LTPV_LTPV_FIXTURE_H

// A seeding object over a fresh charging model and sync model, with storage
// and resets going to a fake environment and "now" set on the time model.

#include "Adapter/environment.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "BasicFunctions/ltpv/ltpv.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "src/BasicFunctions/charging_management_extended_model/vehicle_clock.h"
#include "support/notification_count.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace ltpv {
namespace testing_support {

namespace cme = charging_management_extended_model;
namespace sync = charging_management_extended_sync_model;

using cme::ChargingManagementExtendedModel;
using cme::ChargingProfileElement;
using cme::ChargingTimerElement;
using cme::PreferredChargingTimeElement;
using ResetToFactoryData = cme::ResetToFactoryDataElement::ResetToFactoryData;
using SwitchValue = cme::SwitchControlElement::SwitchValue;

/// The stored charging model in memory, and a count of the resets asked for.
class FakeEnvironment : public plom::Environment, public plom::Environment::PersistencyManager {
public:
    plom::Environment::PersistencyManager& GetPersistencyManager() override { return *this; }
    bool ResetChargingManagementExtended() override {
        ++resets;
        return !reset_refused;
    }
    void ResetSmartChargingStatistic() override {}

    Result GetChargingManagementExtended() override { return {stored, found}; }
    bool SaveChargingManagementExtended(const std::string& text, bool remove_first) override {
        save_pending = !saving_works;
        if (!saving_works) {
            return false;
        }
        stored = text;
        found = true;
        saved_with_remove_first = remove_first;
        return true;
    }
    bool ChargingManagementExtendedStored() override { return !save_pending; }
    Result GetSmartChargingStatistic() override { return {}; }
    bool SaveSmartChargingStatistic(const std::string&, bool) override { return false; }
    Result GetSmartChargingStatisticReadings() override { return {}; }
    bool SaveSmartChargingStatisticReadings(const std::string&) override { return false; }
    void KeepAsideChargingManagementExtended(const std::string& reason) override {
        kept_aside.push_back(stored);
        kept_aside_reason = reason;
        found = false;
    }
    void KeepAsideSmartChargingStatistic(const std::string&) override {}
    void KeepAsideSmartChargingStatisticReadings(const std::string&) override {}

    std::string stored;
    std::vector<std::string> kept_aside;
    std::string kept_aside_reason;
    bool found = false;
    bool saving_works = true;
    /// The last save failed, its text kept for a later sync; cleared, that
    /// sync has written it.
    bool save_pending = false;
    bool saved_with_remove_first = false;
    int resets = 0;
    bool reset_refused = false;  // the stored model cannot be removed
};

using test_support::Notifications;

// 2024-05-01 is a Wednesday; 2024-05-06 a Monday.
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kWednesday10am = charging_management_extended_model::kWednesday10am;

/// The built-in parameter set with the number locks off, so that tests may
/// add timers and preferred times.
inline Parameter Unlocked() {
    Parameter parameter;
    parameter.p_blNumberOfTimersFix = false;
    parameter.p_blNumberOfPreferredTimesFix = false;
    return parameter;
}

inline ChargingManagementExtendedModel& Model() {
    return *ChargingManagementExtendedModel::Instance();
}
inline sync::ChargingManagementExtendedSyncModel& Sync() {
    return *sync::ChargingManagementExtendedSyncModel::Instance();
}
inline std::shared_ptr<cme::NextChargingTimerElement> NextElement() {
    return Model().GetNextChargingTimers();
}
inline std::shared_ptr<ChargingTimerElement> Next() {
    return NextElement()->GetNextChargingTimer();
}
/// The id of the routed next timer, "none" without one.
inline std::string NextId() {
    const auto next = Next();
    return next ? next->GetID() : "none";
}
inline ResetToFactoryData ResetFlag() {
    return Model().GetResetToFactoryData()->GetResetToFactoryData();
}

/// A timer in the model's collection, not yet in any profile.
inline std::shared_ptr<ChargingTimerElement> AddTimer(const std::string& id, bool activated, bool cyclic,
                                                      const std::vector<std::string>& weekdays, const std::string& date,
                                                      const std::string& time) {
    auto timer = std::make_shared<ChargingTimerElement>(id);
    timer->SetIsTimerActivated(activated);
    timer->SetIsCyclic(cyclic);
    timer->SetCyclicWeekdays(weekdays);
    if (!date.empty()) {
        timer->SetDepartureDate(date);
    }
    timer->SetDepartureTime(time);
    Model().GetResource<ChargingTimerElement>().Add(timer);
    return timer;
}

/// A location-independent profile in the model with the given timers.
inline std::shared_ptr<ChargingProfileElement> AddProfile(
    const std::string& id, const std::vector<std::shared_ptr<ChargingTimerElement>>& timers = {}) {
    auto profile = std::make_shared<ChargingProfileElement>(id);
    for (const auto& timer : timers) {
        profile->AddChargingTimer(timer);
    }
    Model().GetResource<ChargingProfileElement>().Add(profile);
    return profile;
}

inline void Activate(const std::string& id) {
    Model().GetSettings()->SetActiveProfileByID(id);
}

class LtpvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChargingManagementExtendedModel::Reset();
        sync::ChargingManagementExtendedSyncModel::Reset();
        cme::ForgetVehicleTime();
    }
    void TearDown() override {
        ltpv.reset();
        ChargingManagementExtendedModel::Reset();
        sync::ChargingManagementExtendedSyncModel::Reset();
        SetCurrentParameter(Parameter{});
    }

    /// A seeding object made and initialised at now.
    LTPV& Start(const Parameter& parameter = Unlocked(), std::int64_t now = kWednesday10am) {
        cme::SetVehicleTime(now);
        ltpv = std::make_unique<LTPV>(parameter, &environment);
        ltpv->Init();
        return *ltpv;
    }

    FakeEnvironment environment;
    std::unique_ptr<LTPV> ltpv;
};

}  // namespace testing_support
}  // namespace ltpv
}  // namespace basic_functions

#endif  // TESTS_BASIC_FUNCTIONS_LTPV_LTPV_FIXTURE_H
