// Random write sequences of the charging service, each with a kPrepSD and a
// restart after every ten writes, as tests/src/Adapter/delegate_pimpl_restart_test
// runs a few: many more seeds than the test takes, a sequence per iteration,
// and the time one takes. A restart that serves another model than the
// writes made fails the run.

#include "BasicFunctions/ltpv/parameter.h"
#include "support/model_restarts.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

/// The built-in coding data set with the given bytes changed; none: the built-in set itself.
std::optional<std::vector<std::uint8_t>> SetWith(const std::vector<std::pair<std::size_t, std::uint8_t>>& changes) {
    if (changes.empty()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes = basic_functions::ltpv::ToCodingDataSet(basic_functions::ltpv::Parameter{});
    for (const auto& [offset, value] : changes) {
        bytes[offset] = value;
    }
    return bytes;
}

void Sequences(benchmark::State& state, const std::optional<std::vector<std::uint8_t>>& data_set) {
    test_support::ModelRestarts restarts;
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

// Offsets 4, 67: timers and preferred times per profile; 65, 66: their number fixed; 2: profiles.
BENCHMARK_CAPTURE(Sequences, built_in_set, SetWith({}))->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sequences, open_shared, SetWith({{2, 8}, {4, 0}, {65, 0}, {66, 0}, {67, 0}}))
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sequences, open_per_profile, SetWith({{65, 0}, {66, 0}}))
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
