/*
 * Tests StorageFolder, a directory that holds one file per key. The tests cover how a text becomes
 * a file name, and how opening the folder creates its parents and clears leftover temporary files.
 * They also cover how reads, atomic writes, removals and keeping aside behave when an entry is
 * foreign, oversized or cannot be opened. Each fixture test works in its own TemporaryStorageRoot,
 * and most place entries there with the filesystem before calling the folder, so the folder must
 * cope with files it did not write. Reads are checked through the KvsType they return: its status,
 * reason text, errno and string.
 */
#include "ara/per/storage_folder.h"

#include "ara/per/exception_physical_storage_error.h"
#include "support/descriptors_used_up.h"
#include "support/temporary_storage_root.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ara {
namespace per {
namespace {

namespace fs = std::filesystem;
using test_support::TemporaryStorageRoot;

// Pairs an input text with the exact file name EncodeName must give for it.
struct NameCase {
    std::string text;
    std::string name;
};

TEST(StorageFolderNameTest, PlainNamesStayAndEverythingElseIsEscaped) {
    // Letters, digits, '-', '.' and '_' pass unchanged, except that a leading dot is escaped. Any
    // other byte, and '%' itself, becomes '%' followed by two uppercase hex digits, so "100%"
    // gives "100%25" and a NUL byte gives "%00". Only the first dot is escaped, as ".." giving
    // "%2E." shows.
    const NameCase cases[] = {
        {"dataset_ChargingManagementExtended", "dataset_ChargingManagementExtended"},
        {"a-b.c_9", "a-b.c_9"},
        {".", "%2E"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"../x", "%2E.%2Fx"},
        {"/etc/passwd", "%2Fetc%2Fpasswd"},
        {"100%", "100%25"},
        {std::string("a\0b", 3), "a%00b"},
        {"\xff ", "%FF%20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StorageFolder::EncodeName(c.text), c.name) << c.text;
    }
}

TEST(StorageFolderNameTest, EmptyAndOverlongTextsHaveNoName) {
    EXPECT_EQ(StorageFolder::EncodeName(""), "");
    EXPECT_EQ(StorageFolder::EncodeName(std::string(255, 'k')), std::string(255, 'k'));
    // 255 characters is the longest name accepted. At 256 the result is empty, the same as for an
    // empty text, and the bound is applied to the escaped name.
    EXPECT_EQ(StorageFolder::EncodeName(std::string(256, 'k')), "");
    EXPECT_EQ(StorageFolder::EncodeName(std::string(86, '/')), "");  // 258 characters escaped
}

class StorageFolderTest : public testing::Test {
protected:
    // Gives the file its size with ftruncate, without writing any bytes. A failed open ends only
    // this helper through ASSERT, and the calling test goes on.
    static void MakeSparseFile(const fs::path& file, std::size_t size) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
    }

    TemporaryStorageRoot m_root;
    // Not created by the fixture. Tests that need the folder to exist before it opens create it
    // themselves; the others let StorageFolder create it.
    fs::path const m_path = m_root.Path() / "port";
};

TEST_F(StorageFolderTest, CreatesMissingParents) {
    StorageFolder folder((m_root.Path() / "a" / "b").string());
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "a" / "b"));
    // Missing parents are created with owner-only permissions, as the check on the intermediate
    // "a" shows.
    EXPECT_EQ(fs::status(m_root.Path() / "a").permissions(), fs::perms::owner_all);
}

TEST_F(StorageFolderTest, OpeningBelowAFileFailsWithTheReason) {
    TemporaryStorageRoot::WriteFile(m_root.Path() / "file", "x");
    try {
        StorageFolder folder((m_root.Path() / "file" / "port").string());
        FAIL() << "no exception";
    } catch (const ExceptionPhysicalStorageError& error) {
        // The errno is kept as a number, and its symbolic name is put into the message text.
        EXPECT_EQ(error.ErrorNumber(), ENOTDIR);
        EXPECT_NE(std::string(error.what()).find("ENOTDIR"), std::string::npos) << error.what();
    }
    // An empty path is refused with the same exception type.
    EXPECT_THROW(StorageFolder(""), ExceptionPhysicalStorageError);
}

