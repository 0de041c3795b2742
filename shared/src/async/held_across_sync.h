#ifndef PLOM_ASYNC_HELD_ACROSS_SYNC_H
#define PLOM_ASYNC_HELD_ACROSS_SYNC_H

#include "async/dispatch_queue.h"

#include <cassert>
#include <chrono>

namespace plom {
namespace async {

/// A mutex that a thread may hold while it waits in `Sync` for a job of the
/// shared queue. A job that waited for it while such a caller's job queued
/// behind that job would wait for ever, and so would the caller: on the
/// queue's worker it is taken only while the queue is paused with no job
/// waiting. A blocking lock asserts that.
template <typename Mutex>
class HeldAcrossSync {
public:
    void lock() {
        assert(MayWait() && "a mutex held across Sync taken on the worker of a queue that runs jobs");
        m_mutex.lock();
    }
    bool try_lock() { return m_mutex.try_lock(); }
    template <typename Clock, typename Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
        return m_mutex.try_lock_until(deadline);
    }
    void unlock() { m_mutex.unlock(); }

private:
    static bool MayWait() {
        const IDispatchQueue* queue = IDispatchQueue::SharedQueue();
        return queue == nullptr || !queue->OnWorker() || queue->PausedAndEmpty();
    }

    Mutex m_mutex;
};

}  // namespace async
}  // namespace plom

#endif  // PLOM_ASYNC_HELD_ACROSS_SYNC_H
