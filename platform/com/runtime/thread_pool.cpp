/*
 * Runs jobs on a fixed set of worker threads and builds three helpers on that pool. A Strand runs
 * its jobs one at a time, and a Receive_order runs deliveries one at a time across many lanes. A
 * Handler_gate tracks which threads are inside a handler. Workers sleep on a semaphore and are
 * counted through m_waiting and m_woken under m_mutex, so posting wakes at most one sleeper per
 * burst. Strand and Receive_order each keep a running flag, so only one drain job is queued on the
 * pool at a time; that job loops until its queue is empty.
 */
#include "com/runtime/thread_pool.h"

#include "posix/thread_name.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ac {
namespace com {
namespace runtime {

static_thread_pool::static_thread_pool(std::size_t threads) {
    if (::sem_init(&m_wake, 0, 0) != 0) {
        throw std::system_error(errno, std::generic_category(), "sem_init");
    }
    // A pool asked for zero threads still gets one worker, so posted jobs always have a thread to
    // run them.
    if (threads == 0) {
        threads = 1;
    }
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        m_threads.emplace_back(posix::NumberedThreadName("com-pool-", i), [this] { run(); });
    }
}

static_thread_pool::~static_thread_pool() {
    stop();
    ::sem_destroy(&m_wake);
}

void static_thread_pool::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_jobs.push_back(std::move(job));
        // A worker woken before and not yet running takes this job, or
        // wakes the next one for it.
        if (m_woken > 0 || m_waiting == 0) {
            return;
        }
        ++m_woken;
    }
    ::sem_post(&m_wake);
}

void static_thread_pool::wait(std::unique_lock<std::mutex>& lock) {
    ++m_waiting;
    lock.unlock();
    // A signal interrupting sem_wait just retries the wait.
    while (::sem_wait(&m_wake) != 0 && errno == EINTR) {
    }
    lock.lock();
    --m_waiting;
    // This takes back the wake that a post, run or stop counted when it posted the semaphore.
    --m_woken;
}

void static_thread_pool::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The destructor calls stop again after an explicit stop; once the workers are joined,
        // that second call returns at once.
        if (m_stopping && m_threads.empty()) {
            return;
        }
        m_stopping = true;
        m_jobs.clear();
        // Every worker that waits, or is about to, is woken once more.
        const std::size_t asleep = m_waiting - m_woken;
        for (std::size_t i = 0; i < asleep; ++i) {
            ::sem_post(&m_wake);
        }
        m_woken += asleep;
    }
    for (auto& thread : m_threads) {
        // A job that stops its own pool cannot join its own thread, so that thread is detached
        // instead.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else if (thread.joinable()) {
            thread.join();
        }
    }
    m_threads.clear();
}

void static_thread_pool::run() {
    for (;;) {
        std::function<void()> job;
        bool wake_next = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stopping && m_jobs.empty()) {
                wait(lock);
            }
            if (m_stopping) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Jobs left for others: the next worker is woken by this one,
            // not by whoever posted them.
            wake_next = !m_jobs.empty() && m_waiting > m_woken;
            // Counting this wake keeps post from also waking a worker for the same queued jobs.
            m_woken += wake_next ? 1U : 0U;
        }
        if (wake_next) {
            ::sem_post(&m_wake);
        }
        job();
    }
}

Strand::Strand(std::shared_ptr<static_thread_pool> pool)
    : m_pool(std::move(pool)), m_state(std::make_shared<State>()) {}

void Strand::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        // A drain is already looping and will take this job, so no second drain is posted.
        if (m_state->running) {
            return;
        }
        m_state->running = true;
    }
    // The drain holds the state, not the Strand, so queued jobs still run if the Strand is gone.
    auto state = m_state;
    m_pool->post([state] { drain(state); });
}

void Strand::drain(const std::shared_ptr<State>& state) {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->jobs.empty()) {
                // Clearing running under the same lock as the empty check means a concurrent post
                // either lands in this loop or starts a new drain.
                state->running = false;
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        job();
    }
}

struct Receive_order::Lane::State {
    State(std::shared_ptr<static_thread_pool> pool_, std::size_t limit_) : pool(std::move(pool_)), limit(limit_) {}

    const std::shared_ptr<static_thread_pool> pool;
    const std::size_t limit;
    std::mutex mutex;
    std::uint64_t posted{0};
    std::vector<std::weak_ptr<Lane>> lanes;
    bool running{false};
};

Receive_order::Receive_order(std::shared_ptr<static_thread_pool> pool, std::size_t limit)
    : m_state(std::make_shared<Lane::State>(std::move(pool), limit == 0 ? 1 : limit)) {}

std::shared_ptr<Receive_order::Lane> Receive_order::lane() {
    std::shared_ptr<Lane> lane(new Lane(m_state));
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    auto& lanes = m_state->lanes;
    // Lanes whose owners dropped them are pruned here, so the list tracks only live sources.
    lanes.erase(std::remove_if(lanes.begin(), lanes.end(), [](const auto& weak) { return weak.expired(); }),
                lanes.end());
    lanes.push_back(lane);
    return lane;
}

void Receive_order::Lane::post(std::function<void()> delivery) {
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        // Example with limit 2: a lane holding postings 4 and 7 that receives 9 drops 4.
        m_waiting.emplace_back(++m_state->posted, std::move(delivery));
        if (m_waiting.size() > m_state->limit) {
            m_waiting.pop_front();
        }
        if (m_state->running) {
            return;
        }
        m_state->running = true;
    }
    auto state = m_state;
    // There is one drain for the whole order, not one per lane, so deliveries never overlap.
    m_state->pool->post([state] { Receive_order::drain(state); });
}

void Receive_order::Lane::clear() {
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_waiting.clear();
}

void Receive_order::drain(const std::shared_ptr<Lane::State>& state) {
    for (;;) {
        std::function<void()> delivery;
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            // The few lanes of a process: the oldest head of them all is the next.
            std::shared_ptr<Lane> next;
            for (const auto& weak : state->lanes) {
                auto lane = weak.lock();
                if (lane && !lane->m_waiting.empty() &&
                    (!next || lane->m_waiting.front().first < next->m_waiting.front().first)) {
                    next = std::move(lane);
                }
            }
            if (!next) {
                state->running = false;
                return;
            }
            delivery = std::move(next->m_waiting.front().second);
            next->m_waiting.pop_front();
        }
        // The delivery runs outside the lock, so it may post to lanes again.
        delivery();
    }
}

bool Handler_gate::enter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        return false;
    }
    // A nested enter on one thread adds a second entry; each leave removes one.
    m_runners.push_back(std::this_thread::get_id());
    return true;
}

void Handler_gate::leave() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::find(m_runners.begin(), m_runners.end(), std::this_thread::get_id());
        if (it != m_runners.end()) {
            m_runners.erase(it);
        }
    }
    m_idle.notify_all();
}

void Handler_gate::close_and_wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    // Runs on the calling thread are ignored, so a handler closing its own gate does not wait for
    // itself.
    m_idle.wait(lock, [this] { return idle_but_this_thread(); });
}

bool Handler_gate::wait_idle(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, limit, [this] { return idle_but_this_thread(); });
}

bool Handler_gate::idle_but_this_thread() const {
    const auto self = std::this_thread::get_id();
    return std::all_of(m_runners.begin(), m_runners.end(), [&](auto id) { return id == self; });
}

}  // namespace runtime
}  // namespace com
}  // namespace ac
