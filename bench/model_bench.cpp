// Throughput of the record hash and of writing and reading a stored model.

#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/serializer.h"
#include "support/sample_schema.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using basic_functions::model::serialize::kRecordHashSeed;
using basic_functions::model::serialize::MurmurHash64A;
using basic_functions::model::serialize::Serializer;
using test_support::SampleElement;

// The hash input is 1,048,576 bytes.
constexpr std::size_t kHashInput = 1 << 20;  // 1 MiB
constexpr int kRecords = 1000;

// Each byte is i * 131 + 7 cut to eight bits. For example, i = 1 gives 138 and i = 2 gives 269,
// which keeps 13.
void BM_MurmurHash64A_1MiB(benchmark::State& state) {
    std::string bytes(kHashInput, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 + 7);
    }
    for (auto _ : state) {
        // The same seed is used that kRecordHashSeed gives the record hash.
        benchmark::DoNotOptimize(MurmurHash64A(bytes.data(), bytes.size(), kRecordHashSeed));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MurmurHash64A_1MiB);

// 1,000 records shaped like a model's: ids, texts, numbers, lists and a
// reference to the record before.
Serializer::Elements MakeRecords() {
    // Each record after the first points at the one built just before it, so the records form a
    // chain of 999 references.
    Serializer::Elements elements;
    std::shared_ptr<SampleElement> previous;
    for (int i = 0; i < kRecords; ++i) {
        auto element = std::make_shared<SampleElement>("");
        // With 1,000 records, i % 3000 is simply i.
        element->SetCount(i % 3000);
        element->SetFlag(i % 2 == 0);
        element->SetLevel(SampleElement::Level::High);
        element->SetName("charging profile " + std::to_string(i));
        element->SetRatio(i * 0.5);
        element->SetTags({"monday", "wednesday", "friday"});
        element->SetValues({i, -i});
        if (previous) {
            element->SetPeer(previous);
        }
        previous = element;
        elements.push_back(element);
    }
    return elements;
}

// The serializer has one SampleSchema registered and is returned by value.
Serializer MakeSerializer() {
    Serializer serializer;
    serializer.RegisterSchema(std::make_unique<test_support::SampleSchema>(1));
    return serializer;
}

void BM_Serialize_1000Records(benchmark::State& state) {
    const Serializer serializer = MakeSerializer();
    const Serializer::Elements elements = MakeRecords();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = serializer.Serialize(elements);
        // The text is the first member of Serialize's returned pair. The counter keeps its size
        // from the last iteration.
        bytes = text.first.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Serialize_1000Records)->Unit(benchmark::kMicrosecond);

void BM_DeSerialize_1000Records(benchmark::State& state) {
    const Serializer serializer = MakeSerializer();
    // The text is serialized once outside the loop, so only DeSerialize is timed.
    const std::string text = serializer.Serialize(MakeRecords()).first;
    for (auto _ : state) {
        auto elements = serializer.DeSerialize(text);
        // Reading fails if the second member is false or fewer or more than 1,000 records come
        // back.
        if (!elements.second || elements.first.size() != kRecords) {
            state.SkipWithError("stored text did not read back");
            break;
        }
        benchmark::DoNotOptimize(elements);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_DeSerialize_1000Records)->Unit(benchmark::kMicrosecond);

}  // namespace
