// SOME/IP over loopback between two processes, beside a bare UDP exchange
// between the same two processes in the same run (the floor):
// - a field notification from the peer to the receive handler of a proxy
//   here, against one timestamped datagram from the peer;
// - a method round trip through proxy, transport and skeleton, against a
//   datagram echoed by the peer;
// each as median and p99 in microseconds, with the median's multiple of the
// floor's (aim: at most 3); the time from a transport's start to its first
// offer on the wire; an SD datagram of 64 subscribe entries against a
// full table of subscriptions, beside one of 64 find entries (aim: about
// the same); a peer's calls while another address floods the process
// with requests, one or 4,094 to a datagram; and a reader's calls beside a
// flood from 64 addresses at a link's rate, with the rate the served port
// is drained at as fast as they send. The program starts a copy of
// itself as the peer (ZUL_SOMEIP_BENCH_PEER in its environment); both read
// steady_clock, which is one clock for every process of the machine.
#include "com/runtime/component_singleton.h"
#include "com/someip/someip_transport.h"
#include "com/testing/fake_provider.h"
#include "integration/udp_flood.h"
#include "platform/com/runtime/demo_service.h"
#include "platform/com/someip/raw_peer.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using ac::com::cpp_binding::Method_call_processing_mode;
using ac::com::runtime::Component_singleton;
using ac::com::someip::Someip_transport;
using someip_test::Bytes;
using someip_test::Raw_peer;

const char* const k_peer_variable = "ZUL_SOMEIP_BENCH_PEER";  // "<SD port> <control port> <floor port>"
const char* const k_main_address = "127.0.0.1";
const char* const k_peer_address = "127.0.0.2";

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Bytes Stamp(std::int64_t at) {
    Bytes bytes(sizeof at);
    std::memcpy(bytes.data(), &at, sizeof at);
    return bytes;
}

std::int64_t StampOf(const Bytes& bytes) {
    std::int64_t at = 0;
    std::memcpy(&at, bytes.data(), std::min(bytes.size(), sizeof at));
    return at;
}

/// Demo on instance "1" through the process's transport: add answered on
/// the thread pool, both fields 0.
std::unique_ptr<demo::Demo_skeleton> OfferDemo() {
    auto skeleton = std::make_unique<demo::Demo_skeleton>("1", Method_call_processing_mode::kEvent,
                                                          [](std::uint32_t a, std::uint32_t b) {
                                                              eb::com::Promise<std::uint32_t> promise;
                                                              promise.set_value(a + b);
                                                              return promise.get_future();
                                                          });
    skeleton->counters.Update(demo::Counted(0));
    skeleton->values.Update(demo::Counted(0));
    skeleton->values.RegisterSetHandler([](const demo::Value& value) {
        eb::com::Promise<demo::Value> promise;
        promise.set_value(value);
        return promise.get_future();
    });
    skeleton->OfferService();
    return skeleton;
}

// ---- The peer: offers Demo on instance "1", and on each control datagram
// sends a stamped datagram ('u'), echoes it ('e'), notifies a stamped
// counters value ('n') or ends ('q').

[[noreturn]] void RunPeer(const char* settings) {
    unsigned sd = 0;
    unsigned control_port = 0;
    unsigned floor_port = 0;
    if (std::sscanf(settings, "%u %u %u", &sd, &control_port, &floor_port) != 3) {
        std::_Exit(2);
    }
    auto transport = std::make_shared<Someip_transport>(
        someip_test::TestDeployment(k_peer_address, static_cast<std::uint16_t>(sd), 0x0B01));
    Component_singleton::set_transport(transport);
    auto skeleton = OfferDemo();
    Raw_peer control(k_peer_address, static_cast<std::uint16_t>(control_port));
    Bytes command;
    while (control.Receive(command, std::chrono::minutes(10)) && !command.empty() && command[0] != 'q') {
        if (command[0] == 'e') {
            control.Send(command, k_main_address, static_cast<std::uint16_t>(floor_port));
        } else if (command[0] == 'u') {
            control.Send(Stamp(Now()), k_main_address, static_cast<std::uint16_t>(floor_port));
        } else if (command[0] == 'n') {
            zul::com_testing::All_types_record record;
            record.stamp = static_cast<std::uint64_t>(Now());
            skeleton->counters.Update(demo::Value{record});
        }
    }
    skeleton.reset();
    transport.reset();
    Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    std::_Exit(0);
}

