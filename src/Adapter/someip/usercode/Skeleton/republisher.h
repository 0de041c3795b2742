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
/// published last. `Cancel` ends every pending publication for a change that
/// publishes nothing later; `Stop` ends every thread at once (a wait is cut
/// short, a publication under way finishes) and joins them.
class Republisher {
public:
    /// Sleeps for the duration; false when cut short by `Cancel` or `Stop`.
    using Wait = std::function<bool(std::chrono::milliseconds)>;
    using Body = std::function<void(const Wait& wait)>;

    Republisher() = default;
    ~Republisher() { Stop(); }
    Republisher(const Republisher&) = delete;
    Republisher& operator=(const Republisher&) = delete;

    /// Starts a thread that runs `body` in its turn; nothing after `Stop`.
    void Start(Body body);
    /// Ends the threads started so far without publishing: one waiting for
    /// its turn ends, a wait under way is cut short. Returns once none of
    /// them publishes any more.
    void Cancel();
    void Stop();
    /// Accepts threads again after `Stop`.
    void Restart();

private:
    struct Worker {
        std::thread thread;
        bool done{false};
    };

    void Run(std::uint64_t number, Worker* worker, const Body& body);
    bool WaitFor(std::uint64_t number, std::chrono::milliseconds duration);
    void Finish(Worker* worker);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping{false};
    std::uint64_t m_latest{0};     // threads are numbered from 1 as started
    std::uint64_t m_turn{0};       // the thread whose turn it is; 0: none
    std::uint64_t m_cancelled{0};  // threads up to this number end unpublished
    std::list<Worker> m_workers;
};

}  // namespace someip
}  // namespace adapter

#endif  // ADAPTER_SOMEIP_REPUBLISHER_H
