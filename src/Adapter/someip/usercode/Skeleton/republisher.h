#ifndef ADAPTER_SOMEIP_REPUBLISHER_H
#define ADAPTER_SOMEIP_REPUBLISHER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace adapter {
namespace someip {

/// Runs delayed publications of one kind on short-lived threads, one at a
/// time in the order they were started. A thread still waiting for its turn
/// when a newer one starts ends without publishing, so the newest state is
/// published last. `Stop` ends every thread at once (a wait is cut short, a
/// publication under way finishes) and joins them.
class Republisher {
public:
    /// Sleeps for the duration; false when cut short by `Stop`.
    using Wait = std::function<bool(std::chrono::milliseconds)>;
    using Body = std::function<void(const Wait& wait)>;

    Republisher() = default;
    ~Republisher() { Stop(); }
    Republisher(const Republisher&) = delete;
    Republisher& operator=(const Republisher&) = delete;

    /// Starts a thread that runs `body` in its turn; nothing after `Stop`.
    void Start(Body body);
    void Stop();
    /// Accepts threads again after `Stop`.
    void Restart();

private:
    struct Worker {
        std::thread thread;
        bool done{false};
    };

    void Run(std::uint64_t number, Worker* worker, const Body& body);
    bool WaitFor(std::chrono::milliseconds duration);
    void Finish(Worker* worker);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_busy{false};
    bool m_stopping{false};
    std::uint64_t m_latest{0};
    std::list<Worker> m_workers;
};

}  // namespace someip
}  // namespace adapter

#endif  // ADAPTER_SOMEIP_REPUBLISHER_H
