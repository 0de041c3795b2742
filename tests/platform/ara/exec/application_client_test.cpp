/*
 * Checks that ApplicationClient keeps each reported state in call order and, when a notify socket
 * is present, sends systemd one message per report: kRunning arrives as READY=1 and kTerminating
 * as STOPPING=1.
 */
#include "ara/exec/application_client.h"

#include "support/notify_socket.h"

#include <gtest/gtest.h>

namespace {

using ara::exec::ApplicationState;

TEST(ApplicationClientTest, ReportsStatesInOrderAndTellsSystemd) {
    test_support::NotifySocket manager;
    ara::exec::ApplicationClient client;
    client.ReportApplicationState(ApplicationState::kRunning);
    client.ReportApplicationState(ApplicationState::kTerminating);
    EXPECT_EQ(client.ReportedStates(),
              (std::vector<ApplicationState>{ApplicationState::kRunning, ApplicationState::kTerminating}));
    EXPECT_EQ(manager.Receive(), "READY=1");
    EXPECT_EQ(manager.Receive(), "STOPPING=1");
}

// With NOTIFY_SOCKET removed from the environment, the report is still recorded and
// ReportApplicationState does not fail.
TEST(ApplicationClientTest, WithoutSystemdReportsAreOnlyKept) {
    ::unsetenv("NOTIFY_SOCKET");
    ara::exec::ApplicationClient client;
    client.ReportApplicationState(ApplicationState::kRunning);
    EXPECT_EQ(client.ReportedStates(), std::vector<ApplicationState>{ApplicationState::kRunning});
}

}  // namespace
