/*
 * Checks that an Environment hands out its persistency manager once one is set, and that asking
 * for it before then ends the process with exit code 255 and a fatal log line. TestEnvironment
 * passes its stored pointer to RequirePersistencyManager, so a null pointer reaches the fatal
 * path. NullPersistencyManager fills the manager interface with answers that report nothing stored
 * and save nothing. The death test sends log records to standard error through StderrSink, because
 * that is where the expected message is matched.
 */
#include "Adapter/environment.h"

#include "ara/log/log_sink.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>

namespace plom {
namespace {

/// An environment whose persistency manager is set, or not yet, by the test.
class TestEnvironment : public Environment {
public:
    explicit TestEnvironment(PersistencyManager* manager) : m_manager(manager) {}
    // RequirePersistencyManager decides the outcome: with m_manager set, the first test expects
    // that same object back; with null, the death test expects the process to exit.
    PersistencyManager& GetPersistencyManager() override { return RequirePersistencyManager(m_manager); }
    bool ResetChargingManagementExtended() override { return true; }
    void ResetSmartChargingStatistic() override {}

private:
    PersistencyManager* m_manager;
};

class NullPersistencyManager : public Environment::PersistencyManager {
public:
    Result GetChargingManagementExtended() override { return {}; }
    bool SaveChargingManagementExtended(const std::string&, bool) override { return false; }
    bool ChargingManagementExtendedStored() override { return false; }
    Result GetSmartChargingStatistic() override { return {}; }
    bool SaveSmartChargingStatistic(const std::string&, bool) override { return false; }
    Result GetSmartChargingStatisticReadings() override { return {}; }
    bool SaveSmartChargingStatisticReadings(const std::string&) override { return false; }
    void KeepAsideChargingManagementExtended(const std::string&) override {}
    void KeepAsideSmartChargingStatistic(const std::string&) override {}
    void KeepAsideSmartChargingStatisticReadings(const std::string&) override {}
};

/// Copies every message to standard error, where a death test looks.
struct StderrSink : ara::log::LogSink {
    void Write(const ara::log::LogRecord& record) override { std::cerr << record.text << std::endl; }
};

TEST(EnvironmentTest, GivesTheManagerOnceItExists) {
    NullPersistencyManager manager;
    TestEnvironment environment(&manager);
    EXPECT_EQ(&environment.GetPersistencyManager(), &manager);
}

TEST(EnvironmentDeathTest, AccessBeforeTheManagerExistsExitsWith255) {
    // The threadsafe style makes the child re-run the test binary up to this death test instead of
    // forking the current, possibly threaded, process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::InitTestLogger();
    ara::log::SetLogSink(std::make_shared<StderrSink>());
    TestEnvironment environment(nullptr);
    // The pattern is a regular expression, so the brackets around FATAL are escaped, and '.*'
    // allows any text between the level tag and the message.
    EXPECT_EXIT(environment.GetPersistencyManager(), testing::ExitedWithCode(255),
                "\\[FATAL\\].*Wrong Initializing order: Persistency called before ready!");
    // Clearing the sink stops later tests in the same process from writing through this
    // StderrSink.
    ara::log::SetLogSink(nullptr);
}

}  // namespace
}  // namespace plom
