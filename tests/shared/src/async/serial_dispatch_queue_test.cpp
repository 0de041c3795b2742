/*
 * Tests SerialDispatchQueue, which runs accepted jobs one at a time on a worker thread. Sync waits
 * for its job, and a clear handler runs in place of a job that is dropped. A FakeClock replaces
 * time, so a test can make a running job count as overrunning by moving the clock more than 5000
 * past its start. That overrun latches the queue's status to false. The tests also cover pausing,
 * Clear, AfterSyncJob retries on a busy recursive mutex, destruction while jobs wait, and the
 * process-wide change count read through ChangingJobsFinished.
 */
#include "async/serial_dispatch_queue.h"

#include "posix/named_thread.h"
#include "support/log_capture.h"
#include "verbatim_texts.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using plom::async::IDispatchQueue;
using plom::async::QueueClock;
using plom::async::SerialDispatchQueue;

/// A clock that only moves when told, and a sleep that only counts.
/// Shared with the queue: a worker left behind by a destroyed queue may still read it.
struct FakeClock {
    // State is held by a shared_ptr captured in both QueueClock functions, so a worker left behind
    // by a destroyed queue can still read it after the fixture is gone.
    struct State {
        std::atomic<std::int64_t> now{1000};
        std::atomic<int> sleeps{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    // These references point into the shared state, so a test can write clock.now += 5001
    // directly.
    std::atomic<std::int64_t>& now = state->now;
    std::atomic<int>& sleeps = state->sleeps;

    QueueClock Make() {
        // The first function returns the fake time. The second only counts a sleep without
        // sleeping, so retry loops finish at once and their sleeps can be counted.
        return QueueClock{[s = state] { return s->now.load(); },
                          [s = state](std::chrono::milliseconds) { ++s->sleeps; }};
    }
};

class SerialDispatchQueueTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::InitTestLogger(); }

    /// Waits until every job accepted so far has run.
    void Drain() {
        // The queue runs one job at a time, so this empty Sync job returns only after every
        // earlier job has finished.
        queue->Sync([] {}, __FILE__, __LINE__, {});
    }

    FakeClock clock;
    std::unique_ptr<SerialDispatchQueue> queue = std::make_unique<SerialDispatchQueue>(clock.Make());
};

TEST_F(SerialDispatchQueueTest, EmptyJobIsIgnored) {
    const auto before = SerialDispatchQueue::JobCounter();
    bool cleared = false;
    // Async takes the job before the clear handler, while Sync takes the job first. In both calls
    // the job is empty, and neither may count a job or call the handler.
    queue->Async(__FILE__, __LINE__, {}, [&] { cleared = true; });
    queue->Sync({}, __FILE__, __LINE__, [&] { cleared = true; });
    EXPECT_EQ(SerialDispatchQueue::JobCounter(), before);
    EXPECT_FALSE(cleared);
}

TEST_F(SerialDispatchQueueTest, LogsAcceptedJobWithOriginAndNumber) {
    test_support::LogCapture capture;
    // The log line for this job has the form "> " + kEnqueuedJob + "590:fNr:" + number, that is
    // line, then file, then the job number.
    queue->Async("f", 590, [] {}, {});
    // No other thread posts in this test, so the counter read right after Async is the number of
    // this job.
    const auto number = SerialDispatchQueue::JobCounter();
    Drain();
    EXPECT_TRUE(capture.Contains(std::string("> ") + plom::text::kEnqueuedJob + "590:fNr:" + std::to_string(number)));
    EXPECT_TRUE(capture.Contains("> Start Job:590:fNr:" + std::to_string(number)));
    EXPECT_TRUE(capture.Contains("> End Job:590:fNr:" + std::to_string(number)));
}

