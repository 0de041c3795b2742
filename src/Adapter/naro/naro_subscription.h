#ifndef ADAPTER_NARO_NARO_SUBSCRIPTION_H
#define ADAPTER_NARO_NARO_SUBSCRIPTION_H

#include "BasicFunctions/model/observer_reference.h"
#include "logger.h"

#include <chrono>
#include <functional>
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

/// Ends a subscription to the model where the model notifies, on the queue's
/// worker: a notification that runs there walks a copy of the observer list
/// and would otherwise call a subscription freed under it. When the queue
/// runs no job any more, a job stuck inside a notification may still hold
/// the subscription: it is switched off and kept for good instead.
template <typename T>
void EndSubscription(std::unique_ptr<basic_functions::model::ObserverReference<T>>& subscription,
                     const std::string& owner) {
    if (!subscription) {
        return;
    }
    if (RunOnWorker([&subscription] { subscription.reset(); }, kSubscriptionEndWait)) {
        return;
    }
    subscription->SetActive(false);
    PLOM_LOG(plom::log::LogLevel::kError) << owner << ": the queue runs no jobs; subscription switched off and kept";
    KeepForGood(std::shared_ptr<void>(std::move(subscription)));
}

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SUBSCRIPTION_H
