/*
 * Tests KeyValueStorage under a temporary storage root, chosen through kStorageRootVariable.
 * Changes wait in the object until SyncToStorage writes them, and a reopened object shows only
 * what reached the folder. A key whose change fails stays Pending and explains itself through
 * SyncError, while the other keys go ahead. FileSizeLimit and FailingFolderFlush bring about EFBIG
 * and a failing folder fsync; renaming the folder, or putting folders and links where files
 * belong, brings about the remaining errors.
 */
#include "ara/per/key_value_storage.h"

#include "support/failing_folder_flush.h"
#include "support/file_size_limit.h"
#include "support/temporary_storage_root.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ara {
namespace per {
namespace {

namespace fs = std::filesystem;
using test_support::FileSizeLimit;
using test_support::TemporaryStorageRoot;

constexpr char kPort[] = "Test_Port";

class KeyValueStorageTest : public testing::Test {
protected:
    // Each call builds a new object that reads the folder afresh, which is how the tests tell what
    // reached the disk from what is only pending.
    std::unique_ptr<KeyValueStorage> Open() { return std::make_unique<KeyValueStorage>(kPort); }

    fs::path Folder() const { return m_root.Path() / kPort; }

    // Every entry counts, hidden temporary files included, so a leftover .tmp- file shows up as
    // one more.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()));
    }

    // A failed read is recorded against its key, but the string is still returned so the test goes
    // on.
    static std::string Read(const KeyValueStorage& kvs, const std::string& key) {
        const auto value = kvs.GetValue(key);
        EXPECT_EQ(value.GetStatus(), KvsType::Status::kSuccess) << key;
        return value.GetString();
    }