// Before main: a copy started as the peer never reaches the benchmarks.
const bool g_is_peer = [] {
    if (const char* settings = std::getenv(k_peer_variable)) {
        RunPeer(settings);
    }
    return false;
}();

// ---- This process: the peer started, Demo found, a proxy on it.

class Pair {
public:
    static Pair& Instance() {
        static Pair pair;
        return pair;
    }

    Raw_peer floor{k_main_address, 0};
    std::uint16_t control_port{someip_test::FreeUdpPort()};
    std::unique_ptr<demo::Demo_proxy> proxy;

    /// Latencies of the notifications received so far, in ns.
    std::size_t Received() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latencies.size();
    }
    bool WaitForNotification(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(2), [&] { return m_latencies.size() >= count; });
    }
    std::int64_t Latency(std::size_t index) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latencies.at(index);
    }
    bool ready() const { return proxy != nullptr; }

private:
    Pair() {
        const std::uint16_t sd = someip_test::FreeUdpPort();
        m_transport = std::make_shared<Someip_transport>(someip_test::TestDeployment(k_main_address, sd, 0x0A01));
        Component_singleton::set_transport(m_transport);
        const std::string settings = std::string(k_peer_variable) + "=" + std::to_string(sd) + " " +
                                     std::to_string(control_port) + " " + std::to_string(floor.port());
        std::vector<char*> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment.push_back(*variable);
        }
        environment.push_back(const_cast<char*>(settings.c_str()));
        environment.push_back(nullptr);
        char self[] = "/proc/self/exe";
        char* arguments[] = {self, nullptr};
        if (posix_spawn(&m_peer, self, nullptr, nullptr, arguments, environment.data()) != 0) {
            return;
        }
        // Found through SD, as the application finds its services.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_transport->offered_instances("zul::test::Demo", eb::com::runtime::Instance_id("1")).empty()) {
            if (std::chrono::steady_clock::now() > end) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        proxy = std::make_unique<demo::Demo_proxy>(ac::com::cpp_binding::proxy::Handle_type(
            "zul::test::Demo", eb::com::runtime::Instance_id("1"), m_transport));
        proxy->counters.set_receive_handler([this] {
            const std::int64_t now = Now();
            proxy->counters.update();
            for (const auto& sample : proxy->counters.get_cached_samples()) {
                if (!sample->empty() && sample->front().stamp && *sample->front().stamp != 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_latencies.push_back(now - static_cast<std::int64_t>(*sample->front().stamp));
                }
            }
            proxy->counters.cleanup();
            m_arrived.notify_all();
        });
        proxy->counters.subscribe(1);
    }

    ~Pair() {
        Raw_peer quit(k_main_address, 0);
        quit.Send(Bytes{'q'}, k_peer_address, control_port);
        proxy.reset();
        int status = 0;
        waitpid(m_peer, &status, 0);
        Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    }

    std::shared_ptr<Someip_transport> m_transport;
    pid_t m_peer{0};
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::int64_t> m_latencies;
};

/// Median and p99 of `latencies` (ns) as counters in µs; with `floor`, the
/// median's multiple of it. Returns the median.
double Report(benchmark::State& state, std::vector<std::int64_t> latencies, double floor = 0) {
    if (latencies.empty()) {
        return 0;
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = static_cast<double>(latencies[latencies.size() / 2]) / 1000.0;
    const double p99 =
        static_cast<double>(latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)]) / 1000.0;
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    if (floor > 0) {
        state.counters["x_floor"] = median / floor;
    }
    return median;
}

double g_one_way_floor = 0;
double g_round_trip_floor = 0;

void BM_UdpOneWayFloor(benchmark::State& state) {
    Pair& pair = Pair::Instance();
    Raw_peer trigger(k_main_address, 0);
    std::vector<std::int64_t> latencies;
    Bytes datagram;
    for (auto _ : state) {
        trigger.Send(Bytes{'u'}, k_peer_address, pair.control_port);
        if (!pair.floor.Receive(datagram, std::chrono::seconds(2))) {
            state.SkipWithError("no datagram from the peer");
            return;
        }
        latencies.push_back(Now() - StampOf(datagram));
    }
    g_one_way_floor = Report(state, latencies);
}
BENCHMARK(BM_UdpOneWayFloor)->Iterations(5000);

