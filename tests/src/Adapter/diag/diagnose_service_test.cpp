/*
 * Tests the diagnostic service's lifecycle and reporting. A log sink and a recording transport
 * both write to one shared timeline, so the order of log lines and transport actions (offer, stop,
 * event, error) can be compared as a single list. Start offers nine services and then eleven
 * monitors, and repeated calls change nothing. Stop withdraws the services in reverse order and
 * then the monitors in forward order. SetAllDtcsPassed reports only between Start and Stop.
 * Failures to offer or send are injected per instance, and the mapping table and the concurrent
 * stop while reporting are checked separately.
 */
#include "Adapter/diag/diagnose_service.h"

#include "Adapter/diag/internal/monitor_skeleton.h"
#include "Adapter/diag/mapping.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy_impl.h"
#include "com/testing/test_client.h"
#include "posix/named_thread.h"
#include "support/log_capture.h"
#include "support/recording_transport.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::Timeline;
using Entries = std::vector<std::string>;

// Interface that every monitor is offered under; monitors differ only by instance id.
const char* const kMonitorInterface = "ac::dm::dem::DiagnosticMonitor";

// The nine services in the order they are offered: interface, log name.
const char* const kServices[][2] = {
    {"qel::services::diag::r_0301::RoutineService_ToskResetChargingProfiles",
     "routineservice_toskresetchargingprofiles_impl"},
    {"qel::services::diag::r_0300::RoutineService_ToskResetChargingStatistics",
     "routineservice_toskresetchargingstatistics_impl"},
    {"qel::services::diag::r_0302::RoutineService_ToskResetChargingTimers",
     "routineservice_toskresetchargingtimers_impl"},
    {"qel::services::diag::d_1171::DataIdentifier_TOSKSomeipDataBusServiceErrorValueReceived",
     "dataidentifier_tosksomeipdatabusserviceerrorvaluereceived_impl"},
    {"qel::services::diag::d_1172::DataIdentifier_TOSKSomeipDataBusServiceImplausible",
     "dataidentifier_tosksomeipdatabusserviceimplausible_impl"},
    {"qel::services::diag::d_1170::DataIdentifier_TOSKSomeipDataBusServiceNotAvailable",
     "dataidentifier_tosksomeipdatabusservicenotavailable_impl"},
    {"qel::services::diag::d_1174::DataIdentifier_TOSKNaroHttpDataBusServiceImplausible",
     "dataidentifier_tosknarohttpdatabusserviceimplausible_impl"},
    {"qel::services::diag::d_1173::DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable",
     "dataidentifier_tosknarohttpdatabusservicenotavailable_impl"},
    {"qel::services::diag::d_1175::DataIdentifier_TOSKNaroHttpDataBusServiceServiceInccorectMissingEncoding",
     "dataidentifier_tosknarohttpdatabusserviceserviceinccorectmissingencoding_impl"},
};

// The monitors' instances in table order.
const Entries kMonitors = {"8516646", "8516645", "8516658", "8516659", "8516657", "8516662",
                           "8516644", "8516643", "8516641", "8516656", "8516640"};

// Expected timeline for one Start: a log line then an offer entry for each service, followed by
// the same pair for each monitor. That makes 9×2 + 11×2 = 40 entries.
Entries StartEntries() {
    Entries entries;
    for (const auto& service : kServices) {
        entries.push_back(std::string("log ") + service[1] + " OfferService()");
        entries.push_back(std::string("offer ") + service[0] + " 1");
    }
    for (const auto& monitor : kMonitors) {
        // The expected text includes the source file and line of the log call, so this string must
        // change if that call moves.
        entries.push_back(
            "log [INFO][monitor_skeleton.cpp:37]<MonitorSkeleton> MonitorSkeleton OfferService() for "
            "DiagMonitorIF-InstID: <" +
            monitor + ">");
        entries.push_back(std::string("offer ") + kMonitorInterface + " " + monitor);
    }
    return entries;
}

// The per-monitor message from SetAllDtcsPassed; it also includes the location of the log call.
std::string PassedMessage(const std::string& monitor) {
    return "log [INFO][diagnose_service.cpp:139]<SetAllDtcsPassed> ## Set Monitor [" + monitor + "] passed. ##";
}

// Fixture: the sink and the transport write to the same timeline, and the log level is set to info
// so info lines are recorded.
class DiagnoseServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::InitTestLogger(ara::log::LogLevel::kInfo);
        ac::com::runtime::Component_singleton::set_transport(m_transport);
        ara::log::SetLogSink(std::make_shared<test_support::Timeline_log_sink>(m_timeline));
    }
    // Removes the sink so nothing written after the test reaches this test's timeline.
    void TearDown() override { ara::log::SetLogSink(nullptr); }

    std::shared_ptr<Timeline> m_timeline = std::make_shared<Timeline>();
    std::shared_ptr<test_support::Recording_transport> m_transport =
        std::make_shared<test_support::Recording_transport>(m_timeline);
};