    TemporaryStorageRoot m_root;
};

TEST_F(KeyValueStorageTest, OpensTheFolderOfThePortBelowTheRoot) {
    auto kvs = Open();
    EXPECT_EQ(fs::path(kvs->Folder()), Folder());
    EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(KeyValueStorageTest, OpeningWhereNoFolderCanBeMadeThrows) {
    // A regular file stands where the root should be, so no port folder can be made below it and
    // the constructor throws.
    TemporaryStorageRoot::WriteFile(m_root.Path() / "file", "");
    ::setenv(kStorageRootVariable, (m_root.Path() / "file").c_str(), 1);
    EXPECT_THROW(Open(), ExceptionPhysicalStorageError);
}

// The root is the user's choice and may be a link; the port folder inside it
// is the storage's own and must not lead elsewhere.
TEST_F(KeyValueStorageTest, ALinkedRootIsFollowedAndALinkedPortFolderRefused) {
    // The root is a link to target, so the value must land in target/Test_Port/key.
    fs::create_directory(m_root.Path() / "target");
    fs::create_directory_symlink(m_root.Path() / "target", m_root.Path() / "root");
    ::setenv(kStorageRootVariable, (m_root.Path() / "root").c_str(), 1);
    {
        auto kvs = Open();
        kvs->SetValue("key", std::string("value"));
        kvs->SyncToStorage();
    }
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(m_root.Path() / "target" / kPort / "key"), "value");

    fs::create_directory(m_root.Path() / "elsewhere");
    // Both a link to an existing folder and a dangling link are refused with ELOOP, and neither is
    // followed: elsewhere stays empty and missing is never created.
    for (const auto& target : {m_root.Path() / "elsewhere", m_root.Path() / "missing"}) {
        SCOPED_TRACE(target);
        // remove_all removes a link itself, not what it leads to, so the second round clears the
        // first round's link without emptying elsewhere.
        fs::remove_all(Folder());
        fs::create_directory_symlink(target, Folder());
        ::setenv(kStorageRootVariable, m_root.Path().c_str(), 1);
        try {
            Open();
            FAIL() << "opened";
        } catch (const ExceptionPhysicalStorageError& error) {
            EXPECT_EQ(error.ErrorNumber(), ELOOP);
            EXPECT_NE(std::string(error.what()).find(Folder().string() + " is a symbolic link"), std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(fs::is_empty(m_root.Path() / "elsewhere"));
        EXPECT_FALSE(fs::exists(m_root.Path() / "missing"));
    }
}

// Each value is one file holding exactly its bytes, and comes back whole.
TEST_F(KeyValueStorageTest, AnyBytesRoundTripThroughTheFile) {
    // An empty value, a lone NUL, bytes with NUL, 0xff and a newline (length 5 given explicitly),
    // and 300000 bytes; each is compared on disk and again after reopening.
    std::string const values[] = {"", std::string(1, '\0'), std::string("a\0b\xff\n", 5), std::string(300000, 'x')};
    for (const auto& value : values) {
        {
            auto kvs = Open();
            kvs->SetValue("key", value);
            kvs->SyncToStorage();
        }
        // The file is compared with the raw value, so nothing may be added around the bytes.
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(Folder() / "key"), value);
        auto kvs = Open();
        EXPECT_TRUE(kvs->HasKey("key"));
        EXPECT_EQ(Read(*kvs, "key"), value);
    }
}

TEST_F(KeyValueStorageTest, ChangesReachTheDiskOnlyWithSync) {
    {
        auto kvs = Open();
        kvs->SetValue("kept", std::string("old"));
        kvs->SetValue("removed", std::string("gone soon"));
        kvs->SyncToStorage();
    }
    {
        auto kvs = Open();
        kvs->SetValue("kept", std::string("new"));
        kvs->SetValue("added", std::string("x"));
        kvs->RemoveKey("removed");
        // Visible at once to this object...
        EXPECT_EQ(Read(*kvs, "kept"), "new");
        EXPECT_TRUE(kvs->HasKey("added"));
        EXPECT_FALSE(kvs->HasKey("removed"));
        // Before any sync a removed key already reads as kNotFound in this object.
        EXPECT_EQ(kvs->GetValue("removed").GetStatus(), KvsType::Status::kNotFound);
    }
    {
        // ...but lost without a sync.
        auto kvs = Open();
        EXPECT_EQ(Read(*kvs, "kept"), "old");
        EXPECT_FALSE(kvs->HasKey("added"));
        EXPECT_EQ(Read(*kvs, "removed"), "gone soon");
        kvs->SetValue("kept", std::string("new"));
        kvs->RemoveKey("removed");
        // Removing a key that was never there is accepted, and the sync still succeeds.
        kvs->RemoveKey("never there");
        kvs->SyncToStorage();
    }
    auto kvs = Open();
    EXPECT_EQ(Read(*kvs, "kept"), "new");
    EXPECT_FALSE(kvs->HasKey("removed"));
    EXPECT_FALSE(fs::exists(Folder() / "removed"));
    // Only kept is left: the file of removed is gone, and no temporary file remains.
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(KeyValueStorageTest, SetAfterRemoveBeforeSyncKeepsTheNewValue) {
    auto kvs = Open();
    kvs->SetValue("key", std::string("old"));
    kvs->SyncToStorage();
    // When a key is removed and then set again before a sync, the later set wins and the new value
    // is written.
    kvs->RemoveKey("key");
    kvs->SetValue("key", std::string("new"));
    kvs->SyncToStorage();
    EXPECT_EQ(Read(*Open(), "key"), "new");
}

// A crash between writing the temporary file and renaming it leaves that
// file behind; it is never taken for the value.
TEST_F(KeyValueStorageTest, LeftoverTemporaryFileNeverYieldsAValue) {
    {
        auto kvs = Open();
        kvs->SetValue("key", std::string("complete old value"));
        kvs->SyncToStorage();
    }
    // A name in the temporary-file form, as a crash would leave it. Opening removes it instead of
    // listing it as a key: the count drops from 2 to 1.
    TemporaryStorageRoot::WriteFile(Folder() / ".tmp-4242-0", "half-writ");
    auto kvs = Open();
    EXPECT_EQ(Read(*kvs, "key"), "complete old value");
    EXPECT_FALSE(kvs->HasKey(".tmp-4242-0"));
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(KeyValueStorageTest, KeysNeverLeaveTheFolder) {
    // Path separators, dot names, a name in the temporary-file form, an embedded NUL, and both
    // "%41" and "A". Each must get its own file inside the folder, and ".tmp-1-1" must come back
    // as a value rather than be cleared as a leftover.
    std::string const keys[] = {"../escape", "/etc/x", ".", "..", "a/b", ".tmp-1-1", std::string("n\0ul", 4),
                                "%41",       "A"};
    {
        auto kvs = Open();
        for (const auto& key : keys) {
            kvs->SetValue(key, "value of " + key);
        }
        kvs->SyncToStorage();
    }
    // One file per key shows that "%41" and "A" do not collide; one entry in the root shows that
    // no key wrote outside the port folder.
    EXPECT_EQ(FilesInFolder(), std::size(keys));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root.Path()), fs::directory_iterator()), 1);
    auto kvs = Open();
    for (const auto& key : keys) {
        EXPECT_EQ(Read(*kvs, key), "value of " + key);
    }
}

TEST_F(KeyValueStorageTest, KeysWithoutFileNameAreRefused) {
    auto kvs = Open();
    // An empty key and a 256-character key are refused both ways: reads treat them as absent,
    // while writes and removals throw invalid_argument.
    for (const auto& key : {std::string(), std::string(256, 'k')}) {
        EXPECT_FALSE(kvs->HasKey(key));
        EXPECT_EQ(kvs->GetValue(key).GetStatus(), KvsType::Status::kNotFound);
        EXPECT_THROW(kvs->SetValue(key, std::string("v")), std::invalid_argument);
        EXPECT_THROW(kvs->RemoveKey(key), std::invalid_argument);
    }
    // A KvsType that holds only a status and no value cannot be stored.
    EXPECT_THROW(kvs->SetValue("key", KvsType(KvsType::Status::kNotFound)), std::invalid_argument);
}

TEST_F(KeyValueStorageTest, ValueOverTheLimitIsAPhysicalError) {
    auto kvs = Open();
    try {
        kvs->SetValue("key", std::string(kMaxValueSize + 1, 'v'));
        FAIL() << "no exception";
    } catch (const ExceptionPhysicalStorageError& error) {
        EXPECT_NE(std::string(error.what()).find("EFBIG"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(kvs->HasKey("key"));
}

// A key that cannot be written keeps its change pending; the others are
// written all the same, and the sync tells which key failed.
TEST_F(KeyValueStorageTest, FailedKeyDoesNotHoldBackTheOthers) {
    auto kvs = Open();
    // A folder named blocked, kept non-empty by inner, stands where the key's file must go, so
    // writing that key fails with EISDIR.
    fs::create_directories(Folder() / "blocked" / "inner");
    kvs->SetValue("blocked", std::string("b"));
    kvs->SetValue("free", std::string("f"));
    // The sync throws, yet free is on disk, and blocked still reads b from its pending change.
    EXPECT_THROW(kvs->SyncToStorage(), ExceptionPhysicalStorageError);
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(Folder() / "free"), "f");
    EXPECT_EQ(Read(*kvs, "blocked"), "b");
    const auto error = kvs->SyncError("blocked");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(std::string(error->what()).find("/blocked: EISDIR"), std::string::npos) << error->what();
    EXPECT_FALSE(kvs->SyncError("free").has_value());

    // Once the folder is gone, the next sync writes the pending value and clears its error.
    fs::remove_all(Folder() / "blocked");
    kvs->SyncToStorage();
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(Folder() / "blocked"), "b");
    EXPECT_FALSE(kvs->SyncError("blocked").has_value());
}

// The file's own error names a temporary file or the folder: the key whose
// change failed comes first, and the cause stays.
TEST_F(KeyValueStorageTest, SyncErrorNamesTheKeyAndTheCause) {
    struct Case {
        const char* fault;
        bool remove;
        std::string expected;  // after "key k "
    };
    // With a 4096-byte FileSizeLimit, the 8192-byte value fails while its temporary file is
    // written, so the message names the .tmp- file. A folder at k makes the rename onto it fail,
    // and a removal of k fail too, both with EISDIR.
    const Case cases[] = {
        {"disk full", false, "not written: write " + Folder().string() + "/.tmp-"},
        {"folder in the way", false, "not written: rename to " + Folder().string() + "/k: EISDIR"},
        {"folder in the way", true, "not removed: remove " + Folder().string() + "/k: EISDIR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.remove ? ", removal" : ", write"));
        auto kvs = Open();
        const bool full = std::string(c.fault) == "disk full";
        if (!full) {
            fs::create_directories(Folder() / "k" / "inner");
        }
        c.remove ? kvs->RemoveKey("k") : kvs->SetValue("k", std::string(8192, 'v'));
        {
            // The limit lives only around the sync, so SyncError and the clean-up below run
            // without it.
            std::optional<FileSizeLimit> limit;
            if (full) {
                limit.emplace(4096);
            }
            EXPECT_THROW(kvs->SyncToStorage(), ExceptionPhysicalStorageError);
        }
        const auto error = kvs->SyncError("k");
        ASSERT_TRUE(error.has_value());
        const std::string text = error->what();
        // rfind from position 0 is a prefix test: the message must begin with "key k " and then
        // the case's text.
        EXPECT_EQ(text.rfind("key k " + c.expected, 0), 0u) << text;
        EXPECT_NE(text.find(full ? ": EFBIG" : ": EISDIR"), std::string::npos) << text;
        EXPECT_EQ(error->ErrorNumber(), full ? EFBIG : EISDIR);
        // Clears k so that the next case starts without it.
        fs::remove_all(Folder() / "k");
    }
}

// Values go through the folder's descriptor, so they follow the folder
// wherever it moves, while the next opening reads what the path names: no
// sync succeeds while the path names another folder, or none, and the first
// one after it names the folder again writes what is pending.
TEST_F(KeyValueStorageTest, SyncFailsWhileThePathNamesAnotherFolder) {
    const fs::path moved = m_root.Path() / "moved";
    // Three ways for the path to stop naming the opened folder: nothing in its place, a new empty
    // folder, or a link back to the moved folder. Even the link, which reaches the same folder,
    // gets ESTALE.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"moved away", [] {}},
        {"moved away, a new folder in its place", [this] { fs::create_directory(Folder()); }},
        {"moved away, a link to it in its place", [&] { fs::create_directory_symlink(moved, Folder()); }},
    };
    for (const auto& [what, fill] : cases) {
        SCOPED_TRACE(what);
        auto kvs = Open();
        kvs->SetValue("key", std::string("value"));
        fs::rename(Folder(), moved);
        fill();
        try {
            kvs->SyncToStorage();
            ADD_FAILURE() << "synced";
        } catch (const ExceptionPhysicalStorageError& error) {
            EXPECT_EQ(error.ErrorNumber(), ESTALE);
            EXPECT_EQ(std::string(error.what()),
                      "key key not written: storage folder " + Folder().string() +
                          " no longer names the folder written to (moved away, or a file system mounted over it or a "
                          "parent since it was opened); the next start reads what it names now: ESTALE");
        }
        EXPECT_TRUE(kvs->Pending("key"));
        // The value was still written into the moved folder through its descriptor, yet it stays
        // pending because the path no longer leads there.
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(moved / "key"), "value");

        // fs::remove takes away the new folder or link, and does nothing in the first case;
        // renaming the folder back lets the next sync clear the pending value.
        fs::remove(Folder());
        fs::rename(moved, Folder());
        kvs->SyncToStorage();
        EXPECT_FALSE(kvs->Pending("key"));
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(Folder() / "key"), "value");
        // Each case starts again with an empty folder.
        fs::remove(Folder() / "key");
    }
}

