#include "Adapter/persistency_manager/persistency_manager.h"

#include "BasicFunctions/model/murmur_hash.h"
#include "posix/named_thread.h"
#include "support/descriptors_used_up.h"
#include "support/failing_folder_flush.h"
#include "support/file_size_limit.h"
#include "support/immutable_folder.h"
#include "support/log_capture.h"
#include "support/temporary_storage_root.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace plom {
namespace adapter {
namespace persistency {
namespace {

namespace fs = std::filesystem;
using basic_functions::model::serialize::HashTrailerOf;
using test_support::FileSizeLimit;
using test_support::TemporaryStorageRoot;
using Result = PersistencyManager::Result;

constexpr char kWriteFailure[] = "WriteToKvs operation failed. exception e.what() = ";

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

// The statistic's readings are a value of their own beside it, on the
// storage when the save returns; a clear of the statistic removes them too.
TEST_F(PersistencyManagerTest, TheStatisticsReadingsGoBesideItAndWithItsClear) {
    EXPECT_TRUE(m_manager->SaveSmartChargingStatistic("statistic", false));
    EXPECT_TRUE(m_manager->SaveSmartChargingStatisticReadings("readings"));
    EXPECT_TRUE(m_manager->SaveSmartChargingStatisticReadings("newer"));
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(kKeySmartChargingStatisticReadings)), "newer");
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetSmartChargingStatisticReadings(), Result("newer", true));
    EXPECT_EQ(m_manager->GetSmartChargingStatistic(), Result("statistic", true));
    EXPECT_TRUE(m_manager->ClearSmartChargingStatistic());
    EXPECT_FALSE(fs::exists(File(kKeySmartChargingStatisticReadings)));
    EXPECT_FALSE(fs::exists(File(kKeySmartChargingStatistic)));
    EXPECT_EQ(m_manager->GetSmartChargingStatisticReadings(), Result("", false));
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

// A stored value that is no file of readable size is not found, reported with
// its key and why, and moved beside its file, where the next save cannot
// reach it; nothing outside the folder is read or touched.
TEST_F(PersistencyManagerTest, RefusedStoredValueIsReportedAndKeptAside) {
    struct Case {
        const char* kind;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const fs::path outside = m_root.Path() / "outside";
    const Case cases[] = {
        {"folder", [](const fs::path& file) { fs::create_directories(file / "inner"); }, "a folder, not a file"},
        {"link", [&](const fs::path& file) { fs::create_symlink(outside, file); }, "a symbolic link, not a file"},
        {"fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "a FIFO, not a file"},
        {"60 MB",
         [](const fs::path& file) {
             TemporaryStorageRoot::WriteFile(file, "");
             fs::resize_file(file, 60000000);  // sparse
         },
         "60000000 bytes, more than the 34144836 bytes a value may hold"},
    };
    TemporaryStorageRoot::WriteFile(outside, "not ours");
    for (const auto& set : DataSets()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(set.key) + ", " + c.kind);
            c.make(File(set.key));
            const auto type = fs::symlink_status(File(set.key)).type();
            test_support::LogCapture log;
            EXPECT_EQ(set.get(*m_manager), Result("", false));
            const auto records = log.Records();
            ASSERT_EQ(records.size(), 1u);
            const auto& line = records[0];
            EXPECT_EQ(line.level, ara::log::LogLevel::kError);
            std::string const expected = std::string("Stored value of key ") + set.key + " refused (" + c.reason +
                                         "); kept aside as " + (m_root.Path() / kStoragePort).string() + "/" + set.key +
                                         ".damaged-";
            EXPECT_NE(line.text.find(expected), std::string::npos) << line.text;
            const fs::path aside = line.text.substr(line.text.find(" as ") + 4);
            EXPECT_EQ(fs::symlink_status(aside).type(), type);

            EXPECT_TRUE(set.save(*m_manager, "next"));
            EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(set.key)), "next");
            EXPECT_EQ(fs::symlink_status(aside).type(), type) << "the save must leave the kept copy";
            EXPECT_TRUE(set.clear(*m_manager));
        }
    }
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(outside), "not ours");
}

