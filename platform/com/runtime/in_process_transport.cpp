/*
 * Passes offers, searches, subscriptions, events and method calls between proxies and skeletons of
 * the same process through tables guarded by one mutex. Offers are matched by service name and
 * exact instance, and a new offer replaces an earlier one for the same pair. Each offer, and each
 * stop_offer that removes something, runs the change handlers of that service's searches. A
 * subscriber gets the provider's initial value when it subscribes to an offered instance, or when
 * that instance is offered later. Handlers, receivers and providers are called after the lock is
 * released, from copies taken under it, so a callback that calls back into the transport does not
 * block on the mutex.
 */
#include "com/runtime/transport.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace ac {
namespace com {
namespace runtime {

struct In_process_transport::Tables {
    struct Offer {
        std::string service;
        Instance_id instance;
        std::shared_ptr<Service_provider> provider;
    };
    using Search = Find_registration;
    using Subscription = Subscription_registration;

    // This is a linear search that returns null when the pair is not offered; there is at most one
    // match, because offer removes an earlier entry before adding.
    std::shared_ptr<Service_provider> provider(const std::string& service, const Instance_id& instance) const {
        for (const auto& offer : offers) {
            if (offer.service == service && offer.instance == instance) {
                return offer.provider;
            }
        }
        return nullptr;
    }

    std::mutex mutex;
    std::vector<Offer> offers;  // in order of offering
    std::map<std::uint64_t, Search> searches;
    std::map<std::uint64_t, Subscription> subscriptions;
    // Searches and subscriptions share this counter, so no id names both a search and a
    // subscription.
    std::uint64_t next_id{1};
};

In_process_transport::In_process_transport() : m_tables(std::make_unique<Tables>()) {}
In_process_transport::~In_process_transport() = default;

void In_process_transport::offer(const std::string& service, const Instance_id& instance,
                                 std::shared_ptr<Service_provider> provider) {
    std::vector<std::pair<std::uint16_t, std::shared_ptr<Event_receiver>>> waiting;
    {
        std::lock_guard<std::mutex> lock(m_tables->mutex);
        auto& offers = m_tables->offers;
        // Removes any earlier offer of the same service and instance, so a re-offer swaps the
        // provider instead of leaving two entries.
        offers.erase(
            std::remove_if(offers.begin(), offers.end(),
                           [&](const Tables::Offer& o) { return o.service == service && o.instance == instance; }),
            offers.end());
        offers.push_back(Tables::Offer{service, instance, provider});
        // Collects subscriptions made before this offer; they got no initial value then because no
        // provider was found.
        for (const auto& entry : m_tables->subscriptions) {
            if (entry.second.service == service && entry.second.instance == instance) {
                waiting.emplace_back(entry.second.event, entry.second.receiver);
            }
        }
    }
    // Subscribers that waited for this instance get the current values now.
    for (const auto& subscriber : waiting) {
        // The local `provider` reference keeps the provider alive while it sends, even if
        // stop_offer runs meanwhile.
        provider->send_initial_value(subscriber.first, *subscriber.second);
    }
    // Searches are told on every offer, a re-offer included.
    announce(service);
}

void In_process_transport::stop_offer(const std::string& service, const Instance_id& instance) {
    {
        std::lock_guard<std::mutex> lock(m_tables->mutex);
        auto& offers = m_tables->offers;
        const auto before = offers.size();
        offers.erase(
            std::remove_if(offers.begin(), offers.end(),
                           [&](const Tables::Offer& o) { return o.service == service && o.instance == instance; }),
            offers.end());
        // When nothing was removed, searches are not woken, so stopping an instance that was never
        // offered announces nothing.
        if (offers.size() == before) {
            return;
        }
    }
    announce(service);
}

std::vector<Instance_id> In_process_transport::offered_instances(const std::string& service,
                                                                 const Instance_id& instance) {
    std::vector<Instance_id> found;
    std::lock_guard<std::mutex> lock(m_tables->mutex);
    for (const auto& offer : m_tables->offers) {
        // A pattern of "*" accepts every instance; results come in order of offering.
        if (offer.service == service && (instance.is_any() || offer.instance == instance)) {
            found.push_back(offer.instance);
        }
    }
    return found;
}

std::uint64_t In_process_transport::start_find(const std::string& service, std::function<void()> changed) {
    std::lock_guard<std::mutex> lock(m_tables->mutex);
    const std::uint64_t id = m_tables->next_id++;
    m_tables->searches.emplace(id,
                               Tables::Search{service, std::make_shared<std::function<void()>>(std::move(changed))});
    return id;
}

// Erasing an unknown id does nothing. A handler that announce already copied may still run once
// after this returns.
void In_process_transport::stop_find(std::uint64_t search) {
    std::lock_guard<std::mutex> lock(m_tables->mutex);
    m_tables->searches.erase(search);
}

std::uint64_t In_process_transport::subscribe(const std::string& service, const Instance_id& instance,
                                              std::uint16_t event, std::shared_ptr<Event_receiver> receiver) {
    std::shared_ptr<Service_provider> provider;
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_tables->mutex);
        id = m_tables->next_id++;
        // The subscription is kept even when nothing is offered yet, so that a later offer sends
        // it the initial value.
        m_tables->subscriptions.emplace(id, Tables::Subscription{service, instance, event, receiver});
        provider = m_tables->provider(service, instance);
    }
    if (provider) {
        // If the instance is already offered, the receiver gets the current value at once, on the
        // subscribing thread.
        provider->send_initial_value(event, *receiver);
    }
    return id;
}

void In_process_transport::unsubscribe(std::uint64_t subscription) {
    std::lock_guard<std::mutex> lock(m_tables->mutex);
    m_tables->subscriptions.erase(subscription);
}

void In_process_transport::notify(const std::string& service, const Instance_id& instance, std::uint16_t event,
                                  const Payload& sample) {
    std::vector<std::shared_ptr<Event_receiver>> receivers;
    {
        std::lock_guard<std::mutex> lock(m_tables->mutex);
        for (const auto& entry : m_tables->subscriptions) {
            const auto& s = entry.second;
            // The instance is compared exactly: a subscription under "*" receives only events
            // notified under "*".
            if (s.event == event && s.instance == instance && s.service == service) {
                receivers.push_back(s.receiver);
            }
        }
    }
    for (const auto& receiver : receivers) {
        // Each receiver is called in turn on the notifying thread, with the same sample.
        receiver->receive(sample);
    }
}

void In_process_transport::call(const std::string& service, const Instance_id& instance, std::uint16_t method,
                                Payload request, Reply_handler reply) {
    std::shared_ptr<Service_provider> provider;
    {
        std::lock_guard<std::mutex> lock(m_tables->mutex);
        provider = m_tables->provider(service, instance);
    }
    // If the instance is not offered, the reply is a not_reachable platform error naming the
    // service and instance, given at once on the calling thread.
    if (!provider) {
        reply(Reply::platform_error("Service not available: " + service + " instance " + instance.to_string(),
                                    Platform_error::not_reachable));
        return;
    }
    // From here the provider owns the request and the reply handler.
    provider->call(method, std::move(request), std::move(reply));
}

void In_process_transport::announce(const std::string& service) {
    std::vector<std::shared_ptr<std::function<void()>>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_tables->mutex);
        for (const auto& entry : m_tables->searches) {
            if (entry.second.service == service) {
                handlers.push_back(entry.second.changed);
            }
        }
    }
    for (const auto& changed : handlers) {
        (*changed)();
    }
}

}  // namespace runtime
}  // namespace com
}  // namespace ac
