#include "Adapter/someip/usercode/Skeleton/republisher.h"

#include <utility>

namespace adapter {
namespace someip {

bool Republisher::Turn::Wait(std::chrono::milliseconds duration) const {
    std::unique_lock<std::mutex> lock(m_owner.m_mutex);
    return !m_owner.m_changed.wait_until(lock, std::chrono::steady_clock::now() + duration,
                                         [this] { return !m_owner.IsNewest(m_change); });
}

bool Republisher::Turn::Publish(const std::function<void()>& publish) const {
    std::lock_guard<std::mutex> lock(m_owner.m_mutex);
    if (!m_owner.IsNewest(m_change)) {
        return false;
    }
    publish();
    return true;
}

void Republisher::Change(const std::function<void()>& publish_now, Body body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
        return;
    }
    // Under the lock: a thread's publication is either done or will see
    // this change, so none follows the immediate one with older values.
    const std::uint64_t change = ++m_latest;
    m_changed.notify_all();
    if (publish_now) {
        publish_now();
    }
    if (!body) {
        return;
    }
    // Threads that have finished are joined here, so they do not pile up.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    m_workers.emplace_back();
    Worker* worker = &m_workers.back();
    worker->thread = posix::NamedThread("sync-republish", [this, change, worker, body = std::move(body)] {
        body(Turn(*this, change));
        Finish(worker);
    });
}

void Republisher::Finish(Worker* worker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    worker->done = true;
}

void Republisher::Stop() {
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        workers = std::move(m_workers);
        m_workers.clear();
        m_changed.notify_all();
    }
    for (auto& worker : workers) {
        worker.thread.join();
    }
}

void Republisher::Restart() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
}

}  // namespace someip
}  // namespace adapter