void BM_SomeipNotificationToReceiveHandler(benchmark::State& state) {
    Pair& pair = Pair::Instance();
    if (!pair.ready()) {
        state.SkipWithError("the peer's Demo service was not found");
        return;
    }
    Raw_peer trigger(k_main_address, 0);
    const std::size_t first = pair.Received();
    std::size_t expected = first;
    for (auto _ : state) {
        // Paced below the rate of events to one subscriber (34 bytes each,
        // 500 a second), so that what is measured is the way, not a turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        trigger.Send(Bytes{'n'}, k_peer_address, pair.control_port);
        if (!pair.WaitForNotification(++expected)) {
            state.SkipWithError("no notification from the peer");
            return;
        }
    }
    std::vector<std::int64_t> latencies;
    for (std::size_t i = first; i < expected; ++i) {
        latencies.push_back(pair.Latency(i));
    }
    Report(state, latencies, g_one_way_floor);
}
BENCHMARK(BM_SomeipNotificationToReceiveHandler)->Iterations(2500);

void BM_UdpRoundTripFloor(benchmark::State& state) {
    Pair& pair = Pair::Instance();
    std::vector<std::int64_t> latencies;
    Bytes datagram;
    for (auto _ : state) {
        const std::int64_t start = Now();
        pair.floor.Send(Bytes{'e', 1, 2, 3}, k_peer_address, pair.control_port);
        if (!pair.floor.Receive(datagram, std::chrono::seconds(2))) {
            state.SkipWithError("no echo from the peer");
            return;
        }
        latencies.push_back(Now() - start);
    }
    g_round_trip_floor = Report(state, latencies);
}
BENCHMARK(BM_UdpRoundTripFloor)->Iterations(5000);

void BM_SomeipMethodRoundTrip(benchmark::State& state) {
    Pair& pair = Pair::Instance();
    if (!pair.ready()) {
        state.SkipWithError("the peer's Demo service was not found");
        return;
    }
    std::vector<std::int64_t> latencies;
    for (auto _ : state) {
        const std::int64_t start = Now();
        benchmark::DoNotOptimize(pair.proxy->add(1, 2).get());
        latencies.push_back(Now() - start);
    }
    Report(state, latencies, g_round_trip_floor);
}
BENCHMARK(BM_SomeipMethodRoundTrip)->Iterations(5000);

/// From constructing a transport to its first OfferService on the SD group,
/// with the initial wait of the shipped configuration (10 to 100 ms, drawn
/// at random) or none (argument 0).
void BM_StartToFirstOffer(benchmark::State& state) {
    std::vector<std::int64_t> latencies;
    for (auto _ : state) {
        const std::uint16_t sd = someip_test::FreeUdpPort();
        auto deployment = someip_test::TestDeployment("127.0.0.3", sd, 0x0C01);
        deployment.service_discovery.initial_delay_min_ms = state.range(0) == 0 ? 0 : 10;
        deployment.service_discovery.initial_delay_max_ms = state.range(0) == 0 ? 0 : 100;
        Raw_peer group("224.244.224.245", sd, true);
        const std::int64_t start = Now();
        auto transport = std::make_shared<Someip_transport>(deployment);
        zul::com_testing::Fake_provider provider("zul::test::Demo", "1", transport);
        provider.offer();
        ac::com::someip::Sd_message offer;
        if (!group.ReceiveSd(
                [](const ac::com::someip::Sd_entry& e) {
                    return e.kind() == ac::com::someip::Entry_type::offer_service && e.ttl > 0;
                },
                offer)) {
            state.SkipWithError("no offer on the wire");
            return;
        }
        latencies.push_back(Now() - start);
    }
    Report(state, latencies);
}
BENCHMARK(BM_StartToFirstOffer)->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);

// ---- SD entries against a transport that holds 4,096 subscriptions

namespace sip = ac::com::someip;

/// A transport on 127.0.0.6 that offers Demo "1" and holds 4,096
/// subscriptions to it: 512 addresses, each with four endpoints for each of
/// its two eventgroups.
class Full_table {
public:
    static constexpr const char* k_address = "127.0.0.6";

    static Full_table& Instance() {
        static Full_table table;
        return table;
    }

    /// A SubscribeEventgroup entry of Demo "1" for ever, naming the option at `option`.
    static sip::Sd_entry Subscribe(std::size_t option, std::uint16_t eventgroup) {
        sip::Sd_entry entry = someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, 0x4001, 0x0001, 1,
                                                   sip::k_ttl_infinite, nullptr, eventgroup)
                                  .entries.front();
        entry.index_1 = static_cast<std::uint8_t>(option);
        entry.count_1 = 1;
        return entry;
    }

    std::uint16_t sd_port{someip_test::FreeUdpPort()};
    bool ready{false};