TEST_F(DiagnoseServiceTest, StartOffersTheNineServicesThenTheElevenMonitorsOnce) {
    adapter::diag::DiagnoseService service;
    // Constructing the service offers and logs nothing.
    EXPECT_TRUE(m_timeline->Entries().empty());
    service.Start();
    EXPECT_EQ(m_timeline->Entries(), StartEntries());
    m_timeline->Clear();
    // A second Start while already started records nothing.
    service.Start();
    EXPECT_TRUE(m_timeline->Entries().empty());
}

TEST_F(DiagnoseServiceTest, StopWithdrawsServicesLastFirstThenMonitorsFirstFirst) {
    adapter::diag::DiagnoseService service;
    // Stop before any Start records nothing.
    service.Stop();
    EXPECT_TRUE(m_timeline->Entries().empty());
    service.Start();
    m_timeline->Clear();

    service.Stop();
    Entries expected;
    // Services are withdrawn from the last offered to the first.
    for (auto service_row = std::rbegin(kServices); service_row != std::rend(kServices); ++service_row) {
        expected.push_back(std::string("stop ") + (*service_row)[0] + " 1");
    }
    for (const auto& monitor : kMonitors) {
        expected.push_back(std::string("stop ") + kMonitorInterface + " " + monitor);
    }
    EXPECT_EQ(m_timeline->Entries(), expected);

    m_timeline->Clear();
    service.Stop();
    EXPECT_TRUE(m_timeline->Entries().empty());
    // After Stop, Start offers the whole sequence again.
    service.Start();
    EXPECT_EQ(m_timeline->Entries(), StartEntries());
}

TEST_F(DiagnoseServiceTest, SetAllDtcsPassedAlternatesMessageAndPassedEventWhileStarted) {
    adapter::diag::DiagnoseService service;
    // Before Start, SetAllDtcsPassed records nothing.
    service.SetAllDtcsPassed();
    EXPECT_TRUE(m_timeline->Entries().empty());

    service.Start();
    m_timeline->Clear();
    service.SetAllDtcsPassed();
    service.SetAllDtcsPassed();
    Entries expected;
    // Two calls, each giving a message and an event per monitor: 2 × 11 × 2 = 44 entries, with no
    // other entries between them.
    for (int call = 0; call < 2; ++call) {
        for (const auto& monitor : kMonitors) {
            expected.push_back(PassedMessage(monitor));
            expected.push_back("event " + monitor + " 0 00");
        }
    }
    EXPECT_EQ(m_timeline->Entries(), expected);

    service.Stop();
    m_timeline->Clear();
    service.SetAllDtcsPassed();
    EXPECT_TRUE(m_timeline->Entries().empty());
}

TEST_F(DiagnoseServiceTest, MonitorAnswersInitMonitorAtOnceAndSendsFailedOnlyOnItself) {
    adapter::diag::DiagnoseService service;
    service.Start();
    m_timeline->Clear();
    zul::com_testing::Test_client client(kMonitorInterface, "8516645");
    // Three different reason values, including the largest byte. Each is answered at once with an
    // empty ok reply and logged once.
    for (const std::uint8_t reason : std::vector<std::uint8_t>{0, 1, 0xFF}) {
        const auto reply = client.call(0, ac::com::cpp_binding::proxy::encode_arguments(reason));
        EXPECT_EQ(reply.kind, ac::com::runtime::Reply::Kind::ok);
        EXPECT_TRUE(reply.payload.empty());
    }
    EXPECT_EQ(m_timeline->Entries(),
              Entries(3, "log [INFO][monitor_skeleton.cpp:50]<InitMonitor> InitMonitor for InstanceID: 8516645."));

    service.Stop();
    // Created after the service has stopped and never offered. SetFailed must still return true
    // and record one event, for this instance only.
    adapter::diag::internal::MonitorSkeleton monitor(eb::com::runtime::Instance_id("8516645"));
    m_timeline->Clear();
    EXPECT_TRUE(monitor.SetFailed());
    EXPECT_EQ(m_timeline->Entries(), Entries{"event 8516645 0 01"});
}