TEST_F(StorageFolderTest, OpeningDeletesLeftoverTemporaryFilesOnly) {
    fs::create_directories(m_path);
    // A leftover ".tmp-1-0" is deleted on opening, while the key file beside it stays and still
    // reads its value.
    TemporaryStorageRoot::WriteFile(m_path / ".tmp-1-0", "half");
    TemporaryStorageRoot::WriteFile(m_path / "key", "value");
    StorageFolder folder(m_path.string());
    EXPECT_FALSE(fs::exists(m_path / ".tmp-1-0"));
    EXPECT_EQ(folder.Read("key").GetString(), "value");
}

// Whatever sits under a key's name, a read ends with a status and a reason,
// never a crash, a hang or a file outside the folder.
TEST_F(StorageFolderTest, ForeignEntriesAreNoValues) {
    StorageFolder folder(m_path.string());
    TemporaryStorageRoot::WriteFile(m_root.Path() / "outside", "secret");
    // The link points outside the folder, so a read must report the link itself and not follow it
    // to "outside".
    fs::create_symlink(m_root.Path() / "outside", m_path / "link");
    fs::create_directory(m_path / "dir");
    ASSERT_EQ(::mkfifo((m_path / "fifo").c_str(), 0600), 0);
    // One byte over the limit, made sparse so the test writes nothing.
    MakeSparseFile(m_path / "huge", kMaxValueSize + 1);
    // Reasons are compared as exact texts; the size reason is built from the same constant the
    // folder uses.
    const std::pair<const char*, std::string> cases[] = {
        {"link", "a symbolic link, not a file"},
        {"dir", "a folder, not a file"},
        {"fifo", "a FIFO, not a file"},
        {"huge", std::to_string(kMaxValueSize + 1) + " bytes, more than the " + std::to_string(kMaxValueSize) +
                     " bytes a value may hold"},
    };
    for (const auto& [name, reason] : cases) {
        const KvsType read = folder.Read(name);
        EXPECT_EQ(read.GetStatus(), KvsType::Status::kGeneralError) << name;
        EXPECT_EQ(read.GetString(), "") << name;
        EXPECT_EQ(read.GetReason(), reason) << name;
    }
    // Contains answers false for the link, the folder and the FIFO, even though an entry of that
    // name exists.
    for (const char* name : {"link", "dir", "fifo"}) {
        EXPECT_FALSE(folder.Contains(name)) << name;
    }
    // A name with no entry at all is kNotFound, kept apart from kGeneralError for a foreign entry.
    EXPECT_EQ(folder.Read("absent").GetStatus(), KvsType::Status::kNotFound);
}

// A file that cannot be opened now may hold a good value: no damage, but a
// failure with its errno. Without a descriptor, what is missing or foreign is
// still told apart, and a failed write leaves the stored value as it was.
TEST_F(StorageFolderTest, WithoutDescriptorsAFileIsUnreadNotRefused) {
#ifdef ZUL_UBSAN_NEEDS_DESCRIPTORS
    GTEST_SKIP() << "UBSan cannot check classes without a descriptor left; runs under ThreadSanitizer";
#endif
    StorageFolder folder(m_path.string());
    folder.WriteAtomically("value", "intact");
    fs::create_directory(m_path / "dir");
    ASSERT_EQ(::mkfifo((m_path / "fifo").c_str(), 0600), 0);
    fs::create_symlink(m_path / "value", m_path / "link");
    // Declared outside the block, so the checks run after used_up is gone and descriptors are free
    // again.
    KvsType read(std::string{});
    KvsType absent(std::string{});
    std::vector<KvsType> foreign;
    std::string write_failure;
    {
        // While used_up lives, opens made by the folder fail with EMFILE, as the checks below
        // expect.
        test_support::DescriptorsUsedUp used_up;
        read = folder.Read("value");
        // Even with no descriptor left, a missing name is still told apart as kNotFound.
        absent = folder.Read("absent");
        for (const char* name : {"dir", "fifo", "link"}) {
            foreign.push_back(folder.Read(name));
        }
        // The failure is caught so its message can be checked later. If the write does not throw,
        // write_failure stays empty and the EMFILE check fails.
        try {
            folder.WriteAtomically("value", "new");
        } catch (const ExceptionPhysicalStorageError& error) {
            write_failure = error.what();
        }
        // Unlisted, no copy kept aside is no answer.
        EXPECT_THROW(folder.HasKeptAside("value"), ExceptionPhysicalStorageError);
    }
    // A file that cannot be opened is a physical storage error carrying its errno, not
    // kGeneralError, because its content may be good.
    EXPECT_EQ(read.GetStatus(), KvsType::Status::kPhysicalStorageError);
    EXPECT_EQ(read.GetReason(), "cannot be opened: EMFILE");
    EXPECT_EQ(read.GetErrorNumber(), EMFILE);
    EXPECT_EQ(read.GetString(), "");
    EXPECT_EQ(absent.GetStatus(), KvsType::Status::kNotFound);
    for (const auto& entry : foreign) {
        EXPECT_EQ(entry.GetStatus(), KvsType::Status::kGeneralError) << entry.GetReason();
    }
    EXPECT_NE(write_failure.find("EMFILE"), std::string::npos) << write_failure;
    // The stored value survives the failed write.
    EXPECT_EQ(folder.Read("value").GetString(), "intact");
    // Four entries are expected: value, dir, fifo and link. A fifth would be a temporary file left
    // by the failed write.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_path), fs::directory_iterator{}), 4) << "a file was added";
}

