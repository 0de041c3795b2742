#include "Adapter/seams.h"

#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy_impl.h"
#include "com/runtime/transport.h"
#include "com/testing/test_client.h"
#include "support/log_capture.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace plom {
namespace {

// The process's diagnostics are the diagnostic service itself: started, it
// offers the routines, data identifiers and monitors and reports the
// monitors passed; stopped, it offers nothing.
TEST(ProcessSeamsTest, DiagnosticsOfferReportAndWithdrawTheDiagnosticServices) {
    test_support::InitTestLogger();
    auto transport = std::make_shared<ac::com::runtime::In_process_transport>();
    ac::com::runtime::Component_singleton::set_transport(transport);
    const auto offered = [&transport](const char* service) {
        return transport->offered_instances(service, ac::com::runtime::Instance_id("*")).size();
    };
    const char* const profiles = "qel::services::diag::r_0301::RoutineService_ToskResetChargingProfiles";
    const char* const monitor = "ac::dm::dem::DiagnosticMonitor";

    auto diagnostics = ProcessSeams().make_diagnostics();
    EXPECT_EQ(offered(profiles), 0u);
    diagnostics->Start();
    EXPECT_EQ(offered(profiles), 1u);
    EXPECT_EQ(offered(monitor), 11u);

    zul::com_testing::Test_client client(monitor, "8516640");
    auto reports = client.subscribe<std::uint8_t>(0);
    diagnostics->SetAllDtcsPassed();
    ASSERT_TRUE(reports->wait_for(1));
    EXPECT_EQ(reports->samples().front(), 0);

    // Without a running application there is no delegate to reset; the
    // routine still answers.
    zul::com_testing::Test_client routine(profiles, "1");
    const auto start = routine.call(2, ac::com::cpp_binding::proxy::encode_arguments(
                                           std::map<std::string, std::string>{}, std::array<unsigned char, 3>{}));
    EXPECT_EQ(start.kind, ac::com::runtime::Reply::Kind::ok);

    diagnostics->Stop();
    EXPECT_EQ(offered(profiles), 0u);
    EXPECT_EQ(offered(monitor), 0u);
}

}  // namespace
}  // namespace plom