// A reader that cannot use the text it got has it kept aside the same way.
TEST_F(PersistencyManagerTest, TextTheReaderRefusesIsKeptAside) {
    struct Reader {
        const char* key;
        std::function<void(PersistencyManager&, const std::string&)> keep_aside;
    };
    const Reader readers[] = {
        {kKeyChargingManagementExtended,
         [](PersistencyManager& m, const std::string& r) { m.KeepAsideChargingManagementExtended(r); }},
        {kKeySmartChargingStatistic,
         [](PersistencyManager& m, const std::string& r) { m.KeepAsideSmartChargingStatistic(r); }},
        {kKeySmartChargingStatisticReadings,
         [](PersistencyManager& m, const std::string& r) { m.KeepAsideSmartChargingStatisticReadings(r); }},
        {kKeyLTPVDatensatz, [](PersistencyManager& m, const std::string& r) { m.KeepAsideLTPVDatensatzData(r); }},
    };
    for (const auto& reader : readers) {
        ASSERT_TRUE(m_manager->WriteToKvs(reader.key, std::string("random \x01 bytes"), false, true));
        test_support::LogCapture log;
        reader.keep_aside(*m_manager, "no record text");
        EXPECT_EQ(m_manager->GetData(reader.key), Result("", false)) << reader.key;
        const auto texts = log.Texts();
        ASSERT_EQ(texts.size(), 1u);
        const std::string& text = texts[0];
        EXPECT_NE(
            text.find(std::string("Stored value of key ") + reader.key + " refused (no record text); kept aside as "),
            std::string::npos)
            << text;
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(text.substr(text.find(" as ") + 4)), "random \x01 bytes");
    }
    test_support::LogCapture log;
    m_manager->KeepAsideChargingManagementExtended("nothing there");
    EXPECT_TRUE(
        log.Contains("Stored value of key dataset_ChargingManagementExtended refused (nothing there); it "
                     "cannot be kept aside: keep aside "));
}

// A stored value that cannot be opened for want of a descriptor may be
// intact: the read ends the process with one line naming the key, the cause
// and what to do, and nothing stored is moved or rewritten. A missing value
// is still missing, and a save fails with the stored value as it was.
TEST_F(PersistencyManagerTest, ValueThatCannotBeOpenedStopsTheProcessAndStaysAsItIs) {
#ifdef ZUL_UBSAN_NEEDS_DESCRIPTORS
    GTEST_SKIP() << "UBSan cannot check classes without a descriptor left; runs under ThreadSanitizer";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");  // the child reads this test's storage folder
    const fs::path folder = m_root.Path() / kStoragePort;
    std::string const intact("intact \0 value", 15);
    for (const auto& set : DataSets()) {
        SCOPED_TRACE(set.key);
        ASSERT_TRUE(set.save(*m_manager, intact));
        EXPECT_EXIT(
            {
                test_support::DescriptorsUsedUp used_up;
                set.get(*m_manager);
            },
            testing::ExitedWithCode(1),
            std::string("stored value of key ") + set.key + " in " + folder.string() +
                " cannot be read \\(cannot be opened: EMFILE\\); it stays as it is; raise the process's limit of "
                "open files \\(ulimit -n\\) and start again");
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(set.key)), intact);

        test_support::LogCapture log;
        bool saved = true;
        {
            test_support::DescriptorsUsedUp used_up;
            saved = set.save(*m_manager, "new");
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(log.Contains(std::string(kWriteFailure) + "key " + set.key + " not written: create "))
            << log.Texts().front();
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(set.key)), intact);

        EXPECT_TRUE(set.clear(*m_manager));
        Result missing("x", true);
        {
            test_support::DescriptorsUsedUp used_up;
            missing = set.get(*m_manager);
        }
        EXPECT_EQ(missing, Result("", false)) << "a missing value is no failure";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 0) << "an entry was added";
}

// A copy of the coding data set kept aside is found, at a later start too;
// a folder that cannot be listed for one ends the process as a value that
// cannot be read does, where "none" would be taken for an answer.
TEST_F(PersistencyManagerTest, CopyOfTheDataSetKeptAsideIsFound) {
    EXPECT_FALSE(m_manager->LTPVDatensatzDataKeptAside());
    EXPECT_FALSE(m_manager->HasChargingManagementExtended());
    ASSERT_TRUE(m_manager->SaveChargingManagementExtended("model", true));
    EXPECT_TRUE(m_manager->HasChargingManagementExtended());
    m_manager->KeepAsideChargingManagementExtended("damaged");
    EXPECT_FALSE(m_manager->HasChargingManagementExtended());
    EXPECT_FALSE(m_manager->LTPVDatensatzDataKeptAside()) << "the model's copy";
    ASSERT_TRUE(m_manager->SaveLTPVDatensatzData("cut short"));
    m_manager->KeepAsideLTPVDatensatzData("damaged");
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_TRUE(m_manager->LTPVDatensatzDataKeptAside());
    EXPECT_FALSE(m_manager->HasLTPVDatensatzData());
#ifndef ZUL_UBSAN_NEEDS_DESCRIPTORS
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path folder = m_root.Path() / kStoragePort;
    EXPECT_EXIT(
        {
            test_support::DescriptorsUsedUp used_up;
            m_manager->LTPVDatensatzDataKeptAside();
        },
        testing::ExitedWithCode(1),
        "storage folder " + folder.string() +
            " cannot be searched for copies of key dataset_ds_ltpv kept aside \\(list " + folder.string() +
            ": EMFILE\\); it stays as it is; raise the process's limit of open files \\(ulimit -n\\)");
#endif
}

