#ifndef PLOM_ASYNC_SERIAL_DISPATCH_QUEUE_H
#define PLOM_ASYNC_SERIAL_DISPATCH_QUEUE_H

#include "async/dispatch_queue.h"
#include "posix/named_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
    /// How often a `Sync` caller looks whether the queue has become unhealthy.
    static constexpr std::chrono::milliseconds kSyncHealthPoll{100};

    explicit SerialDispatchQueue(QueueClock clock = QueueClock::Steady());
    /// Joins the worker, unless its job has run past the limit: a job that never
    /// returns must not stop the process from ending, so that worker is left
    /// running on the queue's internals, which it keeps alive.
    ~SerialDispatchQueue() override;
    SerialDispatchQueue(const SerialDispatchQueue&) = delete;
    SerialDispatchQueue& operator=(const SerialDispatchQueue&) = delete;

    void Async(const char* file, int line, const std::function<void()>& job,
               const std::function<void()>& on_clear) override;
    /// Besides what the interface promises: refused (clear handler, return)
    /// while the running job has run past the limit, and, when it passes the
    /// limit while this job still waits behind it, given up the same way: a
    /// caller never waits for ever behind a job that does not return. Once that
    /// job has returned, Sync runs jobs again; the queue stays unhealthy.
    void Sync(const std::function<void()>& job, const char* file, int line,
              const std::function<void()>& on_clear) override;
    void Clear() override;
    void SetPause(bool pause, bool clear) override;
    void AfterSyncJob(const std::function<void()>& job, const std::shared_ptr<std::recursive_mutex>& mutex,
                      int retries) override;
    bool GetStatus() override;
    void SetStatus(bool status) override;
    bool OnWorker() const override;
    bool PausedAndEmpty() const override;

    /// Number of the last accepted job, process-wide.
    static std::uint64_t JobCounter();

    /// Everything the worker touches; shared with the worker thread.
    struct Core;

private:
    std::shared_ptr<Core> m_core;
    posix::NamedThread m_worker;
};

}  // namespace async
}  // namespace plom

#endif  // PLOM_ASYNC_SERIAL_DISPATCH_QUEUE_H
