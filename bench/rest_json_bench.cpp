// JSON text to object graph and back, against nlohmann-json's own parse and
// dump of the same text as the reference.

#include "ara/rest/serialize/json_serializer.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using ara::rest::serialize::JSONSerializer;

// A statistic-like object of about 10 KB: elements with text, integer, real
// and boolean fields and nested integer and text arrays.
std::string TenKilobyteObject() {
    // Elements are added while the text is shorter than 9,840 bytes (10,240 less 400). The last
    // element and the closing text push the total a little over that.
    std::string text = "{\"service\":\"SmartChargingStatistic\",\"elements\":[";
    for (int i = 0; text.size() < 10 * 1024 - 400; ++i) {
        if (i > 0) {
            text += ',';
        }
        const std::string n = std::to_string(i);
        // The id ends in 10 + i % 90, which is always two digits, so every id has the same length.
        text += "{\"id\":\"0b5c8a4e-6d2f-5c1a-9e3b-7f6a2d1c0e" + std::to_string(10 + i % 90) +
                "\",\"chargingHistoryId\":" + n + ",\"chargingCosts\":" + std::to_string(i * 0.37) +
                ",\"isActive\":" + (i % 2 ? "true" : "false") + ",\"plannedPower\":[" + std::to_string(1000 * i) +
                ",-50000,400000,[" + n + "," + n +
                "]],\"timestamp\":[\"2024-01-01T10:00:00Z\",\"2024-01-01T10:15:00Z\"]}";
    }
    text += "],\"count\":42}";
    return text;
}

// The text is built on the first call and shared by every benchmark, so all of them parse or write
// the same bytes.
const std::string& Text() {
    static const std::string text = TenKilobyteObject();
    return text;
}

// Every benchmark counts the size of the input text per iteration, including the writing ones.
void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Text().size()));
}

void BM_JSONSerializer_Deserialize_10KB(benchmark::State& state) {
    const JSONSerializer json;
    for (auto _ : state) {
        benchmark::DoNotOptimize(json.Deserialize(Text()));
    }
    SetBytes(state);
}
BENCHMARK(BM_JSONSerializer_Deserialize_10KB);

void BM_Nlohmann_Parse_10KB(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(Text()));
    }
    SetBytes(state);
}
BENCHMARK(BM_Nlohmann_Parse_10KB);

void BM_JSONSerializer_Serialize_10KB(benchmark::State& state) {
    const JSONSerializer json;
    // The object is built once from the same text, so only Serialize is timed.
    const auto object = json.Deserialize(Text());
    for (auto _ : state) {
        benchmark::DoNotOptimize(json.Serialize(*object));
    }
    SetBytes(state);
}
BENCHMARK(BM_JSONSerializer_Serialize_10KB);

void BM_Nlohmann_Dump_10KB(benchmark::State& state) {
    // Parsed once, so only dump is timed.
    const nlohmann::json parsed = nlohmann::json::parse(Text());
    for (auto _ : state) {
        benchmark::DoNotOptimize(parsed.dump());
    }
    SetBytes(state);
}
BENCHMARK(BM_Nlohmann_Dump_10KB);

}  // namespace
