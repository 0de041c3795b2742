#include "async/serial_dispatch_queue.h"

#include "async/semaphore.h"
#include "logger.h"

#include <utility>

namespace plom {
namespace async {

namespace {

using plom::log::LogLevel;

std::atomic<std::uint64_t> g_job_counter{0};

// Destroyed after every function-local static, the application object included.
std::unique_ptr<IDispatchQueue> g_shared_queue;

}  // namespace

IDispatchQueue* IDispatchQueue::SharedQueue() {
    return g_shared_queue.get();
}

void IDispatchQueue::SetSharedQueue(std::unique_ptr<IDispatchQueue> queue) {
    g_shared_queue = std::move(queue);
}

QueueClock QueueClock::Steady() {
    return QueueClock{[] {
                          return std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                              .count();
                      },
                      [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }};
}

SerialDispatchQueue::SerialDispatchQueue(QueueClock clock) : m_clock(std::move(clock)) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_worker = std::thread([this] { Run(); });
    m_worker_id = m_worker.get_id();
    m_status = true;
    m_healthy = true;
}

SerialDispatchQueue::~SerialDispatchQueue() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    m_worker.join();
    // Callers blocked in Sync wait for their job's clear handler.
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
}

std::uint64_t SerialDispatchQueue::JobCounter() {
    return g_job_counter.load();
}

void SerialDispatchQueue::Enqueue(const char* file, int line, const std::function<void()>& job,
                                  const std::function<void()>& on_clear, bool is_sync) {
    if (!job) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pause || m_stop) {
        if (on_clear) {
            on_clear();
        }
        return;
    }
    std::uint64_t const number = ++g_job_counter;
    std::string origin = std::to_string(line) + ":" + (file != nullptr ? file : "");
    PLOM_LOG(LogLevel::kDebug) << "EnqueJob:" << origin << "Nr:" << number;
    m_jobs.push_back(DispatchJob{job, on_clear, is_sync, std::move(origin), number});
    m_wake.notify_one();
}

void SerialDispatchQueue::Async(const char* file, int line, const std::function<void()>& job,
                                const std::function<void()>& on_clear) {
    Enqueue(file, line, job, on_clear, false);
}

void SerialDispatchQueue::Sync(const std::function<void()>& job, const char* file, int line,
                               const std::function<void()>& on_clear) {
    if (!job) {
        return;
    }
    if (OnWorker()) {
        job();
        return;
    }
    auto done = std::make_shared<Semaphore>();
    auto after_sync = std::make_shared<std::vector<std::function<void()>>>();
    Enqueue(
        file, line,
        [this, job, done, after_sync] {
            job();
            std::swap(m_after_sync, *after_sync);
            done->Notify();
        },
        [on_clear, done] {
            if (on_clear) {
                on_clear();
            }
            done->Notify();
        },
        true);
    done->Wait();
    for (const auto& after : *after_sync) {
        after();
    }
}

void SerialDispatchQueue::ClearLocked() {
    while (!m_jobs.empty()) {
        // Taken off first: the handler may throw, and then the job is gone anyway.
        DispatchJob dropped = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (dropped.on_clear) {
            dropped.on_clear();
        }
    }
}

void SerialDispatchQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
}

void SerialDispatchQueue::SetPause(bool pause, bool clear) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pause = pause;
    if (clear) {
        ClearLocked();
    }
    m_wake.notify_all();
}

void SerialDispatchQueue::AfterSyncJob(const std::function<void()>& job,
                                       const std::shared_ptr<std::recursive_mutex>& mutex, int retries) {
    if (!OnWorker()) {
        PLOM_LOG(LogLevel::kDebug) << "AfterSyncJob called from wrong thread";
        return;
    }
    if (m_running != nullptr && m_running->is_sync) {
        m_after_sync.push_back(job);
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
        m_status = false;
        PLOM_LOG(LogLevel::kFatal) << "NaRo mutex is blocking us - end application";
        return;
    }
    if ((retries / 5) % 2 == 0) {
        m_clock.sleep(kRetrySleep);
    }
    // To the back of the queue, so that the holder of the mutex can get on.
    Async(__FILE__, __LINE__, [this, job, mutex, retries] { AfterSyncJob(job, mutex, retries - 1); }, {});
}

bool SerialDispatchQueue::GetStatus() {
    std::int64_t const since = m_running_since;
    if (since >= 0 && m_clock.now_ms() - since > kJobTimeLimitMs) {
        // A job that never returns is as bad as one that returned too late.
        m_healthy = false;
    }
    return m_status && m_healthy;
}

void SerialDispatchQueue::SetStatus(bool status) {
    m_status = status;
}

void SerialDispatchQueue::Run() {
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stop || (!m_pause && !m_jobs.empty()); });
        if (m_stop) {
            return;
        }
        std::int64_t const start = m_clock.now_ms();
        DispatchJob running = m_jobs.front();
        PLOM_LOG(LogLevel::kDebug) << "Start Job:" << running.origin << "Nr:" << running.number;
        m_jobs.pop_front();
        m_running_since = start;
        lock.unlock();

        m_running = &running;
        running.job();
        std::int64_t const elapsed = m_clock.now_ms() - start;
        m_running_since = -1;
        if (elapsed > kJobTimeLimitMs) {
            m_healthy = false;
        }
        PLOM_LOG(LogLevel::kDebug) << "End Job:" << running.origin << "Nr:" << running.number;
        PLOM_LOG(LogLevel::kDebug) << elapsed;
        m_running = nullptr;
    }
}

}  // namespace async
}  // namespace plom
