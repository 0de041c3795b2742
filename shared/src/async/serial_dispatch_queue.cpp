#include "async/serial_dispatch_queue.h"

#include "logger.h"
#include "verbatim_texts.h"

#include <utility>

namespace plom {
namespace async {

namespace {

using plom::log::LogLevel;

std::atomic<std::uint64_t> g_job_counter{0};
std::atomic<std::uint64_t> g_changing_jobs{0};

// On a worker: whether the job it runs said that it only reads, and how deep
// jobs run inline by that job are nested.
thread_local bool t_on_worker = false;
thread_local bool t_job_reads_only = false;
thread_local int t_inline_depth = 0;

void CountChangingJob() noexcept {
    g_changing_jobs.fetch_add(1, std::memory_order_release);
}

/// A job run inline by the running job is part of it.
struct InlineJob {
    InlineJob() noexcept { ++t_inline_depth; }
    ~InlineJob() { --t_inline_depth; }
    InlineJob(const InlineJob&) = delete;
    InlineJob& operator=(const InlineJob&) = delete;
};

// Destroyed after every function-local static, the application object included.
std::unique_ptr<IDispatchQueue> g_shared_queue;

}  // namespace

struct SerialDispatchQueue::Core {
    explicit Core(QueueClock queue_clock) : clock(std::move(queue_clock)) {}

    bool OnWorker() const { return std::this_thread::get_id() == worker_id; }

    /// The job running now has passed the limit.
    bool RunningJobOverran() {
        std::int64_t const since = running_since;
        if (since >= 0 && clock.now_ms() - since > kJobTimeLimitMs) {
            healthy = false;
            return true;
        }
        return false;
    }
    /// The running job has passed the limit, or a job did before (a latch).
    bool Overran() { return RunningJobOverran() || !healthy; }

    void Enqueue(const char* file, int line, const std::function<void()>& job, const std::function<void()>& on_clear,
                 bool is_sync);
    void ClearLocked();
    void Run();

    QueueClock clock;
    std::atomic<bool> stop{false};
    std::atomic<bool> pause{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<DispatchJob> jobs;
    const DispatchJob* running{nullptr};
    std::vector<std::function<void()>> after_sync;
    // Start of the running job in clock milliseconds; -1 between jobs.
    std::atomic<std::int64_t> running_since{-1};
    std::atomic<bool> status{false};
    std::atomic<bool> healthy{false};
    std::thread::id worker_id;
};

namespace {

/// One `Sync` call: who gets the job first (worker, a clear or the caller
/// giving up) decides what happens to it.
struct SyncCall {
    enum class Phase { kQueued, kRunning, kClearing, kAbandoned, kDone };
    std::mutex mutex;
    std::condition_variable done;
    Phase phase{Phase::kQueued};
    std::vector<std::function<void()>> after_sync;

    bool Claim(Phase next) {
        std::lock_guard<std::mutex> lock(mutex);
        if (phase != Phase::kQueued) {
            return false;
        }
        phase = next;
        return true;
    }
    void Finish() {
        std::lock_guard<std::mutex> lock(mutex);
        phase = Phase::kDone;
        // Under the lock: the caller may return and drop its share at once.
        done.notify_all();
    }
};

}  // namespace

std::uint64_t ChangingJobsFinished() noexcept {
    return g_changing_jobs.load(std::memory_order_acquire);
}

bool JobOnlyReads() noexcept {
    if (!t_on_worker || t_inline_depth != 0) {
        return false;
    }
    t_job_reads_only = true;
    return true;
}

IDispatchQueue* IDispatchQueue::SharedQueue() {
    return g_shared_queue.get();
}

bool OnSharedQueueWorker() noexcept {
    const IDispatchQueue* queue = g_shared_queue.get();
    return queue == nullptr || queue->OnWorker();
}

void IDispatchQueue::SetSharedQueue(std::unique_ptr<IDispatchQueue> queue) {
    g_shared_queue = std::move(queue);
    CountChangingJob();  // another queue's jobs are not counted here
}

QueueClock QueueClock::Steady() {
    return QueueClock{[] {
                          return std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                              .count();
                      },
                      [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }};
}

SerialDispatchQueue::SerialDispatchQueue(QueueClock clock) : m_core(std::make_shared<Core>(std::move(clock))) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // The worker keeps its own share: it may outlive this object (see the destructor).
    m_worker = posix::NamedThread("job-queue", [core = m_core] { core->Run(); });
    m_core->worker_id = m_worker.get_id();
    m_core->status = true;
    m_core->healthy = true;
}

SerialDispatchQueue::~SerialDispatchQueue() {
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->stop = true;
        m_core->wake.notify_all();
    }
    if (m_core->RunningJobOverran()) {
        m_worker.detach();
    } else {
        m_worker.join();
    }
    // Callers blocked in Sync wait for their job's clear handler.
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->ClearLocked();
}

std::uint64_t SerialDispatchQueue::JobCounter() {
    return g_job_counter.load();
}

void SerialDispatchQueue::Core::Enqueue(const char* file, int line, const std::function<void()>& job,
                                        const std::function<void()>& on_clear, bool is_sync) {
    if (!job) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (pause || stop) {
        if (on_clear) {
            on_clear();
        }
        return;
    }
    std::uint64_t const number = ++g_job_counter;
    std::string origin = std::to_string(line) + ":" + (file != nullptr ? file : "");
    PLOM_LOG(LogLevel::kDebug) << text::kEnqueuedJob << origin << "Nr:" << number;
    jobs.push_back(DispatchJob{job, on_clear, is_sync, std::move(origin), number});
    wake.notify_one();
}

void SerialDispatchQueue::Async(const char* file, int line, const std::function<void()>& job,
                                const std::function<void()>& on_clear) {
    m_core->Enqueue(file, line, job, on_clear, false);
}

void SerialDispatchQueue::Sync(const std::function<void()>& job, const char* file, int line,
                               const std::function<void()>& on_clear) {
    if (!job) {
        return;
    }
    if (m_core->OnWorker()) {
        const InlineJob inline_job;
        job();
        return;
    }
    if (m_core->RunningJobOverran()) {
        // Behind a job that does not return this one would never run. Once it
        // has returned, jobs run again: unhealthy is for the health monitoring,
        // and a save asked for meanwhile must not be lost.
        if (on_clear) {
            on_clear();
        }
        return;
    }
    auto call = std::make_shared<SyncCall>();
    const std::weak_ptr<Core> weak_core = m_core;
    m_core->Enqueue(
        file, line,
        [weak_core, job, call] {
            if (!call->Claim(SyncCall::Phase::kRunning)) {
                return;  // the caller gave up and ran its clear handler
            }
            job();
            if (!t_job_reads_only) {
                CountChangingJob();  // before the caller answers anyone
            }
            if (auto core = weak_core.lock()) {
                std::swap(core->after_sync, call->after_sync);
            }
            call->Finish();
        },
        [on_clear, call] {
            if (!call->Claim(SyncCall::Phase::kClearing)) {
                return;
            }
            if (on_clear) {
                on_clear();
            }
            call->Finish();
        },
        true);

    std::unique_lock<std::mutex> lock(call->mutex);
    while (call->phase != SyncCall::Phase::kDone) {
        if (call->done.wait_for(lock, kSyncHealthPoll) == std::cv_status::timeout &&
            call->phase == SyncCall::Phase::kQueued && m_core->RunningJobOverran()) {
            call->phase = SyncCall::Phase::kAbandoned;
            lock.unlock();
            if (on_clear) {
                on_clear();
            }
            return;
        }
    }
    lock.unlock();
    for (const auto& after : call->after_sync) {
        after();
    }
}

void SerialDispatchQueue::Core::ClearLocked() {
    if (!jobs.empty()) {
        CountChangingJob();  // clear handlers run instead of the jobs
    }
    while (!jobs.empty()) {
        // Taken off first: the handler may throw, and then the job is gone anyway.
        DispatchJob dropped = std::move(jobs.front());
        jobs.pop_front();
        if (dropped.on_clear) {
            dropped.on_clear();
        }
    }
}

void SerialDispatchQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->ClearLocked();
}

