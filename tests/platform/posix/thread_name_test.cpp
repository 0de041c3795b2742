/*
 * Checks that posix::NamedThread gives the kernel thread it starts the requested name, and that it
 * moves, joins and reports its id like std::thread. It also checks that NumberedThreadName keeps
 * the whole number when the name must be shortened. Each name is read back from inside the
 * thread's own body.
 */
#include "posix/thread_name.h"

#include "posix/named_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

std::string NameOfThisThread() {
    char buffer[64] = {};
    // The buffer is zeroed and the name is read from inside the thread. If pthread_getname_np
    // fails, an empty string is returned, so a failed read shows up as a mismatch rather than as
    // leftover bytes.
    return pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) == 0 ? buffer : "";
}

// What the kernel holds, when its body runs, for a thread started as `name`.
std::string NameTakenBy(const std::string& name) {
    std::string taken;
    posix::NamedThread(name, [&] { taken = NameOfThisThread(); }).join();
    return taken;
}

TEST(ThreadNameTest, TheKernelKeepsTheNameOrItsFirstFifteenCharacters) {
    EXPECT_EQ(NameTakenBy("someip-io"), "someip-io");
    EXPECT_EQ(NameTakenBy("fifteen-chars-x"), "fifteen-chars-x");
    // The kernel keeps 15 characters plus the terminator, so the 16-character "sixteen-chars-xy"
    // loses only its last "y".
    EXPECT_EQ(NameTakenBy("sixteen-chars-xy"), "sixteen-chars-x");
}

TEST(ThreadNameTest, ANamedThreadMovesAndJoinsAsAThread) {
    std::string taken;
    posix::NamedThread moved;
    EXPECT_FALSE(moved.joinable());
    moved = posix::NamedThread("job-queue", [&] { taken = NameOfThisThread(); });
    ASSERT_TRUE(moved.joinable());
    EXPECT_NE(moved.get_id(), std::thread::id());
    moved.join();
    EXPECT_EQ(taken, "job-queue");
    EXPECT_FALSE(moved.joinable());
}

TEST(ThreadNameTest, ANumberedNameKeepsItsNumberWhole) {
    EXPECT_EQ(posix::NumberedThreadName("rest-io-", 3), "rest-io-3");
    // Appending "255" to the 14-character prefix would give 17 characters. The expected
    // 15-character result cuts the prefix to "a-prefix-of-" so that the number fits whole.
    EXPECT_EQ(posix::NumberedThreadName("a-prefix-of-13", 255), "a-prefix-of-255");
}

}  // namespace
