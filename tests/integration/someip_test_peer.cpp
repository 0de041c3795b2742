// A small peer of the application on the same com layer, for the two-process
// tests: offers Time (instance "1", unix time 1700000000) over UDP and
// DiagnosticDataDistribution over TCP (software composition 0, and the coding
// data set given in hex as the argument), finds and subscribes to
// ChargingManagementExtendedSync, reads a diagnostic data identifier and
// writes estimated times, printing one line for each:
//   found <instance>                 the sync service was found
//   sample <event> <bytes>           a sync field's value arrived
//   reply <read|set> <kind> <code>   a call's answer (kind ok, application or platform)
//   answered <selector>              a diagnostic data read was answered
// It runs until SIGTERM or SIGINT. Settings: ZUL_COM_CONFIG, ZUL_COM_UNICAST,
// ZUL_COM_SD_PORT.

#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/datatypes.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/generated/interfaces/time/datatypes.h"
#include "com/runtime/component_singleton.h"
#include "com/someip/someip_transport.h"
#include "com/testing/fake_provider.h"
#include "com/testing/test_client.h"

#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ac::com::runtime::Instance_id;
using ac::com::runtime::Payload;
using ac::com::runtime::Reply;

const char* const k_sync = "qel::services::chargingmanagementextendedsync::ChargingManagementExtendedSync";
const char* const k_sync_instance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";
const char* const k_data_identifier =
    "qel::services::diag::d_1170::DataIdentifier_TOSKSomeipDataBusServiceNotAvailable";

std::mutex g_print_mutex;

void Print(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_print_mutex);
    std::cout << line << std::endl;
}

class Printing_receiver : public ac::com::runtime::Event_receiver {
public:
    explicit Printing_receiver(std::uint16_t event) : m_event(event) {}
    void receive(const Payload& sample) override {
        Print("sample " + std::to_string(m_event) + " " + std::to_string(sample.size()));
    }

private:
    std::uint16_t m_event;
};

void PrintReply(const std::string& what, const Reply& reply) {
    static const char* const kinds[] = {"ok", "application", "platform"};
    Print("reply " + what + " " + kinds[static_cast<int>(reply.kind)] + " " + std::to_string(reply.return_code));
}

/// Waits up to 30 s until `service` is offered.
bool Find(ac::com::runtime::Transport& transport, const char* service) {
    auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    const std::uint64_t search = transport.start_find(service, [state] {
        std::lock_guard<std::mutex> lock(state->first);
        state->second.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->first);
    const bool found = state->second.wait_for(lock, std::chrono::seconds(30), [&] {
        return !transport.offered_instances(service, Instance_id("*")).empty();
    });
    lock.unlock();
    transport.stop_find(search);
    return found;
}

}  // namespace

/// The bytes of hex text, two digits each, anything else between them.
std::vector<std::uint8_t> FromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
            digits += c;
        }
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

/// Answers getDiagnosticDataValues: software composition 0 (monitors may
/// pass), the coding data set in its record (16 bytes before, 4 after).
Reply DiagnosticValues(const Payload& request, const std::vector<std::uint8_t>& coding_data_set) {
    namespace ddd = qel::services::diagnosticdatadistribution;
    const std::uint32_t selector = request.size() < 4
                                       ? 0xFFFFFFFFU
                                       : (std::uint32_t{request[0]} << 24U) | (std::uint32_t{request[1]} << 16U) |
                                             (std::uint32_t{request[2]} << 8U) | request[3];
    ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output output;
    if (selector == 0) {
        output.result.diagnosticData = {0x00, 0x00};
    } else {
        output.result.diagnosticData.assign(16, 0x00);
        output.result.diagnosticData.insert(output.result.diagnosticData.end(), coding_data_set.begin(),
                                            coding_data_set.end());
        output.result.diagnosticData.insert(output.result.diagnosticData.end(), 4, 0x00);
    }
    Reply reply;
    reply.payload = zul::com_testing::Encode(output);
    Print("answered " + std::to_string(selector));
    return reply;
}

int main(int argc, char** argv) {
    // Signals are taken by sigwait below, not by the threads that start now.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const char* path = std::getenv("ZUL_COM_CONFIG");
    std::shared_ptr<ac::com::someip::Someip_transport> transport;
    try {
        auto deployment = ac::com::someip::load_deployment(path == nullptr ? "" : path);
        ac::com::someip::apply_environment(deployment);
        transport = std::make_shared<ac::com::someip::Someip_transport>(std::move(deployment));
    } catch (const std::exception& e) {
        std::cerr << "someip_test_peer: " << e.what() << std::endl;
        return 1;
    }
    ac::com::runtime::Component_singleton::set_transport(transport);

    qel::services::time::datatypes::DT_times_struct utc;
    utc.type = qel::services::time::datatypes::DT_Time_times_type{1};
    utc.unixTime = std::uint64_t{1700000000};
    zul::com_testing::Fake_provider time("qel::services::time::Time", "1", transport);
    time.set_field(0, std::vector<qel::services::time::datatypes::DT_timeSettings_struct>{});
    time.set_field(1, std::vector<qel::services::time::datatypes::DT_times_struct>{utc});
    time.offer();

    const std::vector<std::uint8_t> coding_data_set = FromHex(argc > 1 ? argv[1] : "");
    zul::com_testing::Fake_provider diagnostic_data(
        "qel::services::diagnosticdatadistribution::DiagnosticDataDistribution", "1", transport);
    diagnostic_data.set_field(
        0, std::vector<qel::services::diagnosticdatadistribution::datatypes::DT_dataValuesHash_struct>(1));
    diagnostic_data.answer(
        1, [&coding_data_set](const Payload& request) { return DiagnosticValues(request, coding_data_set); });
    diagnostic_data.offer();

    for (const char* service : {k_sync, k_data_identifier}) {
        if (!Find(*transport, service)) {
            std::cerr << "someip_test_peer: " << service << " not found within 30 s" << std::endl;
            return 1;
        }
    }
    Print(std::string("found ") + k_sync_instance);

    std::vector<std::uint64_t> subscriptions;
    for (std::uint16_t event = 0; event < 4; ++event) {
        subscriptions.push_back(transport->subscribe(k_sync, Instance_id(k_sync_instance), event,
                                                     std::make_shared<Printing_receiver>(event)));
    }
    zul::com_testing::Test_client identifier(k_data_identifier, "1", transport);
    PrintReply("read", identifier.call(1, zul::com_testing::Encode(std::map<std::string, std::string>{})));
    zul::com_testing::Test_client sync(k_sync, k_sync_instance, transport);
    const std::vector<qel::services::chargingmanagementextendedsync::datatypes::DT_estimatedTimesAndInfos_struct> none;
    PrintReply("set", sync.call(2, zul::com_testing::Encode(none)));

    int signal = 0;
    sigwait(&stop, &signal);
    for (const auto subscription : subscriptions) {
        transport->unsubscribe(subscription);
    }
    return 0;
}
