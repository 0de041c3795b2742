#ifndef ADAPTER_NARO_NARO_SUBSCRIPTION_H
#define ADAPTER_NARO_NARO_SUBSCRIPTION_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/model/observer_reference.h"
#include "logger.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace adapter {
namespace naro {

/// How long a job waits before it asks the paused queue again.
constexpr std::chrono::milliseconds kPausedQueueRetry{10};
/// How long a subscription's end waits for a paused queue: twice the 5000 ms
/// that a job may run before the queue turns unhealthy, so that a pause this
/// long means that nothing runs on the worker any more.
constexpr std::chrono::milliseconds kSubscriptionEndWait{10000};
/// No bound: asked until the queue turns unhealthy.
constexpr std::chrono::milliseconds kUntilUnhealthy = std::chrono::milliseconds::max();

/// Runs job on the shared queue's worker, where the model changes and
/// notifies, and waits: at once when called there or when no queue is
/// installed. A queue that refuses the job (paused) is asked again; false
/// when it did not run: the queue turned unhealthy, or stayed paused past
/// bound.
bool RunOnWorker(const std::function<void()>& job, std::chrono::milliseconds bound);

/// Keeps a subscription for the rest of the process, unfreed.
void KeepForGood(std::shared_ptr<void> subscription);

/// Switches a subscription off and keeps it for good, for a job stuck inside
/// a notification that may still hold it.
template <typename Reference>
void Abandon(std::unique_ptr<Reference>& subscription) {
    subscription->SetActive(false);
    KeepForGood(std::shared_ptr<void>(std::move(subscription)));
}

/// Ends a subscription to the model where the model notifies, on the queue's
/// worker: a notification that runs there walks a copy of the observer list
/// and would otherwise call a subscription freed under it. When the queue
/// runs no job any more, it is abandoned instead.
template <typename T>
void EndSubscription(std::unique_ptr<basic_functions::model::ObserverReference<T>>& subscription,
                     const std::string& owner) {
    if (!subscription) {
        return;
    }
    if (RunOnWorker([&subscription] { subscription.reset(); }, kSubscriptionEndWait)) {
        return;
    }
    Abandon(subscription);
    PLOM_LOG(plom::log::LogLevel::kError) << owner << ": the queue runs no jobs; subscription switched off and kept";
}

/// One registration on each of a set of model elements, by element id. An
/// element tells its own registrations of every change of it, whoever makes
/// it; the model's per-type observers hear only of the changes that are
/// reported to the model. Made, replaced and dropped only on the queue's
/// worker, where the elements change and notify.
class ElementWatches {
public:
    using Callback = std::function<void(const std::string& id)>;

    ElementWatches() = default;
    ElementWatches(const ElementWatches&) = delete;
    ElementWatches& operator=(const ElementWatches&) = delete;

    /// Registers callback on element, in place of an earlier registration
    /// under its id.
    void Watch(basic_functions::model::Element& element, const Callback& callback);
    void Forget(const std::string& id);
    void Clear();
    /// Ends every registration on the queue's worker, from any thread; when
    /// the queue runs no job any more, they are abandoned instead.
    void End(const std::string& owner);

private:
    std::map<std::string, std::unique_ptr<basic_functions::model::ElementObserverReference>> m_watches;
};

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SUBSCRIPTION_H
