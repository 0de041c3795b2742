#ifndef PLOM_ASYNC_SERIAL_DISPATCH_QUEUE_H
#define PLOM_ASYNC_SERIAL_DISPATCH_QUEUE_H

#include "async/dispatch_queue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plom {
namespace async {

/// One queued job.
struct DispatchJob {
    std::function<void()> job;
    std::function<void()> on_clear;
    bool is_sync{false};
    std::string origin;  // "<line>:<file>" of the call site
    std::uint64_t number{0};
};

/// Time source and sleep of the queue; tests replace them.
struct QueueClock {
    /// Milliseconds of a monotonic clock.
    std::function<std::int64_t()> now_ms;
    std::function<void(std::chrono::milliseconds)> sleep;

    static QueueClock Steady();
};

class SerialDispatchQueue final : public IDispatchQueue {
public:
    /// A job running longer than this makes the queue unhealthy for good.
    static constexpr std::int64_t kJobTimeLimitMs = 5000;
    /// Pause of the worker on some after-sync retries.
    static constexpr std::chrono::milliseconds kRetrySleep{3};

    explicit SerialDispatchQueue(QueueClock clock = QueueClock::Steady());
    ~SerialDispatchQueue() override;
    SerialDispatchQueue(const SerialDispatchQueue&) = delete;
    SerialDispatchQueue& operator=(const SerialDispatchQueue&) = delete;

    void Async(const char* file, int line, const std::function<void()>& job,
               const std::function<void()>& on_clear) override;
    void Sync(const std::function<void()>& job, const char* file, int line,
              const std::function<void()>& on_clear) override;
    void Clear() override;
    void SetPause(bool pause, bool clear) override;
    void AfterSyncJob(const std::function<void()>& job, const std::shared_ptr<std::recursive_mutex>& mutex,
                      int retries) override;
    bool GetStatus() override;
    void SetStatus(bool status) override;

    /// Number of the last accepted job, process-wide.
    static std::uint64_t JobCounter();

private:
    void Enqueue(const char* file, int line, const std::function<void()>& job, const std::function<void()>& on_clear,
                 bool is_sync);
    void ClearLocked();
    void Run();
    bool OnWorker() const { return std::this_thread::get_id() == m_worker_id; }

    QueueClock m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<DispatchJob> m_jobs;
    const DispatchJob* m_running{nullptr};
    std::vector<std::function<void()>> m_after_sync;
    // Start of the running job in clock milliseconds; -1 between jobs.
    std::atomic<std::int64_t> m_running_since{-1};
    std::atomic<bool> m_status{false};
    std::atomic<bool> m_healthy{false};
    std::thread m_worker;
    std::thread::id m_worker_id;
};

}  // namespace async
}  // namespace plom

#endif  // PLOM_ASYNC_SERIAL_DISPATCH_QUEUE_H
