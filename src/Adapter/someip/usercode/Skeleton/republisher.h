#ifndef ADAPTER_SOMEIP_REPUBLISHER_H
#define ADAPTER_SOMEIP_REPUBLISHER_H

#include "posix/named_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace adapter {
namespace someip {

/// The publications of one kind of change: each change publishes at once
/// and may start a short-lived thread that publishes later. Only the newest
/// change publishes: a change supersedes every thread started before it,
/// whose wait is cut short and whose publications from then on do nothing,
/// and a thread's publication runs in step with a change's immediate one, so
/// the vehicle never gets a value older than one it was sent. `Stop` ends
/// every thread at once (a publication under way finishes) and joins them.
class Republisher {
public:
    /// What a thread's body is given.
    class Turn {
    public:
        /// Sleeps for the duration; false when cut short by a newer change or `Stop`.
        bool Wait(std::chrono::milliseconds duration) const;
        /// Runs `publish` unless a newer change has come or `Stop`; false when it did not run.
        bool Publish(const std::function<void()>& publish) const;

    private:
        friend class Republisher;
        Turn(Republisher& owner, std::uint64_t change) : m_owner(owner), m_change(change) {}

        Republisher& m_owner;
        std::uint64_t m_change;
    };
    using Body = std::function<void(const Turn& turn)>;

    Republisher() = default;
    ~Republisher() { Stop(); }
    Republisher(const Republisher&) = delete;
    Republisher& operator=(const Republisher&) = delete;

    /// A change: supersedes the threads started so far, runs `publish_now`
    /// (when given), then starts a thread that runs `body` (when given).
    /// Nothing after `Stop`.
    void Change(const std::function<void()>& publish_now, Body body);
    void Stop();
    /// Accepts changes again after `Stop`.
    void Restart();

private:
    struct Worker {
        posix::NamedThread thread;
        bool done{false};
    };

    bool IsNewest(std::uint64_t change) const { return !m_stopping && change == m_latest; }
    void Finish(Worker* worker);

    std::mutex m_mutex;  // held across every publication
    std::condition_variable m_changed;
    bool m_stopping{false};
    std::uint64_t m_latest{0};  // changes are numbered from 1
    std::list<Worker> m_workers;
};

}  // namespace someip
}  // namespace adapter

#endif  // ADAPTER_SOMEIP_REPUBLISHER_H