// A removal in a folder that its path no longer names is not even tried:
// answered as failed, it must not have taken the value from the folder, which
// its path may name again (moved back, a file system unmounted from over it).
TEST_F(KeyValueStorageTest, RemovalWaitsWhileThePathNamesAnotherFolder) {
    const fs::path moved = m_root.Path() / "moved";
    auto kvs = Open();
    kvs->SetValue("key", std::string("value"));
    kvs->SyncToStorage();
    // A removal and a write are both pending when the folder is moved away.
    kvs->RemoveKey("key");
    kvs->SetValue("other", std::string("written"));
    fs::rename(Folder(), moved);
    try {
        kvs->SyncToStorage();
        ADD_FAILURE() << "synced";
    } catch (const ExceptionPhysicalStorageError& error) {
        EXPECT_EQ(error.ErrorNumber(), ESTALE);
    }
    const auto error = kvs->SyncError("key");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(std::string(error->what())
                  .rfind("key key not removed: storage folder " + Folder().string() +
                             " no longer names the folder written to",
                         0),
              0u)
        << error->what();
    // The file in the moved folder is untouched, InFolder still reports it, and both changes stay
    // pending.
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(moved / "key"), "value");
    EXPECT_TRUE(kvs->InFolder("key"));
    EXPECT_TRUE(kvs->Pending("key") && kvs->Pending("other"));

    // Once the path names the folder again, one sync removes key and writes other.
    fs::rename(moved, Folder());
    kvs->SyncToStorage();
    EXPECT_FALSE(fs::exists(Folder() / "key"));
    EXPECT_FALSE(kvs->InFolder("key"));
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(Folder() / "other"), "written");
}

