#ifndef PLOM_SERVICES_WAKE_TIMER_H
#define PLOM_SERVICES_WAKE_TIMER_H

#include "posix/named_thread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace plom {
namespace services {

/// Runs `due` once the delay last asked for has passed, on a thread of its
/// own that the first request starts. A request replaces one still waiting:
/// one wake-up at most is ever pending. `Stop` (and the destructor) ends the
/// thread, waiting for a run under way; nothing runs after it, and later
/// requests are ignored.
///
/// Thread-safe. `due` runs without the timer's lock, which is a leaf.
class WakeTimer {
public:
    WakeTimer(std::string thread_name, std::function<void()> due);
    ~WakeTimer();
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    void WakeIn(std::chrono::milliseconds delay);
    void Stop();

private:
    void Run();

    const std::string m_thread_name;
    const std::function<void()> m_due;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_wake;
    bool m_stopping{false};
    posix::NamedThread m_thread;
};

}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_WAKE_TIMER_H
