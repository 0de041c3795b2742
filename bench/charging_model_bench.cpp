// Export, import and the check against its parameter set of a full charging
// model: the most profiles, timers and preferred times of the default
// parameter set (6, 3 x 6, 4 x 6), every profile with its texts and controls
// set.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/ltpv/parameter.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;
using basic_functions::charging_management_extended_model::ChargingProfileElement;
using basic_functions::charging_management_extended_model::ChargingTimerElement;
using basic_functions::charging_management_extended_model::PreferredChargingTimeElement;
using basic_functions::charging_management_extended_model::SwitchControlElement;

// Builds the model every benchmark here measures and returns the process-wide instance, not a
// copy. The caller must call Reset when done. The parameter set is installed before Reset and
// Instance, so the model rebuilt afterwards is made while this set is current. The loop bounds are
// the set's own maxima, so the counts follow whatever limits the default Parameter carries.
ChargingManagementExtendedModel& FullModel() {
    basic_functions::ltpv::Parameter parameter;
    // Both flags are cleared on the copy before it is installed. The set in force is this copy,
    // not the default.
    parameter.p_blNumberOfTimersFix = false;
    parameter.p_blNumberOfPreferredTimesFix = false;
    basic_functions::ltpv::SetCurrentParameter(parameter);
    ChargingManagementExtendedModel::Reset();
    ChargingManagementExtendedModel& model = *ChargingManagementExtendedModel::Instance();
    // Each profile is added and then made active by its id before its timers and preferred times
    // are added. The loops below therefore run once per profile: with 6 profiles, 3 timers and 4
    // times, that is 6 profiles, 18 timers and 24 times in all.
    for (unsigned p = 0; p < parameter.p_u8MaxChargingProfiles; ++p) {
        const std::string id = "profile " + std::to_string(p);
        ChargingProfileElement profile(id);
        profile.SetProfileType(ChargingProfileElement::ProfileType::locationBased);
        profile.SetCustomName("Charging at " + id);
        profile.SetPostalAddress("Main Street " + std::to_string(p) + ", 80331 Munich");
        profile.SetGpsPosition("48.137;11.575");
        profile.SetGpsRadius(250);
        profile.SetIsSmartChargingUsed(true);
        profile.SetAutounlockAc(SwitchControlElement::SwitchValue::onOnce);
        profile.SetMaxChargeCurrent(SwitchControlElement::SwitchValue::max);
        profile.SetTargetSoc(80);
        profile.SetMinSoc(20);
        model.Add(profile);
        model.GetSettings()->SetActiveProfileByID(id);
        for (unsigned t = 0; t < parameter.p_u8MaxChargingTimers; ++t) {
            // Timers and preferred times are built with an empty id, just as given.
            ChargingTimerElement timer("");
            timer.SetIsCyclic(true);
            timer.SetDepartureTime("07:30:00");
            timer.SetCyclicWeekdays(std::vector<std::string>{"monday", "wednesday", "friday"});
            timer.SetIsTimerActivated(true);
            timer.SetTargetSoc(90);
            model.Add(timer);
        }
        for (unsigned t = 0; t < parameter.p_u8MaxPreferredChargingTimes; ++t) {
            PreferredChargingTimeElement time("");
            time.SetStartTime("22:00:00");
            time.SetEndTime("06:00:00");
            time.SetIsActivated(true);
            model.Add(time);
        }
    }
    // The reference stays valid only until the next Reset or rebuild of the singleton.
    return model;
}

// The collections' sizes, to show the model is full.
void CountElements(benchmark::State& state, const ChargingManagementExtendedModel& model) {
    // The counters are taken from the model's own resources, so they show what it really holds
    // rather than what the loops tried to add.
    state.counters["profiles"] = static_cast<double>(model.GetResource<ChargingProfileElement>().GetElements().size());
    state.counters["timers"] = static_cast<double>(model.GetResource<ChargingTimerElement>().GetElements().size());
    state.counters["times"] =
        static_cast<double>(model.GetResource<PreferredChargingTimeElement>().GetElements().size());
}

// Only ExportResources is timed, because the model is built before the loop and reset after it.
void BM_ExportFullChargingModel(benchmark::State& state) {
    const ChargingManagementExtendedModel& model = FullModel();
    CountElements(state, model);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto stored = model.ExportResources();
        // Only the first member of the returned pair is counted as the stored text. The value kept
        // is the size from the last iteration.
        bytes = stored.first.size();
        benchmark::DoNotOptimize(stored);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // Reset leaves the singleton empty for the next benchmark, which builds its own model.
    ChargingManagementExtendedModel::Reset();
}
BENCHMARK(BM_ExportFullChargingModel);

// Each iteration imports the same exported text into the same model it came from, so every import
// after the first replaces a model already filled by the previous one.
void BM_ImportFullChargingModel(benchmark::State& state) {
    ChargingManagementExtendedModel& model = FullModel();
    const auto stored = model.ExportResources();
    for (auto _ : state) {
        // A failed import ends the run with an error instead of timing a path that did nothing.
        if (!model.ImportResources(stored.first)) {
            state.SkipWithError("the full model did not import");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(stored.first.size());
    // Counted after the loop, so the counters show the state left by the last import.
    CountElements(state, model);
    ChargingManagementExtendedModel::Reset();
}
BENCHMARK(BM_ImportFullChargingModel);

// The check a start makes of a stored model against the set in force: for a
// model at the set's limits, which it does not break, every count and every
// profile's rules.
void BM_CheckFullChargingModelAgainstItsSet(benchmark::State& state) {
    // The model is full but stays within its set, so every iteration is expected to return no
    // breach.
    const ChargingManagementExtendedModel& model = FullModel();
    CountElements(state, model);
    for (auto _ : state) {
        // An empty result means the model passes the check. A present one carries the text of the
        // breach, which is reported as the error.
        const auto breach = model.BreachOfParameterSet();
        if (breach) {
            state.SkipWithError(breach->c_str());
            break;
        }
        benchmark::DoNotOptimize(breach);
    }
    ChargingManagementExtendedModel::Reset();
}
BENCHMARK(BM_CheckFullChargingModelAgainstItsSet);

}  // namespace