// The coding data set goes with a check of its bytes: a set whose bytes no
// longer match it is kept aside and not found, as one that cannot be read; a
// set stored without one (by an earlier build) is read as it is.
TEST_F(PersistencyManagerTest, DataSetIsStoredWithItsCheck) {
    const std::string set(73, '\x02');
    ASSERT_TRUE(m_manager->SaveLTPVDatensatzData(set));
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(kKeyLTPVDatensatzDigest)), HashTrailerOf(set));
    EXPECT_EQ(HashTrailerOf(set).size(), 16u);
    EXPECT_EQ(m_manager->GetLTPVDatensatzData(), Result(set, true));

    std::string changed = set;
    changed[2] = '\x01';
    TemporaryStorageRoot::WriteFile(File(kKeyLTPVDatensatz), changed);
    m_manager = std::make_unique<PersistencyManager>();
    test_support::LogCapture log;
    EXPECT_EQ(m_manager->GetLTPVDatensatzData(), Result("", false));
    EXPECT_TRUE(
        log.Contains("Stored value of key dataset_ds_ltpv refused (its bytes do not match the digest "
                     "stored with it under key dataset_ds_ltpv_digest); kept aside as "));
    EXPECT_TRUE(m_manager->LTPVDatensatzDataKeptAside());

    TemporaryStorageRoot::WriteFile(File(kKeyLTPVDatensatz), changed);
    fs::remove(File(kKeyLTPVDatensatzDigest));
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetLTPVDatensatzData(), Result(changed, true));
}

// The digest of the set the model was made under, beside the model: stored
// only when it changes, removed for none, and one that is no digest is kept
// aside and read as an empty text.
TEST_F(PersistencyManagerTest, DigestBesideTheModel) {
    EXPECT_EQ(m_manager->GetChargingManagementExtendedDataSet(), std::nullopt);
    EXPECT_TRUE(m_manager->SaveChargingManagementExtendedDataSet(std::nullopt));
    const std::string digest = HashTrailerOf("set");
    ASSERT_TRUE(m_manager->SaveChargingManagementExtendedDataSet(digest));
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(kKeyChargingManagementExtendedDataSet)), digest);
    {
        test_support::ImmutableFolder frozen(m_root.Path() / kStoragePort);
        if (frozen.Applied()) {
            EXPECT_TRUE(m_manager->SaveChargingManagementExtendedDataSet(digest)) << "no write: it is stored";
            EXPECT_FALSE(m_manager->SaveChargingManagementExtendedDataSet(HashTrailerOf("another")));
        }
    }
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetChargingManagementExtendedDataSet(), digest);
    TemporaryStorageRoot::WriteFile(File(kKeyChargingManagementExtendedDataSet), "not a digest");
    test_support::LogCapture log;
    EXPECT_EQ(m_manager->GetChargingManagementExtendedDataSet(), std::string());
    EXPECT_TRUE(
        log.Contains("Stored value of key dataset_ChargingManagementExtended_ds_digest refused (no digest "
                     "of a coding data set); kept aside as "));
    ASSERT_TRUE(m_manager->SaveChargingManagementExtendedDataSet(digest));
    EXPECT_TRUE(m_manager->SaveChargingManagementExtendedDataSet(std::nullopt));
    EXPECT_FALSE(fs::exists(File(kKeyChargingManagementExtendedDataSet)));
}

TEST_F(PersistencyManagerTest, WriteWithoutSyncIsLostWhenClosed) {
    EXPECT_TRUE(m_manager->WriteToKvs(kKeyLTPVDatensatz, std::string("unsynced"), false, false));
    EXPECT_EQ(m_manager->GetLTPVDatensatzData(), Result("unsynced", true));
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetLTPVDatensatzData(), Result("", false));
}

