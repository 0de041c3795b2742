#include "Adapter/persistency_manager/persistency_manager.h"

#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/temporary_storage_root.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace plom {
namespace adapter {
namespace persistency {
namespace {

namespace fs = std::filesystem;
using test_support::FileSizeLimit;
using test_support::TemporaryStorageRoot;
using Result = PersistencyManager::Result;

constexpr char kWriteFailure[] = "WriteToKvs operation failed. exception e.what() = ";
constexpr char kClearFailure[] = "ClearFromKvs operation failed. exception e.what() = ";

class PersistencyManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    fs::path File(const std::string& key) const { return m_root.Path() / kStoragePort / key; }

    TemporaryStorageRoot m_root;
    std::unique_ptr<PersistencyManager> m_manager = std::make_unique<PersistencyManager>();
};

/// One stored data set with its access operations.
struct DataSet {
    const char* key;
    std::function<bool(PersistencyManager&, const std::string&)> save;
    std::function<Result(PersistencyManager&)> get;
    std::function<bool(PersistencyManager&)> clear;
};

std::vector<DataSet> DataSets() {
    return {
        {kKeyChargingManagementExtended,
         [](PersistencyManager& m, const std::string& t) { return m.SaveChargingManagementExtended(t, true); },
         [](PersistencyManager& m) { return m.GetChargingManagementExtended(); },
         [](PersistencyManager& m) { return m.ClearChargingManagementExtended(); }},
        {kKeySmartChargingStatistic,
         [](PersistencyManager& m, const std::string& t) { return m.SaveSmartChargingStatistic(t, false); },
         [](PersistencyManager& m) { return m.GetSmartChargingStatistic(); },
         [](PersistencyManager& m) { return m.ClearSmartChargingStatistic(); }},
        {kKeyLTPVDatensatz, [](PersistencyManager& m, const std::string& t) { return m.SaveLTPVDatensatzData(t); },
         [](PersistencyManager& m) { return m.GetLTPVDatensatzData(); },
         [](PersistencyManager& m) { return m.ClearLTPVDatensatzData(); }},
    };
}

TEST_F(PersistencyManagerTest, NothingStoredIsNotFound) {
    for (const auto& set : DataSets()) {
        EXPECT_EQ(set.get(*m_manager), Result("", false)) << set.key;
    }
}

// Every save and clear, the statistic's included, is on the storage when it
// returns: the storage does not sync when it is closed.
TEST_F(PersistencyManagerTest, SavesAndClearsReachTheStorageAtOnce) {
    std::string const text("record\0with zero\xff", 17);
    for (const auto& set : DataSets()) {
        EXPECT_TRUE(set.save(*m_manager, text)) << set.key;
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(set.key)), text) << set.key;
    }
    m_manager = std::make_unique<PersistencyManager>();
    for (const auto& set : DataSets()) {
        EXPECT_EQ(set.get(*m_manager), Result(text, true)) << set.key;
        EXPECT_TRUE(set.clear(*m_manager)) << set.key;
        EXPECT_FALSE(fs::exists(File(set.key))) << set.key;
        EXPECT_EQ(set.get(*m_manager), Result("", false)) << set.key;
    }
    m_manager = std::make_unique<PersistencyManager>();
    for (const auto& set : DataSets()) {
        EXPECT_EQ(set.get(*m_manager), Result("", false)) << set.key;
    }
}

TEST_F(PersistencyManagerTest, EmptyTextIsFound) {
    EXPECT_TRUE(m_manager->SaveChargingManagementExtended("", false));
    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("", true));
}

TEST_F(PersistencyManagerTest, SaveReplacesWithOrWithoutRemoveFirst) {
    for (const bool remove_first : {true, false}) {
        EXPECT_TRUE(m_manager->SaveSmartChargingStatistic("first", remove_first));  // key absent at first
        EXPECT_TRUE(m_manager->SaveSmartChargingStatistic("second", remove_first));
        EXPECT_EQ(m_manager->GetSmartChargingStatistic(), Result("second", true));
        EXPECT_TRUE(m_manager->ClearSmartChargingStatistic());
    }
}

// Nothing to remove, yet the storage is synced: a change pending from before
// reaches the disk.
TEST_F(PersistencyManagerTest, ClearOfAbsentKeyIsTrueAndStillSyncs) {
    for (const auto& set : DataSets()) {
        ASSERT_TRUE(m_manager->WriteToKvs("pending", std::string(set.key), false, false));
        EXPECT_TRUE(set.clear(*m_manager)) << set.key;
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(File("pending")), set.key);
    }
}

