#include "posix/make_folders.h"

#include "support/temporary_path.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

class MakeFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_base); }
    void TearDown() override { fs::remove_all(m_base); }

    std::string const m_base = test_support::TemporaryPath("make_folders");
};

// Every missing folder of the chain is made with the mode asked for; a folder
// that exists keeps its own.
TEST_F(MakeFoldersTest, MakesEachMissingFolderAndLeavesTheOthers) {
    fs::permissions(m_base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const std::string path = m_base + "/a//b/c/";
    const posix::FolderFailure failure = posix::MakeFolders(path, 0700);
    EXPECT_EQ(failure.error_number, 0) << failure.operation << " " << failure.path;
    for (const char* made : {"/a", "/a/b", "/a/b/c"}) {
        EXPECT_TRUE(fs::is_directory(m_base + made)) << made;
        EXPECT_EQ(fs::status(m_base + made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    }
    EXPECT_EQ(fs::status(m_base).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(posix::MakeFolders(path, 0700).error_number, 0) << "made again";
}

TEST_F(MakeFoldersTest, AFileInTheWayIsNamed) {
    std::ofstream(m_base + "/file") << "x";
    const posix::FolderFailure failure = posix::MakeFolders(m_base + "/file/inner", 0700);
    EXPECT_EQ(failure.error_number, ENOTDIR);
    EXPECT_EQ(failure.path, m_base + "/file");
    EXPECT_FALSE(fs::exists(m_base + "/file/inner"));
}

TEST_F(MakeFoldersTest, TheParentOfAFolderIsTheFolderAboveIt) {
    const std::pair<const char*, const char*> cases[] = {{"/a", "/"}, {"/a/b", "/a"}, {"a", "."}, {"a/b", "a"}};
    for (const auto& [path, parent] : cases) {
        EXPECT_EQ(posix::ParentFolder(path), parent) << path;
    }
}

}  // namespace