// A folder flush that fails leaves every change it was to make durable
// pending, named with the flush's cause, and the next sync makes it again;
// what the folder shows meanwhile is what a failing disk may or may not keep.
TEST_F(KeyValueStorageTest, FailedFolderFlushKeepsTheChangesPending) {
    auto kvs = Open();
    kvs->SetValue("gone", std::string("old"));
    kvs->SyncToStorage();
    kvs->RemoveKey("gone");
    kvs->SetValue("new", std::string("value"));
    {
        // The folder fsync fails with EIO; Calls() of 1 shows that a single folder flush covers
        // both the removal and the write.
        test_support::FailingFolderFlush failing(EIO);
        EXPECT_THROW(kvs->SyncToStorage(), ExceptionPhysicalStorageError);
        EXPECT_EQ(failing.Calls(), 1);
    }
    for (const char* key : {"gone", "new"}) {
        const auto error = kvs->SyncError(key);
        ASSERT_TRUE(error.has_value()) << key;
        EXPECT_EQ(error->ErrorNumber(), EIO);
        EXPECT_NE(std::string(error->what()).find("fsync folder " + Folder().string() + ": EIO"), std::string::npos)
            << error->what();
        EXPECT_TRUE(kvs->Pending(key));
    }
    // The file was deleted before the flush failed, yet the removal stays pending, so the next
    // sync flushes the folder for it again.
    EXPECT_FALSE(kvs->InFolder("gone")) << "deleted before the flush";
    kvs->SyncToStorage();
    EXPECT_FALSE(kvs->Pending("gone") || kvs->Pending("new"));
    EXPECT_EQ(Read(*Open(), "new"), "value");
}

