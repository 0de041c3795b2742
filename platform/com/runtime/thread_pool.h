#ifndef AC_COM_RUNTIME_THREAD_POOL_H
#define AC_COM_RUNTIME_THREAD_POOL_H

#include "posix/named_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <utility>
#include <vector>

namespace ac {
namespace com {
namespace runtime {

/// A fixed set of worker threads taking jobs in order of posting. Posting
/// never waits for a worker: it wakes a waiting worker only when none woken
/// before has yet to take a job, and a worker that takes a job and leaves
/// others queued wakes the next; a wake is a semaphore's, which returns at
/// once, where a condition variable's signal (glibc 2.36) may wait until
/// the workers it signalled before have run. So a thread that posts many
/// jobs (the one that reads a served socket) keeps its pace however long
/// the workers wait for a processor, and pays one wake for a burst.
class static_thread_pool {
public:
    explicit static_thread_pool(std::size_t threads);
    ~static_thread_pool();
    static_thread_pool(const static_thread_pool&) = delete;
    static_thread_pool& operator=(const static_thread_pool&) = delete;

    void post(std::function<void()> job);
    std::size_t size() const { return m_threads.size(); }

    /// Stops taking jobs and joins the workers; jobs still queued are dropped.
    void stop();

private:
    void run();
    /// Waits for a wake: called with `lock` held, returns with it held.
    void wait(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping{false};
    std::size_t m_waiting{0};  // workers waiting for a wake
    std::size_t m_woken{0};    // wakes posted and not yet taken
    sem_t m_wake;
    std::vector<posix::NamedThread> m_threads;
};

/// Runs its jobs on a pool one at a time, in order of posting.
class Strand {
public:
    explicit Strand(std::shared_ptr<static_thread_pool> pool);
    void post(std::function<void()> job);

private:
    struct State {
        std::mutex mutex;
        std::deque<std::function<void()>> jobs;
        bool running{false};
    };
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<static_thread_pool> m_pool;
    std::shared_ptr<State> m_state;
};

/// Runs the deliveries of several sources (the events of a process's
/// proxies) on a pool one at a time, in the order they were posted across
/// all sources: what one event received before another runs before it,
/// where each event's own strand would let the pool take them in any order.
/// Each source keeps at most `limit` deliveries waiting and drops its oldest
/// beyond that, so a source that floods neither grows the queue nor pushes
/// out another's.
class Receive_order {
public:
    /// One source's deliveries waiting.
    class Lane {
    public:
        /// Queues `delivery` behind everything posted before on any lane of its order.
        void post(std::function<void()> delivery);
        /// Drops the deliveries waiting.
        void clear();

    private:
        friend class Receive_order;
        struct State;
        explicit Lane(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        std::shared_ptr<State> m_state;
        // Under the order's mutex: each delivery with the number of its posting.
        std::deque<std::pair<std::uint64_t, std::function<void()>>> m_waiting;
    };

    Receive_order(std::shared_ptr<static_thread_pool> pool, std::size_t limit);
    /// A lane of a new source; it lives as long as its owner holds it.
    std::shared_ptr<Lane> lane();

private:
    static void drain(const std::shared_ptr<Lane::State>& state);

    std::shared_ptr<Lane::State> m_state;
};

/// Keeps a user handler from running after its owner closed it, and lets the
/// owner wait for a run in progress (but not for one on its own thread, which
/// is the handler closing itself).
class Handler_gate {
public:
    /// False once closed: the handler must not run.
    bool enter();
    void leave();
    void close_and_wait();
    /// Waits, at most `limit`, until no run is in progress; false when one
    /// still is. The gate stays open.
    bool wait_idle(std::chrono::milliseconds limit);

    class Pass {
    public:
        explicit Pass(Handler_gate& gate) : m_gate(gate), m_open(gate.enter()) {}
        ~Pass() {
            if (m_open) {
                m_gate.leave();
            }
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return m_open; }

    private:
        Handler_gate& m_gate;
        bool m_open;
    };

private:
    bool idle_but_this_thread() const;

    std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_closed{false};
    std::vector<std::thread::id> m_runners;
};

}  // namespace runtime
}  // namespace com
}  // namespace ac

#endif  // AC_COM_RUNTIME_THREAD_POOL_H
