#include "com/runtime/thread_pool.h"

#include "platform/com/runtime/demo_service.h"
#include "posix/named_thread.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

using ac::com::runtime::static_thread_pool;
using demo::WaitUntil;

// A worker that takes SIGUSR1 while it waits for a job is held in the
// handler until a byte comes down the pipe: woken, it cannot take the job,
// as a worker that a loaded machine does not schedule. It clears g_held as
// it leaves, before the pipe may be closed.
int g_release[2] = {-1, -1};
std::atomic<bool> g_held{false};

void HoldWorker(int /*signal*/) {
    const int saved = errno;
    g_held = true;
    char byte = 0;
    while (::read(g_release[0], &byte, 1) < 0) {
    }
    g_held = false;
    errno = saved;
}

/// The system call `thread` (a thread id of this process) waits in, -1 when running.
long SystemCallOf(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string first;
    file >> first;
    return first == "running" || first.empty() ? -1 : std::strtol(first.c_str(), nullptr, 10);
}

struct Worker {
    pthread_t handle;
    pid_t id;
};

TEST(ThreadPoolTest, APostNeverWaitsForAWorkerThatWasWokenAndDoesNotRun) {
    ASSERT_EQ(::pipe(g_release), 0);
    struct sigaction action {};
    action.sa_handler = HoldWorker;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, nullptr), 0);

    static_thread_pool pool(2);
    // Each worker takes one job and stays in it until both are known.
    std::mutex mutex;
    std::vector<Worker> workers;
    for (int i = 0; i < 2; ++i) {
        pool.post([&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                workers.push_back(Worker{::pthread_self(), static_cast<pid_t>(::syscall(SYS_gettid))});
            }
            WaitUntil([&] {
                std::lock_guard<std::mutex> lock(mutex);
                return workers.size() == 2;
            });
        });
    }
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return workers.size() == 2;
    }));
    // Both wait for the next job; then the first is woken into the handler.
    ASSERT_TRUE(WaitUntil(
        [&] { return SystemCallOf(workers[0].id) == SYS_futex && SystemCallOf(workers[1].id) == SYS_futex; }));
    ASSERT_EQ(::pthread_kill(workers[0].handle, SIGUSR1), 0);
    ASSERT_TRUE(WaitUntil([] { return g_held.load(); }));

    // The other worker runs what is posted meanwhile, each job before the
    // next is posted, and posting goes on.
    std::atomic<int> ran{0};
    std::atomic<bool> posted{false};
    posix::NamedThread poster("poster", [&] {
        for (int job = 1; job <= 8; ++job) {
            pool.post([&] { ++ran; });
            WaitUntil([&] { return ran.load() == job && SystemCallOf(workers[1].id) == SYS_futex; });
        }
        posted = true;
    });
    const bool posted_while_held = WaitUntil([&] { return posted.load(); }, std::chrono::seconds(10));
    const char byte = 0;
    ASSERT_EQ(::write(g_release[1], &byte, 1), 1);
    poster.join();
    EXPECT_TRUE(posted_while_held) << "a post waited for the worker held";
    EXPECT_TRUE(WaitUntil([&] { return ran.load() == 8; }));
    ASSERT_TRUE(WaitUntil([] { return !g_held.load(); })) << "the worker held never left the handler";

    action.sa_handler = SIG_DFL;
    ::sigaction(SIGUSR1, &action, nullptr);
    ::close(g_release[0]);
    ::close(g_release[1]);
}

TEST(ThreadPoolTest, ABurstOfJobsRunsOnEveryWorkerAtOnce) {
    // Each job waits until all four run: one worker at a time would never
    // get there.
    std::atomic<int> running{0};
    std::atomic<int> done{0};
    static_thread_pool pool(4);
    for (int round = 1; round <= 20; ++round) {
        for (int job = 0; job < 4; ++job) {
            pool.post([&, round] {
                ++running;
                WaitUntil([&] { return running.load() == 4 * round; });
                ++done;
            });
        }
        ASSERT_TRUE(WaitUntil([&] { return done.load() == 4 * round; })) << "round " << round;
    }
}

}  // namespace