void SerialDispatchQueue::SetPause(bool pause, bool clear) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->pause = pause;
    if (clear) {
        m_core->ClearLocked();
    }
    m_core->wake.notify_all();
}

void SerialDispatchQueue::AfterSyncJob(const std::function<void()>& job,
                                       const std::shared_ptr<std::recursive_mutex>& mutex, int retries) {
    Core& core = *m_core;
    if (!core.OnWorker()) {
        PLOM_LOG(LogLevel::kDebug) << "AfterSyncJob called from wrong thread";
        return;
    }
    if (core.running != nullptr && core.running->is_sync) {
        core.after_sync.push_back(job);
        return;
    }
    if (!mutex) {
        return;
    }
    std::unique_lock<std::recursive_mutex> lock(*mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        if (job) {
            job();
        }
        return;
    }
    if (retries <= 0) {
        PLOM_LOG(LogLevel::kDebug) << retries;
        core.status = false;
        PLOM_LOG(LogLevel::kFatal) << "NaRo mutex is blocking us - end application";
        return;
    }
    if ((retries / 5) % 2 == 0) {
        core.clock.sleep(kRetrySleep);
    }
    // To the back of the queue, so that the holder of the mutex can get on.
    Async(__FILE__, __LINE__, [this, job, mutex, retries] { AfterSyncJob(job, mutex, retries - 1); }, {});
}

bool SerialDispatchQueue::GetStatus() {
    // A job that never returns is as bad as one that returned too late.
    const bool overran = m_core->Overran();
    return m_core->status && !overran;
}

void SerialDispatchQueue::SetStatus(bool status) {
    m_core->status = status;
}

bool SerialDispatchQueue::OnWorker() const {
    return m_core->OnWorker();
}

bool SerialDispatchQueue::PausedAndEmpty() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->pause && m_core->jobs.empty();
}

void SerialDispatchQueue::Core::Run() {
    t_on_worker = true;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stop || (!pause && !jobs.empty()); });
        if (stop) {
            return;
        }
        std::int64_t const start = clock.now_ms();
        DispatchJob job = std::move(jobs.front());
        PLOM_LOG(LogLevel::kDebug) << "Start Job:" << job.origin << "Nr:" << job.number;
        jobs.pop_front();
        running_since = start;
        lock.unlock();

        running = &job;
        t_job_reads_only = false;
        job.job();
        if (!job.is_sync && !t_job_reads_only) {
            CountChangingJob();  // a synchronous job counts itself before its caller returns
        }
        std::int64_t const elapsed = clock.now_ms() - start;
        running_since = -1;
        if (elapsed > kJobTimeLimitMs) {
            healthy = false;
        }
        PLOM_LOG(LogLevel::kDebug) << "End Job:" << job.origin << "Nr:" << job.number;
        PLOM_LOG(LogLevel::kDebug) << elapsed;
        running = nullptr;
    }
}

}  // namespace async
}  // namespace plom
