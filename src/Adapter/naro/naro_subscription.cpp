/*
 * Runs jobs on the shared dispatch queue's worker and ends element registrations there. When the
 * queue no longer runs jobs, registrations are switched off and kept for the process's lifetime
 * instead. RunOnWorker keeps offering a paused queue the job until it runs, the queue turns
 * unhealthy, or the deadline passes. ElementWatches keeps one registration per element id and
 * asserts that it changes only on the worker.
 */
#include "Adapter/naro/naro_subscription.h"

#include "Adapter/naro/naro_server_element.h"
#include "async/dispatch_queue.h"

#include <cassert>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace adapter {
namespace naro {

bool RunOnWorker(const std::function<void()>& job, std::chrono::milliseconds bound) {
    using Clock = std::chrono::steady_clock;
    // Adding the maximum duration to now would overflow, so kUntilUnhealthy maps to the largest
    // time point. A bound of 10000 ms sets a deadline 10 s from now.
    const Clock::time_point deadline = bound == kUntilUnhealthy ? Clock::time_point::max() : Clock::now() + bound;
    for (;;) {
        // Fetched on each pass, so a queue installed or removed while waiting is seen.
        plom::async::IDispatchQueue* const queue = plom::async::IDispatchQueue::SharedQueue();
        if (queue == nullptr) {
            job();
            return true;
        }
        if (RunModelJob(job, __FILE__, __LINE__)) {
            return true;
        }
        if (!queue->GetStatus() || Clock::now() >= deadline) {
            return false;
        }
        // A paused queue refuses the job; wait kPausedQueueRetry (10 ms) before offering it again.
        std::this_thread::sleep_for(kPausedQueueRetry);
    }
}

void KeepForGood(std::shared_ptr<void> subscription) {
    static std::mutex mutex;
    // Never destroyed: a worker left running at the exit may still reach them.
    static auto* const kept = new std::vector<std::shared_ptr<void>>();
    const std::lock_guard<std::mutex> lock(mutex);
    kept->push_back(std::move(subscription));
}

void ElementWatches::Watch(basic_functions::model::Element& element, const Callback& callback) {
    assert(plom::async::OnSharedQueueWorker() && "an element watched off the queue's worker");
    // Assigning through operator[] destroys any earlier registration under the same id.
    m_watches[element.GetID()] = element.RegisterObserver(callback);
}

void ElementWatches::Forget(const std::string& id) {
    assert(plom::async::OnSharedQueueWorker() && "an element watch ended off the queue's worker");
    m_watches.erase(id);
}

void ElementWatches::Clear() {
    assert(plom::async::OnSharedQueueWorker() && "element watches ended off the queue's worker");
    m_watches.clear();
}

void ElementWatches::End(const std::string& owner) {
    if (RunOnWorker([this] { Clear(); }, kSubscriptionEndWait)) {
        return;
    }
    // Each registration is switched off and moved into KeepForGood, which leaves null entries for
    // clear to drop.
    for (auto& watch : m_watches) {
        Abandon(watch.second);
    }
    m_watches.clear();
    PLOM_LOG(plom::log::LogLevel::kError) << owner << ": the queue runs no jobs; element watches switched off and kept";
}

}  // namespace naro
}  // namespace adapter
