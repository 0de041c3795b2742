#include "Adapter/someip/usercode/Skeleton/republisher.h"

#include <utility>

namespace adapter {
namespace someip {

void Republisher::Start(Body body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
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
    const std::uint64_t number = ++m_latest;
    // The turn goes in the order the threads are started: an idle
    // republisher gives it at once, whenever the thread comes to run.
    if (m_turn == 0) {
        m_turn = number;
    }
    m_changed.notify_all();  // a thread waiting for its turn is superseded now
    m_workers.emplace_back();
    Worker* worker = &m_workers.back();
    worker->thread = std::thread([this, number, worker, body = std::move(body)] { Run(number, worker, body); });
}

void Republisher::Run(std::uint64_t number, Worker* worker, const Body& body) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto cancelled = [&] { return m_stopping || number <= m_cancelled; };
        m_changed.wait(lock, [&] { return m_turn == number || m_turn == 0 || m_latest != number || cancelled(); });
        if (m_turn != number) {
            if (m_latest != number || cancelled()) {
                worker->done = true;
                return;
            }
            m_turn = number;
        }
        if (cancelled()) {
            lock.unlock();
            Finish(worker);
            return;
        }
    }
    body([this, number](std::chrono::milliseconds duration) { return WaitFor(number, duration); });
    Finish(worker);
}

bool Republisher::WaitFor(std::uint64_t number, std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_changed.wait_until(lock, std::chrono::steady_clock::now() + duration,
                                 [&] { return m_stopping || number <= m_cancelled; });
}

void Republisher::Cancel() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cancelled = m_latest;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_turn == 0 || m_turn > m_cancelled; });
}

void Republisher::Finish(Worker* worker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_turn = 0;
    worker->done = true;
    m_changed.notify_all();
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