TEST_F(SerialDispatchQueueTest, JobsFromManyThreadsRunOneAtATimeInOrder) {
    constexpr int kJobs = 500;
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
    // There is one list per posting thread. Only jobs write to the lists, and jobs never overlap,
    // so the lists need no lock.
    std::vector<int> seen[2];
    auto post = [&](int thread) {
        for (int i = 0; i < kJobs; ++i) {
            queue->Async(__FILE__, __LINE__,
                         [&, thread, i] {
                             // exchange returns true if another job set the flag and has not
                             // cleared it yet, which means two jobs ran at once.
                             if (inside.exchange(true)) {
                                 overlapped = true;
                             }
                             seen[thread].push_back(i);
                             inside = false;
                         },
                         {});
        }
    };
    posix::NamedThread a("post-0", [&] { post(0); });
    posix::NamedThread b("post-1", [&] { post(1); });
    a.join();
    b.join();
    Drain();
    EXPECT_FALSE(overlapped);
    for (const auto& list : seen) {
        ASSERT_EQ(list.size(), static_cast<std::size_t>(kJobs));
        // Sorted lists mean each thread's jobs ran in the order that thread posted them. Jobs from
        // the two threads may still interleave.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    }
}

TEST_F(SerialDispatchQueueTest, SyncInsideAJobRunsInline) {
    std::vector<int> order;
    queue->Sync(
        [&] {
            order.push_back(1);
            // Sync called from a job already on the worker runs inline; waiting for the worker
            // would block it on itself.
            queue->Sync([&] { order.push_back(2); }, __FILE__, __LINE__, {});
            order.push_back(3);
        },
        __FILE__, __LINE__, {});
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(SerialDispatchQueueTest, PausedQueueRefusesNewJobsAndKeepsWaitingOnes) {
    std::promise<void> release;
    std::atomic<int> ran{0};
    queue->Async(__FILE__, __LINE__, [&] { release.get_future().wait(); }, {});
    queue->Async(__FILE__, __LINE__, [&] { ++ran; }, {});
    // The queue is paused while the first job still blocks, so the second job is still waiting
    // when the pause begins.
    queue->SetPause(true, false);
    release.set_value();

    bool cleared = false;
    bool job_ran = false;
    // A Sync made while paused is refused: its clear handler runs, its job does not, and the job
    // already waiting stays queued.
    queue->Sync([&] { job_ran = true; }, __FILE__, __LINE__, [&] { cleared = true; });
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(job_ran);
    EXPECT_EQ(ran, 0);

    queue->SetPause(false, false);
    Drain();
    // After the pause is lifted, the kept job runs exactly once.
    EXPECT_EQ(ran, 1);
}

TEST_F(SerialDispatchQueueTest, ClearDropsWaitingJobsFrontFirstAndReleasesSyncCallers) {
    std::promise<void> started;
    std::promise<void> release;
    bool running_finished = false;
    queue->Async(__FILE__, __LINE__,
                 [&] {
                     started.set_value();
                     release.get_future().wait();
                     running_finished = true;
                 },
                 {});
    started.get_future().wait();

    std::vector<int> cleared;
    queue->Async(
        __FILE__, __LINE__, [] {}, [&] { cleared.push_back(1); });
    queue->Async(
        __FILE__, __LINE__, [] {}, [&] { cleared.push_back(2); });
    const auto before = SerialDispatchQueue::JobCounter();
    std::atomic<bool> sync_job_ran{false};
    std::atomic<bool> sync_returned{false};
    posix::NamedThread rest_thread("rest-thread", [&] {
        queue->Sync([&] { sync_job_ran = true; }, __FILE__, __LINE__, {});
        sync_returned = true;
    });
    // This loop spins until rest_thread's Sync job has been accepted, so that Clear finds it in
    // the queue.
    while (SerialDispatchQueue::JobCounter() == before) {
        std::this_thread::yield();
    }
    // Clear drops the two Async jobs front first, then the Sync job, which releases rest_thread.
    // The running job is left to finish.
    queue->Clear();
    rest_thread.join();
    release.set_value();
    Drain();
    EXPECT_TRUE(running_finished);
    EXPECT_TRUE(sync_returned);
    EXPECT_FALSE(sync_job_ran);
    EXPECT_EQ(cleared, (std::vector<int>{1, 2}));
}

TEST_F(SerialDispatchQueueTest, JobLongerThanLimitMakesQueueUnhealthyForGood) {
    // Moving the clock by 5000 during a job is within the limit, while 5001 is over it.
    // SetStatus(true) afterwards does not bring the status back.
    queue->Sync([&] { clock.now += 5000; }, __FILE__, __LINE__, {});
    EXPECT_TRUE(queue->GetStatus());
    queue->Sync([&] { clock.now += 5001; }, __FILE__, __LINE__, {});
    EXPECT_FALSE(queue->GetStatus());
    queue->SetStatus(true);
    EXPECT_FALSE(queue->GetStatus());
}

/// A job that blocks the worker until released.
struct BlockingJob {
    std::promise<void> started;
    std::promise<void> release;
    std::promise<void> returned;
    std::shared_future<void> release_future = release.get_future().share();

    std::function<void()> Job() {
        return [this] {
            started.set_value();
            release_future.wait();
            returned.set_value();
        };
    }
};

TEST_F(SerialDispatchQueueTest, JobThatNeverReturnsIsSeenWhileItRuns) {
    BlockingJob blocker;
    queue->Async(__FILE__, __LINE__, blocker.Job(), {});
    blocker.started.get_future().wait();
    // The status is checked while the job still runs. At 5000 elapsed it is healthy, at 5001 it is
    // not, and it stays false after the job returns.
    clock.now += 5000;
    EXPECT_TRUE(queue->GetStatus());
    clock.now += 1;
    EXPECT_FALSE(queue->GetStatus());
    blocker.release.set_value();
    blocker.returned.get_future().wait();
    EXPECT_FALSE(queue->GetStatus());
}

TEST_F(SerialDispatchQueueTest, SyncBehindAJobThatOverrunsGivesUpAndRunsAgainOnceItReturned) {
    BlockingJob blocker;
    queue->Async(__FILE__, __LINE__, blocker.Job(), {});
    blocker.started.get_future().wait();

    std::atomic<bool> job_ran{false};
    std::atomic<int> cleared{0};
    posix::NamedThread rest_thread("rest-thread",
                                   [&] { queue->Sync([&] { job_ran = true; }, "rest", 1, [&] { ++cleared; }); });
    // For 150 ms of real time the fake clock does not move, so the running job is within the limit
    // and Sync must keep waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(cleared, 0) << "gave up before the running job overran";
    // Moving the clock past the limit makes the waiting Sync give up. Its clear handler must run
    // once and its job must never run.
    clock.now += 5001;
    rest_thread.join();  // returns without the worker: the job ahead is still running
    EXPECT_EQ(cleared, 1);

    bool late_ran = false;
    bool late_cleared = false;
    // While the overrunning job still holds the worker, a new Sync is refused at once instead of
    // waiting behind it.
    queue->Sync([&] { late_ran = true; }, __FILE__, __LINE__, [&] { late_cleared = true; });
    EXPECT_FALSE(late_ran) << "ran behind a job that does not return";
    EXPECT_TRUE(late_cleared);

    blocker.release.set_value();
    std::promise<void> next_started;
    queue->Async(__FILE__, __LINE__, [&] { next_started.set_value(); }, {});
    next_started.get_future().wait();  // the overrunning job has ended on the worker

    // A save asked for after the job returned (before the process stops) is made.
    bool saved = false;
    bool save_cleared = false;
    // Once the blocking job has returned, Sync runs jobs again, even though the status latch stays
    // false.
    queue->Sync([&] { saved = true; }, __FILE__, __LINE__, [&] { save_cleared = true; });
    EXPECT_TRUE(saved);
    EXPECT_FALSE(save_cleared);
    EXPECT_FALSE(queue->GetStatus()) << "the health monitoring no longer sees the overrun";
    EXPECT_FALSE(job_ran) << "the given-up job still ran";
    EXPECT_EQ(cleared, 1) << "clear handler ran twice";
}

TEST_F(SerialDispatchQueueTest, DestructionDoesNotWaitForAJobThatOverran) {
    BlockingJob blocker;
    queue->Async(__FILE__, __LINE__, blocker.Job(), {});
    blocker.started.get_future().wait();
    // Once the blocked job is past the limit, the queue's destruction must not wait for it. The
    // test allows less than one second of real time.
    clock.now += 5001;
    const auto start = std::chrono::steady_clock::now();
    queue.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The left worker finishes on its own internals, without the queue object.
    blocker.release.set_value();
    blocker.returned.get_future().wait();
}

TEST_F(SerialDispatchQueueTest, AfterSyncJobFromAnotherThreadIsDropped) {
    test_support::LogCapture capture;
    bool ran = false;
    // This is called from the test thread rather than inside a job, so the job is dropped and the
    // error is logged.
    queue->AfterSyncJob([&] { ran = true; }, std::make_shared<std::recursive_mutex>(),
                        IDispatchQueue::kTreeUpdateRetries);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(capture.Contains("> AfterSyncJob called from wrong thread"));
}

TEST_F(SerialDispatchQueueTest, AfterSyncJobInsideSyncRunsOnCallerAfterTheJob) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    // The Sync caller holds the recursive mutex. The after-job must run on this same thread once
    // the Sync job has returned, where the mutex can be taken again.
    std::lock_guard<std::recursive_mutex> busy(*mutex);  // held by this (the REST) thread
    std::vector<std::string> order;
    std::thread::id after_thread;
    queue->Sync(
        [&] {
            queue->AfterSyncJob(
                [&] {
                    order.push_back("after");
                    after_thread = std::this_thread::get_id();
                },
                mutex, IDispatchQueue::kTreeUpdateRetries);
            order.push_back("job");
        },
        __FILE__, __LINE__, {});
    EXPECT_EQ(order, (std::vector<std::string>{"job", "after"}));
    EXPECT_EQ(after_thread, std::this_thread::get_id());
}

TEST_F(SerialDispatchQueueTest, AfterSyncJobOutsideSyncRunsWhenMutexIsFree) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    std::atomic<bool> ran{false};
    queue->Async(__FILE__, __LINE__,
                 [&] { queue->AfterSyncJob([&] { ran = true; }, mutex, IDispatchQueue::kTreeUpdateRetries); }, {});
    Drain();
    EXPECT_TRUE(ran);
    // The mutex is free on the first try, so the fake clock counts no sleep.
    EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(SerialDispatchQueueTest, AfterSyncJobWithoutRetriesOnBusyMutexClearsStatus) {
    test_support::LogCapture capture;
    auto mutex = std::make_shared<std::recursive_mutex>();
    std::lock_guard<std::recursive_mutex> busy(*mutex);
    bool ran = false;
    // The mutex is held by the test thread while the job runs on the worker. With 0 retries the
    // after-job is dropped, the status is cleared and the log names the blocking mutex. Unlike the
    // overrun latch, SetStatus(true) restores this status.
    queue->Async(__FILE__, __LINE__, [&] { queue->AfterSyncJob([&] { ran = true; }, mutex, 0); }, {});
    Drain();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(queue->GetStatus());
    EXPECT_TRUE(capture.Contains("> NaRo mutex is blocking us - end application"));
    queue->SetStatus(true);
    EXPECT_TRUE(queue->GetStatus());  // the watchdog latch is untouched
}

TEST_F(SerialDispatchQueueTest, AfterSyncJobTriesFiftyTimesAndSleepsOnTwentyFour) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    std::promise<void> unlocked;
    std::promise<void> locked;
    posix::NamedThread holder("holder", [&] {
        std::lock_guard<std::recursive_mutex> busy(*mutex);
        locked.set_value();
        unlocked.get_future().wait();
    });
    locked.get_future().wait();
    bool ran = false;
    queue->Async(__FILE__, __LINE__,
                 [&] { queue->AfterSyncJob([&] { ran = true; }, mutex, IDispatchQueue::kTreeUpdateRetries); }, {});
    // Each Drain lets the queued retries run. The loop stops once the last failed attempt has
    // cleared the status.
    while (queue->GetStatus()) {
        Drain();
    }
    unlocked.set_value();
    holder.join();
    EXPECT_FALSE(ran);
    // Every attempt failed: the job never ran, and the fake clock counted exactly 24 sleeps
    // between attempts.
    EXPECT_EQ(clock.sleeps, 24);
}

