/*
 * Tests the health-management client. Checkpoints that a SupervisionEntity reports reach a
 * process-wide observer in order and turn the application's global supervision status to kOk. When
 * WATCHDOG_USEC is set, each checkpoint also sends "WATCHDOG=1" to the notify socket.
 */
#include "ara/phm/phm.h"

#include "support/notify_socket.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using std::chrono::milliseconds;

class PhmTest : public testing::Test {
protected:
    void SetUp() override {
        // Installed before each test, so that every checkpoint's application name and both numbers
        // are recorded under m_mutex.
        ara::phm::SetCheckpointObserver([this](const std::string& app, std::uint16_t a, std::uint16_t b) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.emplace_back(app, a, b);
        });
    }
    void TearDown() override {
        // The observer captures this fixture, so it is cleared after each test, and the variable
        // is unset, so that neither reaches the next test.
        ara::phm::SetCheckpointObserver(nullptr);
        ::unsetenv("WATCHDOG_USEC");
    }

    std::mutex m_mutex;
    std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>> m_seen;
};

TEST_F(PhmTest, CheckpointsAreRecordedInOrderAndTurnTheStatusOk) {
    ara::phm::Phm_client client("phm_test_status");
    ara::phm::SupervisionEntity entity(client);
    ara::phm::HealthChannel channel(client);
    // Before any checkpoint the application reads as kDeactivated. The first checkpoint turns it
    // to kOk, while an unknown application name stays kDeactivated.
    EXPECT_EQ(channel.GetGlobalSupervisionStatus("phm_test_status"), ara::phm::GlobalSupervisionStatus::kDeactivated);
    entity.CheckpointReached(6001, 12);
    entity.CheckpointReached(1, 2);
    EXPECT_EQ(entity.CheckpointCount(), 2u);
    EXPECT_EQ(m_seen, (std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>>{{"phm_test_status", 6001, 12},
                                                                                          {"phm_test_status", 1, 2}}));
    EXPECT_EQ(channel.GetGlobalSupervisionStatus("phm_test_status"), ara::phm::GlobalSupervisionStatus::kOk);
    EXPECT_EQ(channel.GetGlobalSupervisionStatus("other"), ara::phm::GlobalSupervisionStatus::kDeactivated);
}

TEST_F(PhmTest, EveryCheckpointFeedsTheSystemdWatchdogWhenOneIsSet) {
    test_support::NotifySocket manager;
    ara::phm::Phm_client client("phm_test_watchdog");
    {
        ara::phm::SupervisionEntity unwatched(client);
        unwatched.CheckpointReached(6001, 12);
        // Without WATCHDOG_USEC, no notification arrives within 200 ms.
        EXPECT_EQ(manager.Receive(milliseconds(200)), std::nullopt);
    }
    ::setenv("WATCHDOG_USEC", "3000000", 1);
    // The watched entity is created only after the variable has been set.
    ara::phm::SupervisionEntity entity(client);
    entity.CheckpointReached(6001, 12);
    entity.CheckpointReached(6001, 12);
    // Two checkpoints give two notifications, one for each.
    EXPECT_EQ(manager.Receive(), "WATCHDOG=1");
    EXPECT_EQ(manager.Receive(), "WATCHDOG=1");
}

}  // namespace