// A save that fails, with remove_first too, keeps the last good model on the
// storage; the new value is not taken back from memory. The failure is the
// model's alone: a later clear that retries it is not blamed for it.
TEST_F(PersistencyManagerTest, FailedSaveKeepsThePreviousValueAndSaysWhy) {
    test_support::LogCapture log;
    ASSERT_TRUE(m_manager->SaveChargingManagementExtended("last good model", true));
    std::string const big(64 * 1024, 'm');
    bool saved = true;
    bool cleared = false;
    {
        FileSizeLimit limit(4096);
        saved = m_manager->SaveChargingManagementExtended(big, true);
        // The failed change is still pending, so this sync fails it again.
        cleared = m_manager->ClearLTPVDatensatzData();
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(cleared);
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, ara::log::LogLevel::kError);
    // The key, not only the temporary file that could not be written.
    EXPECT_NE(records[0].text.find(std::string(kWriteFailure) + "key " + kKeyChargingManagementExtended +
                                   " not written: write " + File(".tmp-").string()),
              std::string::npos)
        << records[0].text;
    EXPECT_NE(records[0].text.find("EFBIG"), std::string::npos) << records[0].text;

    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result(big, true));
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(kKeyChargingManagementExtended)), "last good model");
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("last good model", true));
}

// Each value's save reports its own result, whichever other value's file
// cannot be written.
TEST_F(PersistencyManagerTest, EachSaveReportsItsOwnValue) {
    for (const auto& blocked : DataSets()) {
        SCOPED_TRACE(blocked.key);
        fs::create_directories(File(blocked.key) / "inner");
        for (const auto& set : DataSets()) {
            test_support::LogCapture log;
            const bool own = std::string(set.key) == blocked.key;
            EXPECT_EQ(set.save(*m_manager, "value"), !own) << set.key;
            const auto texts = log.Texts();
            ASSERT_EQ(texts.size(), own ? 1u : 0u) << set.key;
            if (own) {
                EXPECT_NE(texts[0].find(std::string(kWriteFailure) + "key " + set.key + " not written: rename to " +
                                        File(set.key).string() + ": EISDIR"),
                          std::string::npos)
                    << texts[0];
            }
        }
        fs::remove_all(File(blocked.key));
        for (const auto& set : DataSets()) {
            EXPECT_TRUE(set.clear(*m_manager)) << set.key;
        }
    }
}

// A model whose sync failed stays pending, and the sync of any later save
// writes it when it can: Stored says whether the model last saved is on the
// storage now. One the storage refused outright is never written.
TEST_F(PersistencyManagerTest, StoredSaysWhetherTheModelLastSavedIsOnTheStorage) {
    struct Case {
        const char* fault;
        bool written_by_next_sync;
    };
    const Case cases[] = {
        {"its write fails once", true},
        {"a folder in its place", false},
        {"over the largest size", false},
    };
    const fs::path file = File(kKeyChargingManagementExtended);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string fault = c.fault;
        ASSERT_TRUE(m_manager->SaveChargingManagementExtended("before", true));
        EXPECT_TRUE(m_manager->ChargingManagementExtendedStored());
        if (fault == "a folder in its place") {
            fs::remove(file);
            fs::create_directories(file / "inner");
        }
        std::string const text(fault == "over the largest size" ? kMaxStoredValueSize + 1 : 8192, 'm');
        {
            std::optional<FileSizeLimit> limit;
            if (fault == "its write fails once") {
                limit.emplace(4096);
            }
            EXPECT_FALSE(m_manager->SaveChargingManagementExtended(text, true));
        }
        EXPECT_FALSE(m_manager->ChargingManagementExtendedStored());
        EXPECT_TRUE(m_manager->SaveSmartChargingStatistic("statistic", false));
        EXPECT_EQ(m_manager->ChargingManagementExtendedStored(), c.written_by_next_sync);
        if (c.written_by_next_sync) {
            EXPECT_EQ(TemporaryStorageRoot::ReadFile(file), text);
        }
        fs::remove_all(file);
        EXPECT_TRUE(m_manager->SaveChargingManagementExtended("after", true));
        EXPECT_TRUE(m_manager->ChargingManagementExtendedStored());
    }
}

