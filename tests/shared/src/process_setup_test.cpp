#include "process_setup.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Each case runs in a child process: it closes descriptors of its own.
TEST(ProcessSetupDeathTest, ClosedStandardDescriptorsGoToDevNullBeforeAnyFileIsOpened) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int closed_sets[][3] = {{1, 1, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (const auto& closed : closed_sets) {
        EXPECT_EXIT(
            {
                for (int fd = 0; fd < 3; ++fd) {
                    if (closed[fd] != 0) {
                        ::close(fd);
                    }
                }
                bool const complete = plom::PrepareProcess();
                const int file = ::open("/proc/self/status", O_RDONLY);
                bool const open_fds =
                    ::fcntl(0, F_GETFD) != -1 && ::fcntl(1, F_GETFD) != -1 && ::fcntl(2, F_GETFD) != -1;
                std::_Exit(complete && open_fds && file > 2 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// libdlt reads DLT_PIPE_DIR itself: an empty one, which would name the root
// folder, is gone before it looks; another is kept.
TEST(ProcessSetupDeathTest, AnEmptyDltPipeDirIsUnset) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {"", "/tmp/zul-dlt"}) {
        EXPECT_EXIT(
            {
                ::setenv("DLT_PIPE_DIR", value, 1);
                plom::PrepareProcess();
                const char* left = std::getenv("DLT_PIPE_DIR");
                std::_Exit(*value == '\0' ? (left == nullptr ? 0 : 1) : (left != nullptr && *left == '/' ? 0 : 1));
            },
            ::testing::ExitedWithCode(0), "")
            << "DLT_PIPE_DIR='" << value << "'";
    }
}

TEST(ProcessSetupDeathTest, WritingToAClosedPipeFailsInsteadOfKillingTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plom::PrepareProcess();
            int fds[2];
            if (::pipe(fds) != 0) {
                std::_Exit(2);
            }
            ::close(fds[0]);
            const ssize_t written = ::write(fds[1], "x", 1);
            std::_Exit(written == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
