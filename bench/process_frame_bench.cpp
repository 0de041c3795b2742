/*
 * Measures the cost of a log statement whose level is under the threshold, beside the bare level
 * check alone, and of a console line with standard output sent to /dev/null. It also measures a
 * serial dispatch queue's blocking Sync round trip and the throughput of batches of Async tasks.
 * Every benchmark first calls Init with threshold kInfo and console mode, so each starts from the
 * same logger settings.
 */
#include "async/serial_dispatch_queue.h"
#include "logger.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using plom::log::LogLevel;

// kDebug is under the kInfo threshold set by Init. BM_BareLevelCheck gives the time of the check
// alone for comparison.
void BM_LogBelowThreshold(benchmark::State& state) {
    plom::log::Logger::Instance().Init("ZUL__OBRA1_Sys_Rudureve_01", ara::log::LogLevel::kInfo,
                                       ara::log::LogMode::kConsole, false);
    for (auto _ : state) {
        PLOM_LOG(LogLevel::kDebug) << "queue depth " << 17 << " of " << 100UL;
    }
}
BENCHMARK(BM_LogBelowThreshold);

// Reference for the one above: the level check alone, nothing else.
void BM_BareLevelCheck(benchmark::State& state) {
    plom::log::Logger::Instance().Init("ZUL__OBRA1_Sys_Rudureve_01", ara::log::LogLevel::kInfo,
                                       ara::log::LogMode::kConsole, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plom::log::Logger::Instance().Writes(LogLevel::kDebug));
    }
}
BENCHMARK(BM_BareLevelCheck);

void BM_LogToConsole(benchmark::State& state) {
    plom::log::Logger::Instance().Init("ZUL__OBRA1_Sys_Rudureve_01", ara::log::LogLevel::kInfo,
                                       ara::log::LogMode::kConsole, false);
    // The console is standard output: send it to /dev/null while measuring.
    std::fflush(stdout);
    // stdout is flushed before the redirect, so earlier output still reaches the real stdout. The
    // duplicate kept here lets it be restored afterwards.
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (auto _ : state) {
        PLOM_LOG(LogLevel::kInfo) << "queue depth " << 17 << " of " << 100UL;
    }
    // stdout is flushed again before it is restored, so lines buffered during the loop go to
    // /dev/null and not to the real output.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
}
BENCHMARK(BM_LogToConsole);

void BM_SyncRoundTrip(benchmark::State& state) {
    plom::log::Logger::Instance().Init("ZUL__OBRA1_Sys_Rudureve_01", ara::log::LogLevel::kInfo,
                                       ara::log::LogMode::kConsole, false);
    plom::async::SerialDispatchQueue queue;
    int value = 0;
    for (auto _ : state) {
        // Each iteration waits for its increment to run on the queue. UseRealTime counts that
        // waiting, which the calling thread's CPU time would leave out.
        queue.Sync([&] { ++value; }, __FILE__, __LINE__, {});
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SyncRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AsyncThroughput(benchmark::State& state) {
    plom::log::Logger::Instance().Init("ZUL__OBRA1_Sys_Rudureve_01", ara::log::LogLevel::kInfo,
                                       ara::log::LogMode::kConsole, false);
    plom::async::SerialDispatchQueue queue;
    std::atomic<long> done{0};
    constexpr int kBatch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // The empty Sync task is queued after the 1,000 Async tasks. On a serial queue it runs
            // after all of them, so each iteration ends only when its whole batch has run.
            queue.Async(__FILE__, __LINE__, [&] { ++done; }, {});
        }
        queue.Sync([] {}, __FILE__, __LINE__, {});
    }
    // Items are counted as tasks, 1,000 for each iteration.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AsyncThroughput)->UseRealTime();

}  // namespace