private:
    Full_table() {
        m_provider.offer();
        std::uint16_t session = 1;
        for (unsigned i = 0; i < 512; ++i) {
            const std::string address = "127.6." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
            Raw_peer subscriber(address, 0);
            sip::Sd_message message;
            message.reboot = true;
            for (std::uint16_t eventgroup = 1; eventgroup <= 2; ++eventgroup) {
                for (std::uint16_t port = 40000; port < 40004; ++port) {
                    message.entries.push_back(Subscribe(message.options.size(), eventgroup));
                    message.options.push_back(someip_test::Endpoint(address, port, sip::L4_protocol::udp));
                }
            }
            subscriber.Send(someip_test::SdDatagram(message, session++), k_address, sd_port);
            sip::Sd_message ack;
            if (!subscriber.ReceiveSd(
                    [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; },
                    ack)) {
                return;
            }
        }
        ready = true;
    }

    std::shared_ptr<Someip_transport> m_transport{
        std::make_shared<Someip_transport>(someip_test::TestDeployment(k_address, sd_port, 0x0D01))};
    zul::com_testing::Fake_provider m_provider{"zul::test::Demo", "1", m_transport};
};

double g_finds_median = 0;

/// One datagram of 64 find entries (argument 0) or of 64 subscribe entries
/// for endpoints of one address (argument 1: each answered with a Nack, the
/// first four because the addresses in the table were served before this
/// one came, the others beyond the four endpoints an address may hold),
/// from send to the last answer.
void BM_SdDatagramOf64EntriesAgainstFullTable(benchmark::State& state) {
    Full_table& table = Full_table::Instance();
    if (!table.ready) {
        state.SkipWithError("the subscriptions were not all acknowledged");
        return;
    }
    const bool subscribes = state.range(0) == 1;
    Raw_peer sender("127.0.0.7", 0);
    sip::Sd_message message;
    message.reboot = true;
    for (std::uint16_t i = 0; i < 64; ++i) {
        if (subscribes) {
            message.entries.push_back(Full_table::Subscribe(i, 1));
            message.options.push_back(
                someip_test::Endpoint("127.0.0.7", static_cast<std::uint16_t>(50000 + i), sip::L4_protocol::udp));
        } else {
            message.entries.push_back(
                someip_test::SdEntry(sip::Entry_type::find_service, 0x4001, 0xFFFF, 0xFF, 3).entries.front());
            message.entries.back().minor_version = sip::k_any_minor_version;
        }
    }
    const std::size_t answers = subscribes ? 64 : 1;  // the finds of one message get one offer
    std::uint16_t session = 1;
    std::vector<std::int64_t> latencies;
    for (auto _ : state) {
        const std::int64_t start = Now();
        sender.Send(someip_test::SdDatagram(message, session), Full_table::k_address, table.sd_port);
        session = static_cast<std::uint16_t>(session == 0xFFFF ? 1 : session + 1);
        std::size_t received = 0;
        sip::Sd_message answer;
        while (received < answers && sender.ReceiveSd([](const sip::Sd_entry&) { return true; }, answer)) {
            received += answer.entries.size();
        }
        if (received < answers) {
            state.SkipWithError("no answer");
            return;
        }
        latencies.push_back(Now() - start);
    }
    const double median = Report(state, latencies);
    if (subscribes && g_finds_median > 0) {
        state.counters["x_finds"] = median / g_finds_median;
    } else {
        g_finds_median = median;
    }
}
BENCHMARK(BM_SdDatagramOf64EntriesAgainstFullTable)->Arg(0)->Arg(1)->Iterations(2000);

// ---- Calls beside a flood from another address