TEST_F(StorageFolderTest, OwnerSetsTheLargestValue) {
    // The second argument sets the value limit for this folder. A file of 100 bytes is read, and
    // one of 101 is refused with a reason naming both numbers.
    StorageFolder folder(m_path.string(), 100);
    MakeSparseFile(m_path / "max", 100);
    MakeSparseFile(m_path / "over", 101);
    // A sparse file reads back as zero bytes.
    EXPECT_EQ(folder.Read("max").GetString(), std::string(100, '\0'));
    EXPECT_EQ(folder.Read("over").GetReason(), "101 bytes, more than the 100 bytes a value may hold");
}

// What cannot be read is moved out of the name's way, whatever it is, and
// nothing it points to or holds is touched.
TEST_F(StorageFolderTest, KeepAsideMovesAnyEntryBesideItself) {
    StorageFolder folder(m_path.string());
    TemporaryStorageRoot::WriteFile(m_root.Path() / "outside", "secret");
    fs::create_symlink(m_root.Path() / "outside", m_path / "link");
    fs::create_directories(m_path / "dir" / "inner");
    ASSERT_EQ(::mkfifo((m_path / "fifo").c_str(), 0600), 0);
    TemporaryStorageRoot::WriteFile(m_path / "file", "damaged bytes");
    // Each kind of entry is renamed to a name that starts with the key plus kKeptAsideMark. Its
    // type is compared before and after through symlink_status, so a link is checked as itself and
    // not as its target.
    for (const std::string name : {"link", "dir", "fifo", "file"}) {
        const auto type = fs::symlink_status(m_path / name).type();
        std::string const aside = folder.KeepAside(name);
        EXPECT_EQ(aside.rfind(name + kKeptAsideMark, 0), 0u) << aside;
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_path / name))) << name;
        EXPECT_EQ(fs::symlink_status(m_path / aside).type(), type) << name;
    }
    // The target of the link, which lies outside the folder, is left untouched.
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(m_root.Path() / "outside"), "secret");
    // A name with nothing under it cannot be kept aside and throws.
    EXPECT_THROW(folder.KeepAside("absent"), ExceptionPhysicalStorageError);
}