TEST(DiagnosticMapping, ElevenRowsByNameWithDecimalCodesOfTheirHexCodes) {
    // Each key must equal the row's name. Each dec_code must be the decimal form of hex_code read
    // in base 16 (for example, hex "1A" must give "26"). aux_code_2 must be aux_code_1 plus 4096.
    const auto table = adapter::diag::Mapping::DefaultMapping();
    Entries order;
    for (const auto& row : table) {
        EXPECT_EQ(row.first, row.second.name);
        EXPECT_EQ(std::to_string(std::strtoul(row.second.hex_code.c_str(), nullptr, 16)), row.second.dec_code);
        EXPECT_EQ(std::stoul(row.second.aux_code_2), std::stoul(row.second.aux_code_1) + 4096);
        order.push_back(row.second.dec_code);
    }
    // The decimal codes, in the order the table iterates, must equal kMonitors.
    EXPECT_EQ(order, kMonitors);
    EXPECT_EQ(table.at("TOSK_data_bus_service_service_inccorect_missing_encoding").dec_code, "8516662");

    // A default-constructed Mapping has every field set to the same marker text.
    const adapter::diag::Mapping empty;
    for (const auto* field : {&empty.name, &empty.hex_code, &empty.dec_code, &empty.aux_code_1, &empty.aux_code_2}) {
        EXPECT_EQ(*field, "NOT_INITIALIZED");
    }
}

// A platform failure to offer one service or one monitor is logged at error
// level; the others are offered and reported as usual.
TEST_F(DiagnoseServiceTest, OfferFailureOfOneServiceOrMonitorIsLoggedAndTheRestGoOn) {
    m_transport->FailOffer(kServices[4][0], "1");
    m_transport->FailOffer(kMonitorInterface, "8516659");
    adapter::diag::DiagnoseService service;
    service.Start();

    // The refused offers record no offer entry: 9 − 1 services plus 11 − 1 monitors.
    EXPECT_EQ(m_timeline->Starting("offer ").size(), 8u + 10u);
    const Entries errors = m_timeline->Starting("error ");
    // One error per refusal: the service's error comes first, because services are offered before
    // monitors.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(kServices[4][1]), std::string::npos);
    EXPECT_NE(errors[0].find("offer refused"), std::string::npos);
    EXPECT_NE(errors[1].find("8516659"), std::string::npos);

    m_timeline->Clear();
    service.SetAllDtcsPassed();
    // The monitor that was never offered gets neither an event nor its message.
    EXPECT_EQ(m_timeline->Starting("event ").size(), 10u);
    EXPECT_TRUE(m_timeline->Starting(PassedMessage("8516659")).empty());
}

// A platform failure to send one monitor's report is logged at error level
// right after that monitor's message; the next monitors are still reported.
TEST_F(DiagnoseServiceTest, SendFailureOfOneMonitorIsLoggedAndTheRestGoOn) {
    adapter::diag::DiagnoseService service;
    service.Start();
    // Set after Start, so every offer succeeded and only the send for this monitor fails.
    m_transport->FailNotify("8516645");
    m_timeline->Clear();
    service.SetAllDtcsPassed();

    const Entries entries = m_timeline->Entries();
    // 11 messages, 10 events and 1 error. The failed monitor's error takes the place its event
    // would have had.
    ASSERT_EQ(entries.size(), 22u);
    // This is the second monitor, so its message follows the first monitor's message and event at
    // positions 0 and 1.
    EXPECT_EQ(entries[2], PassedMessage("8516645"));
    // rfind from position 0 checks that the entry starts with this prefix.
    EXPECT_EQ(entries[3].rfind("error [ERROR]", 0), 0u) << entries[3];
    EXPECT_NE(entries[3].find("8516645 SetPassed() failed: send refused"), std::string::npos) << entries[3];
    EXPECT_EQ(entries[4], PassedMessage("8516658"));
    EXPECT_EQ(m_timeline->Starting("event ").size(), 10u);
}

// Reports from another thread while the service stops and starts again:
// none may walk monitors being destroyed (run under ThreadSanitizer too).
TEST_F(DiagnoseServiceTest, SetAllDtcsPassedDuringStopIsSafe) {
    // Removes the sink and swaps in a plain in-process transport, so the 20 rounds write nothing
    // to the timeline.
    ara::log::SetLogSink(nullptr);
    ac::com::runtime::Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    adapter::diag::DiagnoseService service;
    for (int round = 0; round < 20; ++round) {
        service.Start();
        std::atomic<bool> stopped{false};
        std::atomic<int> reports{0};
        posix::NamedThread reporter("reporter", [&] {
            while (!stopped) {
                service.SetAllDtcsPassed();
                ++reports;
            }
        });
        // Waits until two reports have finished, so Stop runs while the reporter thread is still
        // in its loop.
        while (reports < 2) {
            std::this_thread::yield();
        }
        service.Stop();
        stopped = true;
        reporter.join();
    }
    ara::log::SetLogSink(std::make_shared<test_support::Timeline_log_sink>(m_timeline));
    // Puts the sink and the recording transport back. The service stopped at the end of the last
    // round, so the report below must record nothing.
    ac::com::runtime::Component_singleton::set_transport(m_transport);
    service.SetAllDtcsPassed();
    EXPECT_TRUE(m_timeline->Entries().empty());
}

}  // namespace