/// A peer's calls of Demo's add, one at a time (the skeleton serves them on
/// the thread pool, as the application does), while another address sends
/// Gets at full rate: none (argument 0), one a datagram (1) or 4,094 a
/// datagram (4094). Median and p99 of those answered; `lost`: the share
/// refused or not answered within 200 ms.
void BM_CallsBesideAFlood(benchmark::State& state) {
    const char* const address = "127.0.0.8";
    auto transport =
        std::make_shared<Someip_transport>(someip_test::TestDeployment(address, someip_test::FreeUdpPort(), 0x0E01));
    const auto previous = Component_singleton::transport();
    Component_singleton::set_transport(transport);
    auto skeleton = OfferDemo();
    Component_singleton::set_transport(previous);

    const auto per_datagram = static_cast<std::uint16_t>(state.range(0));
    std::atomic<bool> flooding{per_datagram > 0};
    std::thread flood([&] {
        Raw_peer sender("127.0.0.9", 0);
        Bytes requests;
        for (std::uint16_t i = 1; i <= per_datagram; ++i) {
            const Bytes request = someip_test::DemoRequest(i, 0x0001);
            requests.insert(requests.end(), request.begin(), request.end());
        }
        while (flooding) {
            sender.Send(requests, address, transport->udp_port());
        }
    });
    Raw_peer caller("127.0.0.10", 0);
    std::vector<std::int64_t> latencies;
    std::size_t lost = 0;
    std::uint16_t session = 0;
    for (auto _ : state) {
        ++session;
        const std::int64_t start = Now();
        caller.Send(someip_test::DemoRequest(session), address, transport->udp_port());
        bool answered = false;
        Bytes answer;
        while (!answered && caller.Receive(answer, std::chrono::milliseconds(200))) {
            answered = answer.size() >= sip::k_header_size && sip::read_header(answer.data()).session_id == session &&
                       sip::read_header(answer.data()).return_code == 0;
        }
        if (answered) {
            latencies.push_back(Now() - start);
        } else {
            ++lost;
        }
    }
    flooding = false;
    flood.join();
    skeleton.reset();
    Report(state, latencies);
    state.counters["lost"] = static_cast<double>(lost) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CallsBesideAFlood)->Arg(0)->Arg(1)->Arg(4094)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

/// Demo's add from a reader at 127.0.0.12 every 20 ms, with 1 s to answer,
/// 500 times, while 64 addresses from 127.65.0.1 send it to the served port
/// at 150,000 datagrams a second in all (argument 150000: a 100 Mbit/s
/// link's rate of smallest frames) or as fast as they go (0). `lost`: the
/// reader's share not answered, or refused; `drained_per_s`: the datagrams a
/// second the transport read, served or refused (what was sent less what the
/// kernel dropped at the socket).
void BM_ReaderBesideAFloodFrom64Addresses(benchmark::State& state) {
    const char* const address = "127.0.0.11";
    auto transport =
        std::make_shared<Someip_transport>(someip_test::TestDeployment(address, someip_test::FreeUdpPort(), 0x0F01));
    const auto previous = Component_singleton::transport();
    Component_singleton::set_transport(transport);
    auto skeleton = OfferDemo();
    Component_singleton::set_transport(previous);

    const sockaddr_in served = udp_flood::Address(address, transport->udp_port());
    const Bytes request = someip_test::DemoRequest(1);
    for (auto _ : state) {
        const auto before = udp_flood::CountsOf(address, transport->udp_port());
        const auto begun = udp_flood::Clock::now();
        udp_flood::Flood flood("127.65.0.1", 64, served, request, static_cast<double>(state.range(0)), 2);
        const udp_flood::Reads reads = udp_flood::ReadEvery(
            "127.0.0.12", served, request, std::chrono::milliseconds(20), 500, std::chrono::seconds(1));
        flood.Stop();
        udp_flood::Socket_counts after = udp_flood::CountsOf(address, transport->udp_port());
        for (int i = 0; i < 500 && after.queued > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            after = udp_flood::CountsOf(address, transport->udp_port());
        }
        const double seconds = std::chrono::duration<double>(udp_flood::Clock::now() - begun).count();
        const auto sent = static_cast<double>(flood.sent());
        state.counters["sent_per_s"] = sent / seconds;
        state.counters["drained_per_s"] = (sent - static_cast<double>(after.drops - before.drops)) / seconds;
        state.counters["lost"] = static_cast<double>(reads.lost()) / static_cast<double>(reads.sent);
        if (!reads.latencies_ms.empty()) {
            state.counters["median_us"] = reads.latencies_ms[reads.latencies_ms.size() / 2] * 1000.0;
            state.counters["p99_us"] = reads.latencies_ms[reads.latencies_ms.size() * 99 / 100] * 1000.0;
        }
    }
    skeleton.reset();
}
BENCHMARK(BM_ReaderBesideAFloodFrom64Addresses)->Arg(150000)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
