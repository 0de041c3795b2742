// Threads started otherwise than as a posix::NamedThread, in the forms a
// reading of the sources misses: each ends the program that links the guard
// (thread_guard.cpp), as every test program and the test builds of the
// application and its tools do.
#include "posix/named_thread.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <csignal>
#include <ctime>
#include <future>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace {

constexpr const char* kRefused = "FATAL: a thread started without its name .*posix::NamedThread";

void* Nothing(void*) {
    return nullptr;
}

#define START_WORKER(body) std::thread(body).join()

namespace threads = std;

using ThreadGuardDeathTest = testing::Test;

TEST_F(ThreadGuardDeathTest, EveryUnnamedStartEndsTheProgram) {
    EXPECT_DEATH(std::thread([] {}).join(), kRefused);
    EXPECT_DEATH(START_WORKER([] {}), kRefused);
    EXPECT_DEATH(
        {
            using namespace std;
            thread([] {}).join();
        },
        kRefused);
    EXPECT_DEATH(threads::thread([] {}).join(), kRefused);
    EXPECT_DEATH(std::async(std::launch::async, [] {}).wait(), kRefused);
    EXPECT_DEATH(
        {
            pthread_t thread{};
            ::pthread_create(&thread, nullptr, Nothing, nullptr);
        },
        kRefused);
    EXPECT_DEATH(
        {
            static boost::asio::thread_pool pool(2);
            boost::asio::post(pool, [] {});
        },
        kRefused);
    // A thread that a NamedThread starts is refused as well.
    EXPECT_DEATH(posix::NamedThread("starter", [] { std::thread([] {}).join(); }).join(), kRefused);
}

TEST_F(ThreadGuardDeathTest, ANoticeOnAThreadOfTheCLibraryEndsTheProgram) {
    EXPECT_DEATH(
        {
            sigevent event{};
            event.sigev_notify = SIGEV_THREAD;
            timer_t timer{};
            ::timer_create(CLOCK_MONOTONIC, &event, &timer);
        },
        "FATAL: a timer whose expiry starts an unnamed thread");
}

TEST(ThreadGuardTest, NamedThreadsAndSignalTimersRun) {
    bool ran = false;
    posix::NamedThread("named", [&ran] { ran = true; }).join();
    EXPECT_TRUE(ran);
    sigevent event{};
    event.sigev_notify = SIGEV_NONE;
    timer_t timer{};
    ASSERT_EQ(::timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
    EXPECT_EQ(::timer_delete(timer), 0);
}

}  // namespace
