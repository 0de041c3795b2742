#ifndef PLOM_ASYNC_DISPATCH_QUEUE_H
#define PLOM_ASYNC_DISPATCH_QUEUE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace plom {
namespace async {

/// A queue that runs jobs one at a time on its own worker thread.
class IDispatchQueue {
public:
    virtual ~IDispatchQueue() = default;

    /// Queues a job and returns at once. `on_clear` runs instead of the job when
    /// the job is refused or dropped.
    virtual void Async(const char* file, int line, const std::function<void()>& job,
                       const std::function<void()>& on_clear) = 0;

    /// Runs a job on the worker and returns once it ran or was dropped; then runs
    /// the after-sync jobs that it produced on the calling thread.
    virtual void Sync(const std::function<void()>& job, const char* file, int line,
                      const std::function<void()>& on_clear) = 0;

    /// Drops every waiting job, calling its clear handler.
    virtual void Clear() = 0;

    virtual void SetPause(bool pause, bool clear) = 0;

    /// The tries after the first that work on the REST tree gets to find its
    /// resource's mutex free (50 in all), each at the back of the queue,
    /// before the queue declares itself unhealthy.
    static constexpr int kTreeUpdateRetries = 49;

    /// Work on the REST tree that must hold `mutex`; called from jobs only.
    virtual void AfterSyncJob(const std::function<void()>& job, const std::shared_ptr<std::recursive_mutex>& mutex,
                              int retries) = 0;

    virtual bool GetStatus() = 0;
    virtual void SetStatus(bool status) = 0;

    /// True on the worker: in a job, or in one that a job runs inline.
    virtual bool OnWorker() const = 0;
    /// True while paused with no job waiting: no caller of Sync waits for
    /// this queue then.
    virtual bool PausedAndEmpty() const = 0;

    /// The process-wide queue; null until one is installed.
    static IDispatchQueue* SharedQueue();
    /// Installs a new process-wide queue, destroying the previous one.
    static void SetSharedQueue(std::unique_ptr<IDispatchQueue> queue);
};

/// How many jobs that may have changed what the queues guard have finished,
/// process-wide: every job but those that said `JobOnlyReads()`. The same
/// number at two moments means that no such job finished in between.
std::uint64_t ChangingJobsFinished() noexcept;

/// Whether the calling thread may touch what the shared queue's jobs guard:
/// it runs a job of the shared queue, or no queue is installed and callers
/// run that work themselves. For assertions of "only on the worker".
bool OnSharedQueueWorker() noexcept;

/// Said by a job that changes nothing, so that it leaves
/// `ChangingJobsFinished()` as it is. True when that took effect: only the job
/// that a queue's worker runs counts, not one that a job runs inline, nor
/// one run anywhere else.
bool JobOnlyReads() noexcept;

}  // namespace async
}  // namespace plom

#endif  // PLOM_ASYNC_DISPATCH_QUEUE_H