TEST_F(SerialDispatchQueueTest, AfterSyncRetryIsLostWhilePaused) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    std::lock_guard<std::recursive_mutex> busy(*mutex);
    std::atomic<bool> ran{false};
    std::promise<void> paused;
    queue->Async(__FILE__, __LINE__,
                 [&] {
                     // The pause comes before AfterSyncJob, so its retry is refused by the paused
                     // queue. The retry is lost and the status stays true.
                     queue->SetPause(true, false);
                     queue->AfterSyncJob([&] { ran = true; }, mutex, IDispatchQueue::kTreeUpdateRetries);
                     paused.set_value();
                 },
                 {});
    paused.get_future().wait();
    queue->SetPause(false, false);
    Drain();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(queue->GetStatus());
}

TEST_F(SerialDispatchQueueTest, DestructionReleasesSyncCallersOfWaitingJobs) {
    SerialDispatchQueue* raw = queue.get();
    std::promise<void> started;
    raw->Async(__FILE__, __LINE__,
               [&] {
                   started.set_value();
                   // Runs until the destructor has begun: from then on every job is refused.
                   for (;;) {
                       bool refused = false;
                       raw->Async(
                           __FILE__, __LINE__, [] {}, [&] { refused = true; });
                       if (refused) {
                           return;
                       }
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   }
               },
               {});
    started.get_future().wait();
    test_support::LogCapture capture;
    std::atomic<bool> job_ran{false};
    std::atomic<bool> cleared{false};
    posix::NamedThread rest_thread("rest-thread",
                                   [&] { raw->Sync([&] { job_ran = true; }, "rest", 1, [&] { cleared = true; }); });
    // The running job posts too, so the job counter cannot tell that the Sync job is queued.
    while (!capture.Contains(std::string("> ") + plom::text::kEnqueuedJob + "1:restNr:")) {
        std::this_thread::yield();
    }
    // Destroying the queue must run the clear handler of the waiting Sync job and release
    // rest_thread without running that job.
    queue.reset();
    rest_thread.join();
    EXPECT_FALSE(job_ran);
    EXPECT_TRUE(cleared);
}

