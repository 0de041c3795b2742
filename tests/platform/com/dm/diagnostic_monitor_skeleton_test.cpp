/*
 * Tests DiagnosticMonitorSkeleton over an in-process transport. Monitor overrides InitMonitor to
 * record the reason it gets. The test client calls method 0 with payload byte 3 and gets an empty
 * ok reply, then receives MonitorAction samples from event 0 in the order they were sent. After
 * StopOfferService the same call gets a platform error.
 */
#include "com/dm/diagnostic_monitor_skeleton.h"

#include "com/runtime/component_singleton.h"
#include "com/testing/test_client.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ac::dm::types::InitMonitorReasonType;
using ac::dm::types::MonitorActionType;

class Monitor : public ac::dm::dem::skeleton::DiagnosticMonitorSkeleton {
public:
    explicit Monitor(const char* instance)
        : DiagnosticMonitorSkeleton(eb::com::runtime::Instance_id(instance),
                                    ac::com::cpp_binding::Method_call_processing_mode::kEvent) {}
    eb::com::Future<void> InitMonitor(InitMonitorReasonType reason) override {
        last_reason = static_cast<int>(reason);
        return eb::com::make_ready_future();
    }
    // Atomic because in kEvent mode InitMonitor may run on another thread than the test that reads
    // it; -1 means no call has arrived yet.
    std::atomic<int> last_reason{-1};
};

TEST(DiagnosticMonitorSkeleton, AnswersInitMonitorAndSendsMonitorActions) {
    // Set before the skeleton is built, so the skeleton and the client share this transport.
    ac::com::runtime::Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    Monitor monitor("8516646");
    monitor.OfferService();
    zul::com_testing::Test_client client("ac::dm::dem::DiagnosticMonitor", "8516646");
    auto actions = client.subscribe<MonitorActionType>(0);

    // The single payload byte 3 decodes to the reason, which the monitor stores as 3.
    const auto reply = client.call(0, {3});
    EXPECT_EQ(reply.kind, ac::com::runtime::Reply::Kind::ok);
    EXPECT_TRUE(reply.payload.empty());
    EXPECT_EQ(monitor.last_reason.load(), 3);

    monitor.MonitorAction.Send(MonitorActionType::kPassed);
    monitor.MonitorAction.Send(MonitorActionType::kFailed);
    ASSERT_TRUE(actions->wait_for(2));
    EXPECT_EQ(actions->samples(),
              (std::vector<MonitorActionType>{MonitorActionType::kPassed, MonitorActionType::kFailed}));

    monitor.StopOfferService();
    EXPECT_EQ(client.call(0, {0}).kind, ac::com::runtime::Reply::Kind::platform_error);
}

}  // namespace
