/*
 * Tests the lock that KeyValueStorage takes on its port folder. OtherProcess forks a child that
 * opens the storage and holds it until Release, so the parent meets a lock held by a real second
 * process. flock(1), run through std::system, stands for an unrelated process that inherits
 * nothing from this one. The tests cover three cases: failing after the full wait with the folder
 * named, waiting until the holder exits, and one process opening its own folder twice.
 */
#include "ara/per/folder_lock.h"

#include "ara/per/exception_physical_storage_error.h"
#include "ara/per/key_value_storage.h"
#include "posix/named_thread.h"
#include "support/temporary_storage_root.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ara {
namespace per {
namespace {

using std::chrono::milliseconds;
using test_support::TemporaryStorageRoot;

/// A second process that holds the storage of a port until told to let go.
class OtherProcess {
public:
    // Two pipes drive the child. It writes a byte on ready once the storage is open, then blocks
    // reading release until the parent closes its write end and the read returns end of file. The
    // parent reads ready before returning, so a test starts only once the folder is held.
    explicit OtherProcess(const std::string& port) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        // If fork fails, m_pid is -1, so Release does nothing; the read on ready then returns 0
        // because no writer is left, and the expectation below reports the failure.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            {
                // The inner block destroys the storage before _exit, which does not unwind the
                // stack and so would never run its destructor.
                KeyValueStorage storage(port);
                char byte = 1;
                (void)!::write(ready[1], &byte, 1);
                (void)!::read(release[0], &byte, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the other process did not open the storage";
        ::close(ready[0]);
    }
    ~OtherProcess() { Release(); }

    // Closing the write end wakes the child, and waitpid reaps it; exit status 0 shows it let go
    // of the storage without error. Setting m_pid to -1 turns the destructor's call after an
    // explicit Release into a no-op.
    void Release() {
        if (m_pid <= 0) {
            return;
        }
        ::close(m_release);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        m_pid = -1;
    }

private:
    pid_t m_pid{-1};
    int m_release{-1};
};

class FolderLockTest : public testing::Test {
protected:
    std::string Folder() const { return (m_root.Path() / "port").string(); }
    TemporaryStorageRoot m_root;
};

TEST_F(FolderLockTest, FolderHeldByAnotherProcessFailsAfterTheWaitNamingTheFolder) {
    OtherProcess other("port");
    const auto start = std::chrono::steady_clock::now();
    try {
        FolderLock lock(Folder(), milliseconds(200));
        ADD_FAILURE() << "locked a folder that another process holds";
    } catch (const ExceptionPhysicalStorageError& e) {
        EXPECT_NE(std::string(e.what()).find(Folder() + " is in use by another process"), std::string::npos)
            << e.what();
    }
    // At least 200 ms elapsed shows FolderLock waited out its whole timeout before throwing,
    // rather than failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
}

TEST_F(FolderLockTest, StorageOpenedWhileAnotherProcessExitsWaitsAndKeepsItsTemporaryFile) {
    OtherProcess other("port");
    // A write of the other process in flight: its temporary file must survive
    // until that process has let go of the folder.
    TemporaryStorageRoot::WriteFile(m_root.Path() / "port" / ".tmp-1-0", "half");
    posix::NamedThread release("release", [this, &other] {
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Folder()) / ".tmp-1-0"));
        other.Release();
    });
    KeyValueStorage storage("port");
    release.join();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Folder()) / ".tmp-1-0"));
}

// True when an unrelated process (flock(1), nothing inherited from this one)
// gets the folder at once.
bool OtherProcessCanLock(const std::string& folder) {
    // --nonblock makes flock exit with 0 only if it takes the lock at once, and otherwise fail
    // instead of waiting.
    std::string const command = "flock --exclusive --nonblock '" + folder + "' true";
    return std::system(command.c_str()) == 0;
}

TEST_F(FolderLockTest, OneProcessMayOpenItsFolderTwiceAndLetsGoWithTheLast) {
    const auto start = std::chrono::steady_clock::now();
    auto first = std::make_unique<KeyValueStorage>("port");
    auto second = std::make_unique<KeyValueStorage>("port");
    // Under a second shows the second opening did not wait on the lock the first one holds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000)) << "waited for itself";
    first.reset();
    // With one storage still open the folder stays locked; only when the last one goes can an
    // unrelated process take it.
    EXPECT_FALSE(OtherProcessCanLock(Folder()));
    second.reset();
    EXPECT_TRUE(OtherProcessCanLock(Folder()));
}

}  // namespace
}  // namespace per
}  // namespace ara
