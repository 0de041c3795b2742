#include "posix/thread_name.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

// What the kernel holds for a thread named `name` by itself.
std::string NameTakenBy(const std::string& name) {
    std::string taken;
    std::thread([&] {
        posix::NameThisThread(name);
        char buffer[64] = {};
        if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) == 0) {
            taken = buffer;
        }
    }).join();
    return taken;
}

TEST(ThreadNameTest, TheKernelKeepsTheNameOrItsFirstFifteenCharacters) {
    EXPECT_EQ(NameTakenBy("someip-io"), "someip-io");
    EXPECT_EQ(NameTakenBy("fifteen-chars-x"), "fifteen-chars-x");
    EXPECT_EQ(NameTakenBy("sixteen-chars-xy"), "sixteen-chars-x");
}

TEST(ThreadNameTest, ANumberedNameKeepsItsNumberWhole) {
    EXPECT_EQ(posix::NumberedThreadName("rest-io-", 3), "rest-io-3");
    EXPECT_EQ(posix::NumberedThreadName("a-prefix-of-13", 255), "a-prefix-of-255");
}

}  // namespace