TEST_F(KeyValueStorageTest, OwnerBoundsValuesBothWays) {
    fs::create_directories(Folder());
    TemporaryStorageRoot::WriteFile(Folder() / "long", std::string(11, 'l'));
    // A limit of 10 bytes for this object: an 11-byte file on disk reads as kGeneralError with its
    // size in the reason, SetValue of 11 bytes throws, and 10 bytes are accepted.
    KeyValueStorage kvs(kPort, 10);
    EXPECT_EQ(kvs.GetValue("long").GetStatus(), KvsType::Status::kGeneralError);
    EXPECT_NE(kvs.GetValue("long").GetReason().find("11 bytes"), std::string::npos);
    EXPECT_THROW(kvs.SetValue("key", std::string(11, 'v')), ExceptionPhysicalStorageError);
    EXPECT_NO_THROW(kvs.SetValue("key", std::string(10, 'v')));
}

TEST_F(KeyValueStorageTest, KeptAsideValueLeavesTheKeyFree) {
    auto kvs = Open();
    fs::create_directories(Folder() / "key" / "inner");
    // A folder where the key's file should be reads as an error with this reason rather than as a
    // value.
    EXPECT_EQ(kvs->GetValue("key").GetReason(), "a folder, not a file");
    // KeepAside moves the folder, with its contents, under the returned name inside the port
    // folder; the key then reads as not found and can be written anew. An empty key throws.
    std::string const aside = kvs->KeepAside("key");
    EXPECT_TRUE(fs::is_directory(Folder() / aside / "inner"));
    EXPECT_EQ(kvs->GetValue("key").GetStatus(), KvsType::Status::kNotFound);
    kvs->SetValue("key", std::string("new"));
    kvs->SyncToStorage();
    EXPECT_EQ(Read(*Open(), "key"), "new");
    EXPECT_THROW(kvs->KeepAside(""), std::invalid_argument);
}

TEST_F(KeyValueStorageTest, FailedWriteKeepsThePreviousValueOnDisk) {
    {
        auto kvs = Open();
        kvs->SetValue("key", std::string("last good value"));
        kvs->SyncToStorage();
    }
    // 64 KiB, well over the 4096-byte file size limit used below.
    std::string const big(64 * 1024, 'n');
    {
        auto kvs = Open();
        // The removal and the new value are both pending, so the sync must write the value without
        // first losing the old file.
        kvs->RemoveKey("key");
        kvs->SetValue("key", big);
        std::string reason;
        {
            FileSizeLimit limit(4096);
            try {
                kvs->SyncToStorage();
            } catch (const ExceptionPhysicalStorageError& error) {
                reason = error.what();
            }
        }
        EXPECT_NE(reason.find("EFBIG"), std::string::npos) << reason;
        // The failed temporary file has been removed, so only the old file is left.
        EXPECT_EQ(FilesInFolder(), 1u) << "temporary file left behind";
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(Folder() / "key"), "last good value");
        EXPECT_EQ(Read(*kvs, "key"), big);  // still pending for the next sync
    }
    EXPECT_EQ(Read(*Open(), "key"), "last good value");
}

}  // namespace
}  // namespace per
}  // namespace ara
