// TLV encoding and decoding of a field value of 1,000 records of mixed
// members, with memcpy of the same bytes as the reference; and the latency
// of a field update to the receive handler through the in-process transport.
#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy.h"
#include "com/runtime/skeleton.h"
#include "com/serialization/tlv.h"
#include "com/testing/all_types_record.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace {

namespace ser = ac::com::someip::serialization;
using zul::com_testing::All_types_record;
using Value = std::vector<All_types_record>;

// The count of records in each encoded or decoded value.
constexpr std::size_t k_records = 1000;

// Every record sets its fixed members from its index. Text is set on every third record, the uuid
// on every fourth and the numbers on every fifth. For example, record 12 gets text and uuid but no
// numbers (12 % 5 is 2), and record 60 gets all three.
Value MixedRecords() {
    Value value(k_records);
    for (std::size_t i = 0; i < k_records; ++i) {
        auto& r = value[i];
        const auto n = static_cast<std::uint32_t>(i);
        r.flag = (i % 2) == 0;
        r.count = n;
        // The offset is the negated index, so records past the first carry negative values.
        r.offset = -static_cast<std::int32_t>(n);
        r.ratio = static_cast<float>(n) / 3.0F;
        // The enum value cycles through 0 to 6 with the index.
        r.kind = zul::com_testing::Sample_enum{n % 7};
        // Shifting the index left by 20 gives a 64-bit value, so record 3 stores 3,145,728.
        r.stamp = std::uint64_t{n} << 20;
        r.latitude = 48.0 + static_cast<double>(n) / 1000.0;
        if (i % 3 == 0) {
            r.text = std::string("charging profile ") + std::to_string(i);
        }
        if (i % 4 == 0) {
            r.uuid = zul::com_testing::Sample_uuid{};
        }
        if (i % 5 == 0) {
            r.numbers = std::vector<std::uint32_t>{n, n + 1, n + 2};
        }
    }
    return value;
}

// The value is built once, so only serialize_field_value is timed.
void BM_TlvEncode1000Records(benchmark::State& state) {
    const Value value = MixedRecords();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so after the first iteration the encoder writes
        // into memory that is already allocated.
        bytes.clear();
        ser::Serializer out(bytes);
        ser::serialize_field_value(out, value);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Throughput uses the encoded size from the last iteration, multiplied by the iteration count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_TlvEncode1000Records);

// The bytes are encoded once before the loop. Each iteration decodes them again into the same
// vector.
void BM_TlvDecode1000Records(benchmark::State& state) {
    const auto bytes = ser::encode_field_value(MixedRecords());
    Value value;
    for (auto _ : state) {
        ser::Deserializer in(bytes.data(), bytes.size());
        ser::deserialize_field_value(in, value);
        benchmark::DoNotOptimize(value.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_TlvDecode1000Records);

// This is the reference figure: a plain copy of exactly the bytes the TLV benchmarks encode and
// decode.
void BM_MemcpySameBytes(benchmark::State& state) {
    const auto bytes = ser::encode_field_value(MixedRecords());
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // ClobberMemory makes the copy's writes count as observed, so the compiler cannot drop the
        // memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes);

// The error hook returns an empty exception_ptr whatever code and payload it is given.
struct No_errors {
    static std::exception_ptr GetApplicationErrorExceptionPtr(unsigned char, const std::vector<unsigned char>&) {
        return nullptr;
    }
};

// The interface name and k_word are shared by the skeleton and the proxy below, which pass the
// same word to their bases.
struct Bench_service {
    static const char* interface_name() { return "zul::bench::Bench_service"; }
    static constexpr std::uint32_t k_word = 0x00010001;
    struct values {
        using value_type = Value;
        struct Get : No_errors {};
    };
};

class Bench_skeleton : public ara::com::internal::skeleton::Skeleton<Bench_service> {
public:
    // The skeleton uses event processing mode, and its field is bound to the skeleton's
    // implementation with both ids at 0.
    Bench_skeleton()
        : Skeleton(eb::com::runtime::Instance_id("bench"), ac::com::cpp_binding::Method_call_processing_mode::kEvent,
                   Bench_service::k_word),
          values(impl(), 0, 0) {}
    // The skeleton stops offering before its members are destroyed.
    ~Bench_skeleton() override { StopOfferService(); }
    ara::com::internal::skeleton::Field<Bench_service::values> values;
};

class Bench_proxy : public ara::com::internal::proxy::Proxy<Bench_service> {
public:
    // The proxy's field uses the same ids, 0 and 0, as the skeleton's field.
    explicit Bench_proxy(const Handle_type& handle) : Proxy(handle, Bench_service::k_word), values(handle, 0, 0) {}
    ara::com::internal::proxy::Field<Bench_service::values> values;
};

// Update of a one-record field to the start of its receive handler; the
// median of the iterations is reported as the counter "median_us".
void BM_EventLatencyUpdateToHandler(benchmark::State& state) {
    // The field is given a value before OfferService, so a subscriber has something to receive
    // from the start.
    Bench_skeleton skeleton;
    skeleton.values.Update(Value(1));
    skeleton.OfferService();
    // The handle names the same interface, instance "bench" and the process's transport that the
    // skeleton was offered on.
    Bench_proxy proxy(ara::com::internal::proxy::Handle_type(Bench_service::interface_name(),
                                                             eb::com::runtime::Instance_id("bench"),
                                                             ac::com::runtime::Component_singleton::transport()));
    std::atomic<std::uint64_t> handled{0};
    // The handler takes the new sample, frees it and then bumps the count. The release store pairs
    // with the acquire loads in the timing loop.
    proxy.values.set_receive_handler([&] {
        proxy.values.update();
        proxy.values.cleanup();
        handled.fetch_add(1, std::memory_order_release);
    });
    // The code waits until the handler has run once before timing starts, so the first delivery
    // after subscribing is not measured.
    proxy.values.subscribe(1, 1);
    while (handled.load() == 0) {
        std::this_thread::yield();
    }
    Value sample(1);
    sample[0].count = 1;
    sample[0].text = std::string("next charging timer");
    std::vector<double> latencies;
    for (auto _ : state) {
        // The loop busy-spins without yielding until the count moves past its earlier value, so
        // the time measured ends as soon as the handler has finished.
        const auto before = handled.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now();
        skeleton.values.Update(sample);
        while (handled.load(std::memory_order_acquire) == before) {
        }
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(latencies.begin(), latencies.end());
    // With the fixed 20,000 iterations, the median is the sorted entry at index 10,000 and p99 is
    // the entry at index 19,800.
    state.counters["median_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() * 99 / 100];
}
BENCHMARK(BM_EventLatencyUpdateToHandler)->Iterations(20000);

}  // namespace
