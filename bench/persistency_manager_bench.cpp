/*
 * Measures PersistencyManager writing and reading the stored charging management text at 4 KiB and
 * at 256 KiB. Each benchmark gets a fresh storage root in a temporary folder, named through the
 * environment variable that ara::per reads. BenchStorage is declared before the manager, so the
 * variable is set before the manager is built, and the folder is removed only after the manager is
 * destroyed.
 */
#include "Adapter/persistency_manager/persistency_manager.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

using plom::adapter::persistency::PersistencyManager;

/// A storage root of its own below the temporary folder, removed afterwards.
class BenchStorage {
public:
    // mkdtemp replaces the XXXXXX in the pattern, so each run gets a folder of its own. setenv is
    // called with overwrite set, so any root already set is replaced.
    BenchStorage() {
        char pattern[] = "/tmp/zul_kvs_bench_XXXXXX";
        m_path = ::mkdtemp(pattern);
        ::setenv(ara::per::kStorageRootVariable, m_path.c_str(), 1);
    }
    ~BenchStorage() {
        ::unsetenv(ara::per::kStorageRootVariable);
        // The folder and everything written into it are removed.
        std::filesystem::remove_all(m_path);
    }

private:
    std::string m_path;
};

// One durable save: temporary file, fsync, rename, fsync of the folder.
void BM_SaveChargingManagementExtended(benchmark::State& state) {
    BenchStorage storage;
    PersistencyManager manager;
    // The text is state.range(0) bytes of 'm', one size for each argument.
    std::string const text(static_cast<std::size_t>(state.range(0)), 'm');
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.SaveChargingManagementExtended(text, true));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveChargingManagementExtended)->Arg(4 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);

void BM_GetChargingManagementExtended(benchmark::State& state) {
    BenchStorage storage;
    PersistencyManager manager;
    // The text is saved once before the loop, so every iteration reads back the same stored text.
    manager.SaveChargingManagementExtended(std::string(static_cast<std::size_t>(state.range(0)), 'm'), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.GetChargingManagementExtended());
    }
}
BENCHMARK(BM_GetChargingManagementExtended)->Arg(4 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