TEST_F(PersistencyManagerTest, GetDataReadsAnyKey) {
    EXPECT_TRUE(m_manager->WriteToKvs("other", std::string("value"), false, true));
    EXPECT_EQ(m_manager->GetData("other"), Result("value", true));
    EXPECT_EQ(m_manager->GetFromKvs("other").GetStatus(), ara::per::KvsType::Status::kSuccess);
    EXPECT_EQ(m_manager->GetFromKvs("absent").GetStatus(), ara::per::KvsType::Status::kNotFound);
    EXPECT_EQ(m_manager->GetData("../../etc/passwd"), Result("", false));
}

TEST_F(PersistencyManagerTest, UnreadableStoredValueIsNotFound) {
    fs::create_directory(File(kKeyChargingManagementExtended));
    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("", false));
}

TEST_F(PersistencyManagerTest, WriteWithoutSyncIsLostWhenClosed) {
    EXPECT_TRUE(m_manager->WriteToKvs(kKeyLTPVDatensatz, std::string("unsynced"), false, false));
    EXPECT_EQ(m_manager->GetLTPVDatensatzData(), Result("unsynced", true));
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetLTPVDatensatzData(), Result("", false));
}

// A save that fails, with remove_first too, keeps the last good model on the
// storage; the new value is not taken back from memory.
TEST_F(PersistencyManagerTest, FailedSaveKeepsThePreviousValueAndSaysWhy) {
    test_support::LogCapture log;
    ASSERT_TRUE(m_manager->SaveChargingManagementExtended("last good model", true));
    std::string const big(64 * 1024, 'm');
    bool saved = true;
    bool cleared = true;
    {
        FileSizeLimit limit(4096);
        saved = m_manager->SaveChargingManagementExtended(big, true);
        // The failed change is still pending, so this sync fails as well.
        cleared = m_manager->ClearLTPVDatensatzData();
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(cleared);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, ara::log::LogLevel::kError);
    EXPECT_NE(records[0].text.find(std::string(kWriteFailure) + "write "), std::string::npos) << records[0].text;
    EXPECT_NE(records[0].text.find("EFBIG"), std::string::npos) << records[0].text;
    EXPECT_EQ(records[1].level, ara::log::LogLevel::kError);
    EXPECT_NE(records[1].text.find(kClearFailure), std::string::npos) << records[1].text;

    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result(big, true));
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(kKeyChargingManagementExtended)), "last good model");
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("last good model", true));
}

TEST_F(PersistencyManagerTest, OversizedTextIsRefusedWithoutLosingTheStoredOne) {
    test_support::LogCapture log;
    ASSERT_TRUE(m_manager->SaveChargingManagementExtended("last good model", true));
    EXPECT_FALSE(m_manager->SaveChargingManagementExtended(std::string(ara::per::kMaxValueSize + 1, 'm'), true));
    EXPECT_TRUE(log.Contains(kWriteFailure));
    EXPECT_TRUE(m_manager->ClearLTPVDatensatzData());  // syncs whatever is pending
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("last good model", true));
}

TEST_F(PersistencyManagerTest, OpeningWhereNoStorageCanBeMadeThrows) {
    TemporaryStorageRoot::WriteFile(m_root.Path() / "file", "");
    ::setenv(ara::per::kStorageRootVariable, (m_root.Path() / "file").c_str(), 1);
    EXPECT_THROW(PersistencyManager(), ara::per::ExceptionPhysicalStorageError);
}

// Readers on several threads see either nothing or one whole saved text.
TEST_F(PersistencyManagerTest, ConcurrentReadersSeeWholeValues) {
    const std::vector<std::string> texts = {std::string(1000, 'a'), std::string(3000, 'b')};
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                auto const [text, found] = m_manager->GetSmartChargingStatistic();
                if (found && text != texts[0] && text != texts[1]) {
                    ++torn;
                }
            }
        });
    }
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_TRUE(m_manager->SaveSmartChargingStatistic(texts[i % 2], false));
        if (i % 10 == 9) {
            EXPECT_TRUE(m_manager->ClearSmartChargingStatistic());
        }
    }
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace persistency
}  // namespace adapter
}  // namespace plom