TEST(SharedQueueTest, InstallsAndReplacesTheProcessQueue) {
    // Installing a queue makes SharedQueue non-null, and installing nullptr removes it.
    plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<SerialDispatchQueue>());
    auto* first = plom::async::IDispatchQueue::SharedQueue();
    ASSERT_NE(first, nullptr);
    plom::async::IDispatchQueue::SetSharedQueue(nullptr);
    EXPECT_EQ(plom::async::IDispatchQueue::SharedQueue(), nullptr);
}

TEST_F(SerialDispatchQueueTest, OnlyJobsThatSayTheyReadLeaveTheChangeCountAsItIs) {
    using plom::async::ChangingJobsFinished;
    using plom::async::JobOnlyReads;
    EXPECT_FALSE(JobOnlyReads()) << "off the worker";

    auto before = ChangingJobsFinished();
    bool said = false;
    // A top-level Sync job reports that it only reads and leaves the change count unchanged. In
    // the nested Sync and the Async job below, the inner job does not report only reading, and the
    // count grows.
    queue->Sync([&] { said = JobOnlyReads(); }, __FILE__, __LINE__, {});
    EXPECT_TRUE(said);
    EXPECT_EQ(ChangingJobsFinished(), before);

    // A reading step inside a changing job does not hide the change.
    bool inner_said = true;
    queue->Sync([&] { queue->Sync([&] { inner_said = JobOnlyReads(); }, __FILE__, __LINE__, {}); }, __FILE__, __LINE__,
                {});
    EXPECT_FALSE(inner_said);
    EXPECT_GT(ChangingJobsFinished(), before);

    before = ChangingJobsFinished();
    queue->Async(__FILE__, __LINE__, [] {}, {});
    Drain();
    EXPECT_GT(ChangingJobsFinished(), before);
}

TEST_F(SerialDispatchQueueTest, ClearedJobsAndAnotherQueueCountAsChanges) {
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    queue->Async(__FILE__, __LINE__,
                 [&entered, released] {
                     entered.set_value();
                     released.wait();
                 },
                 {});
    entered.get_future().wait();
    auto before = plom::async::ChangingJobsFinished();
    queue->Async(
        __FILE__, __LINE__, [] {}, [] {});
    // Clearing a waiting job raises the change count, as the job would have done had it run.
    queue->Clear();
    EXPECT_GT(plom::async::ChangingJobsFinished(), before);
    release.set_value();
    Drain();

    before = plom::async::ChangingJobsFinished();
    // Replacing the shared queue, here with nullptr, also raises the change count.
    plom::async::IDispatchQueue::SetSharedQueue(nullptr);
    EXPECT_GT(plom::async::ChangingJobsFinished(), before);
}

}  // namespace