TEST_F(StorageFolderTest, KeepAsideKeepsTheNewestCopiesOnly) {
    StorageFolder folder(m_path.string());
    // Older copies, one a folder with content and one a link out of the folder.
    const std::string old_names[] = {"key.damaged-20200101T000000.000000001Z", "key.damaged-20200101T000000.000000002Z",
                                     "key.damaged-20200101T000000.000000003Z",
                                     "key.damaged-20200101T000000.000000004Z"};
    // Four older copies of "key" of mixed kinds, plus one copy of another key. After KeepAside,
    // only the new copy and the two latest old copies of "key" remain.
    fs::create_directories(m_path / old_names[0] / "inner");
    TemporaryStorageRoot::WriteFile(m_path / old_names[0] / "inner" / "f", "x");
    TemporaryStorageRoot::WriteFile(m_root.Path() / "outside", "secret");
    fs::create_symlink(m_root.Path() / "outside", m_path / old_names[1]);
    TemporaryStorageRoot::WriteFile(m_path / old_names[2], "2");
    TemporaryStorageRoot::WriteFile(m_path / old_names[3], "3");
    // A copy belonging to "other" does not count toward the copies of "key", and it stays.
    TemporaryStorageRoot::WriteFile(m_path / "other.damaged-20200101T000000.000000000Z", "another key's");
    TemporaryStorageRoot::WriteFile(m_path / "key", "newest");

    std::string const aside = folder.KeepAside("key");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_path)) {
        left.insert(entry.path().filename().string());
    }
    // The two oldest copies are removed: the folder with its content, and the link, whose target
    // outside the folder stays intact.
    EXPECT_EQ(left,
              (std::set<std::string>{aside, old_names[3], old_names[2], "other.damaged-20200101T000000.000000000Z"}));
    static_assert(kKeptAsideCopies == 3, "the newest three stay");
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(m_path / aside), "newest");
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(m_root.Path() / "outside"), "secret");

    // The clock set back since (a vehicle computer before its time is set):
    // the copy just made is the newest all the same.
    const std::string later[] = {"key.damaged-29990101T000000.000000001Z", "key.damaged-29990101T000000.000000002Z",
                                 "key.damaged-29990101T000000.000000003Z"};
    // Three copies stamped far in the future stand for copies made before the clock went back.
    for (const auto& name : later) {
        TemporaryStorageRoot::WriteFile(m_path / name, "older");
    }
    TemporaryStorageRoot::WriteFile(m_path / "key", "newest after the clock went back");
    // The new copy counts as the newest despite its earlier stamp. So later[0] drops out of the
    // three kept, and the first aside copy goes with it.
    std::string const after_clock_change = folder.KeepAside("key");
    EXPECT_EQ(TemporaryStorageRoot::ReadFile(m_path / after_clock_change), "newest after the clock went back");
    EXPECT_TRUE(fs::exists(m_path / later[2]));
    EXPECT_TRUE(fs::exists(m_path / later[1]));
    EXPECT_FALSE(fs::exists(m_path / later[0]));
    EXPECT_FALSE(fs::exists(m_path / aside));
}

// A copy kept aside is found whatever it is, and only a copy of the name:
// not the name's own file, nor a copy of another name that begins alike.
TEST_F(StorageFolderTest, CopiesKeptAsideAreFoundByTheirName) {
    StorageFolder folder(m_path.string());
    TemporaryStorageRoot::WriteFile(m_path / "key", "value");
    // "key_2" begins like "key", but its copy is not a copy of "key".
    TemporaryStorageRoot::WriteFile(m_path / "key_2.damaged-20200101T000000.000000000Z", "another key's");
    TemporaryStorageRoot::WriteFile(m_path / "other.damaged-20200101T000000.000000000Z", "another key's");
    // The key's own file is not counted as a copy.
    EXPECT_FALSE(folder.HasKeptAside("key"));
    fs::create_directories(m_path / "dir.damaged-20200101T000000.000000000Z" / "inner");
    EXPECT_TRUE(folder.HasKeptAside("dir")) << "a folder kept aside";
    folder.KeepAside("key");
    EXPECT_TRUE(folder.HasKeptAside("key"));
    // "ke" is a prefix of "key" but has no copy of its own.
    EXPECT_FALSE(folder.HasKeptAside("ke"));
}

TEST_F(StorageFolderTest, ValueOfExactlyTheLimitIsRead) {
    StorageFolder folder(m_path.string());
    // Exactly kMaxValueSize bytes is within the limit; the refusal starts one byte above it.
    MakeSparseFile(m_path / "max", kMaxValueSize);
    const auto read = folder.Read("max");
    EXPECT_EQ(read.GetStatus(), KvsType::Status::kSuccess);
    EXPECT_EQ(read.GetString().size(), kMaxValueSize);
}

TEST_F(StorageFolderTest, WriteOverADirectoryFailsAndLeavesNoTemporaryFile) {
    StorageFolder folder(m_path.string());
    fs::create_directories(m_path / "key" / "inner");
    // Neither a write nor a removal replaces a directory that sits under the key's name.
    EXPECT_THROW(folder.WriteAtomically("key", "value"), ExceptionPhysicalStorageError);
    EXPECT_THROW(folder.Remove("key"), ExceptionPhysicalStorageError);
    // Only "key" remains, so the failed write left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_path), fs::directory_iterator()), 1);
    // Removing a name that does not exist is no error.
    EXPECT_NO_THROW(folder.Remove("absent"));
}

}  // namespace
}  // namespace per
}  // namespace ara
