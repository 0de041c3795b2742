/*
 * Implements a restartable one-shot timer. WakeIn records the time to wake and starts the worker
 * thread on first use. Run waits for that time and calls due with the lock released. Stop marks
 * the timer stopping, wakes the worker and joins it outside the lock.
 */
#include "Adapter/someip/usercode/Proxy/wake_timer.h"

#include <utility>

namespace plom {
namespace services {

WakeTimer::WakeTimer(std::string thread_name, std::function<void()> due)
    : m_thread_name(std::move(thread_name)), m_due(std::move(due)) {}

WakeTimer::~WakeTimer() {
    Stop();
}

void WakeTimer::WakeIn(std::chrono::milliseconds delay) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
        return;
    }
    m_wake = std::chrono::steady_clock::now() + delay;
    if (!m_thread.joinable()) {
        m_thread = posix::NamedThread(m_thread_name, [this] { Run(); });
    }
    m_changed.notify_all();
}

void WakeTimer::Stop() {
    posix::NamedThread thread;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.reset();
        // Joined outside the lock, since Run must take the lock again to see m_stopping and
        // return.
        thread = std::move(m_thread);
        m_changed.notify_all();
    }
    if (thread.joinable()) {
        thread.join();
    }
}

void WakeTimer::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_wake.has_value(); });
        if (m_stopping) {
            return;
        }
        const auto wake = *m_wake;
        // Stopped, or asked again (for another time): wait anew.
        if (m_changed.wait_until(lock, wake, [this, wake] { return m_stopping || m_wake != wake; })) {
            continue;
        }
        // Cleared before due runs, so a WakeIn made from due, or while it runs, sets a new time
        // that the next pass waits for instead of being lost.
        m_wake.reset();
        lock.unlock();
        m_due();
        lock.lock();
    }
}

}  // namespace services
}  // namespace plom