// A removal answered as failed leaves the value as it was: readable now,
// and not removed by the next sync of another value.
TEST_F(PersistencyManagerTest, RemovalTheStorageRefusesLeavesTheValueAsItWas) {
    ASSERT_TRUE(m_manager->SaveChargingManagementExtended("model", true));
    test_support::LogCapture log;
    {
        test_support::ImmutableFolder frozen(m_root.Path() / kStoragePort);
        if (!frozen.Applied()) {
            GTEST_SKIP() << "no folder can be made immutable here (needs root and ext4 or the like)";
        }
        EXPECT_FALSE(m_manager->ClearChargingManagementExtended());
        EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("model", true));
    }
    EXPECT_TRUE(log.Contains(std::string("ClearFromKvs operation failed. exception e.what() = key ") +
                             kKeyChargingManagementExtended + " not removed: "));
    EXPECT_TRUE(m_manager->SaveSmartChargingStatistic("statistic", false));
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("model", true));
}

// A removal answered as failed leaves the value on the medium, also where the
// file was deleted before the failure: a folder flush that fails (EIO) after
// the deletion, whose outcome a crash decides, has the value written again
// before the answer; a folder moved away (and back later) is not touched.
// Checked on the folder itself, as a process killed at once would find it.
TEST_F(PersistencyManagerTest, RemovalAnsweredAsFailedLeavesTheValueOnTheMedium) {
    const fs::path folder = m_root.Path() / kStoragePort;
    const fs::path moved = m_root.Path() / "moved";
    const struct {
        bool flush_fails;  // else the folder is moved away
        std::string cause;
    } cases[] = {
        {true, "fsync folder " + folder.string() + ": EIO"},
        {false, "storage folder " + folder.string() + " no longer names the folder written to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const std::string& cause = c.cause;
        const bool flush = c.flush_fails;
        ASSERT_TRUE(m_manager->SaveChargingManagementExtended("model", true));
        test_support::LogCapture log;
        {
            std::optional<test_support::FailingFolderFlush> failing;
            if (flush) {
                failing.emplace(EIO);
            } else {
                fs::rename(folder, moved);
            }
            EXPECT_FALSE(m_manager->ClearChargingManagementExtended());
            if (!flush) {
                fs::rename(moved, folder);
            }
        }
        EXPECT_TRUE(log.Contains(std::string("ClearFromKvs operation failed. exception e.what() = key ") +
                                 kKeyChargingManagementExtended + " not removed: "));
        EXPECT_TRUE(log.Contains(cause)) << cause;
        EXPECT_FALSE(log.Contains("may be gone from the storage"));
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(kKeyChargingManagementExtended)), "model");
        EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("model", true));
        EXPECT_TRUE(m_manager->SaveSmartChargingStatistic("statistic", false));
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(File(kKeyChargingManagementExtended)), "model");
        m_manager = std::make_unique<PersistencyManager>();
        EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("model", true));
    }
}

// Where the value cannot be written again either (the medium keeps failing),
// the answer stays a failure, one line says that the value may be gone, and
// the next sync that works writes it.
TEST_F(PersistencyManagerTest, ValueThatCannotBeWrittenAgainAfterAFailedRemovalIsSaidAndWrittenLater) {
    ASSERT_TRUE(m_manager->SaveChargingManagementExtended("model", true));
    test_support::LogCapture log;
    {
        test_support::FailingFolderFlush failing(EIO, 2);
        EXPECT_FALSE(m_manager->ClearChargingManagementExtended());
        EXPECT_EQ(failing.Calls(), 2);
    }
    EXPECT_TRUE(log.Contains(std::string("Stored value of key ") + kKeyChargingManagementExtended +
                             " may be gone from the storage"));
    EXPECT_FALSE(m_manager->ChargingManagementExtendedStored());
    EXPECT_TRUE(m_manager->SaveSmartChargingStatistic("statistic", false));
    EXPECT_TRUE(m_manager->ChargingManagementExtendedStored());
    m_manager = std::make_unique<PersistencyManager>();
    EXPECT_EQ(m_manager->GetChargingManagementExtended(), Result("model", true));
}

TEST_F(PersistencyManagerTest, OversizedTextIsRefusedWithoutLosingTheStoredOne) {
    test_support::LogCapture log;
    ASSERT_TRUE(m_manager->SaveChargingManagementExtended("last good model", true));
    EXPECT_TRUE(m_manager->SaveSmartChargingStatistic(std::string(kMaxStoredValueSize, 's'), false));
    EXPECT_FALSE(m_manager->SaveChargingManagementExtended(std::string(kMaxStoredValueSize + 1, 'm'), true));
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
    std::vector<posix::NamedThread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back("reader", [&] {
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
