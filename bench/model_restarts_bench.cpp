// Random write sequences of the charging service, each with a kPrepSD and a
// restart after every ten writes, as tests/src/Adapter/delegate_pimpl_restart_test
// runs a few: many more seeds than the test takes, a sequence per iteration,
// and the time one takes. A write that leaves the model beyond the limits of
// its set, takes an element it does not name or, where timers (preferred
// times) are shared, leaves a profile that does not name every one, or a
// restart that serves another model than the writes made, fails the run.

#include "support/model_restarts.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::ModelRestarts;

void Sequences(benchmark::State& state, const std::optional<std::vector<std::uint8_t>>& data_set) {
    ModelRestarts restarts;
    std::uint32_t seed = 1000;
    for (auto _ : state) {
        const std::string failure = restarts.Run(seed++, {data_set, 40, 10});
        if (!failure.empty()) {
            state.SkipWithError(failure.substr(0, 2000).c_str());
            break;
        }
    }
    state.counters["accepted"] =
        benchmark::Counter(static_cast<double>(restarts.Accepted()) / static_cast<double>(restarts.Writes()));
}

// See ModelRestarts::BuiltInSetWith for the offsets.
BENCHMARK_CAPTURE(Sequences, built_in_set, std::nullopt)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sequences, open_shared, ModelRestarts::BuiltInSetWith({{2, 8}, {4, 0}, {65, 0}, {66, 0}, {67, 0}}))
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sequences, open_per_profile, ModelRestarts::BuiltInSetWith({{65, 0}, {66, 0}}))
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sequences, ten_profiles, ModelRestarts::BuiltInSetWith({{2, 10}}))
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sequences, timers_shared, ModelRestarts::BuiltInSetWith({{4, 0}, {65, 0}, {66, 0}}))
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
