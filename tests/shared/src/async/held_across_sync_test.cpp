/*
 * Tests HeldAcrossSync<std::mutex>, a lockable wrapper used with std::lock_guard, against a
 * SerialDispatchQueue installed as the shared queue for each test. Locking is expected to succeed
 * off the worker. On the worker it succeeds only once the running job has paused the queue and
 * left it empty. Locking from a job of a running queue is expected to fail an assertion whose
 * message contains "held across Sync".
 */
#include "async/held_across_sync.h"

#include "async/serial_dispatch_queue.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

using plom::async::HeldAcrossSync;
using plom::async::IDispatchQueue;
using plom::async::SerialDispatchQueue;

class HeldAcrossSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Each test gets a fresh shared queue, and TearDown installs nullptr so that no later test
        // inherits it.
        IDispatchQueue::SetSharedQueue(std::make_unique<SerialDispatchQueue>());
    }
    void TearDown() override { IDispatchQueue::SetSharedQueue(nullptr); }

    static IDispatchQueue& Queue() { return *IDispatchQueue::SharedQueue(); }

    HeldAcrossSync<std::mutex> m_mutex;
};

TEST_F(HeldAcrossSyncTest, TakenOffTheWorkerOrByAJobThatPausedAndEmptiedTheQueue) {
    EXPECT_FALSE(Queue().OnWorker());
    { const std::lock_guard<HeldAcrossSync<std::mutex>> lock(m_mutex); }
    bool taken = false;
    Queue().Sync(
        [&] {
            EXPECT_TRUE(Queue().OnWorker());
            EXPECT_FALSE(Queue().PausedAndEmpty());
            // PausedAndEmpty holds only after this pause. That is the one state in which the lock
            // below may be taken on the worker.
            Queue().SetPause(true, true);
            EXPECT_TRUE(Queue().PausedAndEmpty());
            { const std::lock_guard<HeldAcrossSync<std::mutex>> lock(m_mutex); }
            taken = true;
            Queue().SetPause(false, true);
        },
        __FILE__, __LINE__, {});
    EXPECT_TRUE(taken);
}

// A caller that holds the mutex may wait in Sync for a job queued behind the
// one that waits for the mutex: neither would ever go on.
TEST_F(HeldAcrossSyncTest, WaitedForByAJobOfARunningQueueIsAFault) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out (NDEBUG)";
#else
    EXPECT_DEATH(
        Queue().Sync([&] { const std::lock_guard<HeldAcrossSync<std::mutex>> lock(m_mutex); }, __FILE__, __LINE__, {}),
        "held across Sync");
#endif
}

}  // namespace
