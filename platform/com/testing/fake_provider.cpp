/*
 * Implements a fake service instance through an inner Provider. Provider records each request and
 * answers it from a per-method handler, and hands stored field values to new subscribers. Two
 * mutexes split the state: mutex guards answers and requests, and values_mutex guards values,
 * subscription counts and the offered flag. Offer and withdraw set and clear that flag, and
 * notifications go out only while it is set, while set_field_bytes stores the value either way.
 */
#include "com/testing/fake_provider.h"

#include <map>
#include <mutex>
#include <utility>

namespace zul {
namespace com_testing {

class Fake_provider::Provider : public ac::com::runtime::Service_provider {
public:
    // Copies the handler out under the lock and runs it after the lock is released, so an answer
    // that calls back into this fake does not block on the non-recursive mutex.
    void call(std::uint16_t method, Payload request, ac::com::runtime::Reply_handler reply) override {
        Answer answer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Copied, not moved, because request is still passed to the answer below.
            requests[method].push_back(request);
            const auto found = answers.find(method);
            if (found != answers.end()) {
                answer = found->second;
            }
        }
        // A method with no answer set gets a platform error naming it; for example, method 7 gets
        // "No answer for method 7".
        if (!answer) {
            reply(Reply::platform_error("No answer for method " + std::to_string(method)));
            return;
        }
        reply(answer(request));
    }

    // Each call counts as one subscription of event, whether or not a value is stored. Delivering
    // under values_mutex orders this value with the notifications set_field_bytes sends under the
    // same mutex.
    void send_initial_value(std::uint16_t event, ac::com::runtime::Event_receiver& receiver) override {
        std::lock_guard<std::mutex> lock(values_mutex);
        ++subscriptions[event];
        const auto found = values.find(event);
        if (found != values.end()) {
            receiver.receive(found->second);
        }
    }

    mutable std::mutex mutex;
    std::map<std::uint16_t, Answer> answers;
    std::map<std::uint16_t, std::vector<Payload>> requests;
    std::mutex values_mutex;
    std::map<std::uint16_t, Payload> values;
    std::map<std::uint16_t, std::size_t> subscriptions;  // by event
    // Guarded by values_mutex, so checking it and notifying happen under one lock.
    bool offered{false};
};

Fake_provider::Fake_provider(std::string service, std::string instance,
                             std::shared_ptr<ac::com::runtime::Transport> transport)
    : m_service(std::move(service)),
      m_instance(std::move(instance)),
      m_transport(std::move(transport)),
      m_provider(std::make_shared<Provider>()) {}

Fake_provider::~Fake_provider() {
    withdraw();
}

void Fake_provider::offer() {
    {
        std::lock_guard<std::mutex> lock(m_provider->values_mutex);
        m_provider->offered = true;
    }
    m_transport->offer(m_service, m_instance, m_provider);
}

void Fake_provider::withdraw() {
    {
        std::lock_guard<std::mutex> lock(m_provider->values_mutex);
        // Returns early when not offered, so a second withdraw, or the destructor after one, does
        // not call stop_offer again.
        if (!m_provider->offered) {
            return;
        }
        m_provider->offered = false;
    }
    m_transport->stop_offer(m_service, m_instance);
}

void Fake_provider::set_field_bytes(std::uint16_t event, Payload sample) {
    std::lock_guard<std::mutex> lock(m_provider->values_mutex);
    // Notifies before storing, because sample is moved into values afterwards and would otherwise
    // be sent moved-from.
    if (m_provider->offered) {
        m_transport->notify(m_service, m_instance, event, sample);
    }
    m_provider->values[event] = std::move(sample);
}

// Unlike set_field_bytes, nothing is stored, so later subscribers never get this sample.
void Fake_provider::send_event_bytes(std::uint16_t event, const Payload& sample) {
    std::lock_guard<std::mutex> lock(m_provider->values_mutex);
    if (m_provider->offered) {
        m_transport->notify(m_service, m_instance, event, sample);
    }
}

void Fake_provider::answer(std::uint16_t method, Answer answer) {
    std::lock_guard<std::mutex> lock(m_provider->mutex);
    // Replaces any earlier answer; a call that already copied the old one still uses it.
    m_provider->answers[method] = std::move(answer);
}

std::vector<Payload> Fake_provider::requests(std::uint16_t method) const {
    std::lock_guard<std::mutex> lock(m_provider->mutex);
    const auto found = m_provider->requests.find(method);
    // Returns a copy, empty for a method never called.
    return found == m_provider->requests.end() ? std::vector<Payload>{} : found->second;
}

std::size_t Fake_provider::subscriptions() const {
    std::lock_guard<std::mutex> lock(m_provider->values_mutex);
    std::size_t total = 0;
    // Sums over all events; for example, two subscriptions to event 1 and one to event 2 give 3.
    for (const auto& event : m_provider->subscriptions) {
        total += event.second;
    }
    return total;
}

std::size_t Fake_provider::subscriptions(std::uint16_t event) const {
    std::lock_guard<std::mutex> lock(m_provider->values_mutex);
    const auto found = m_provider->subscriptions.find(event);
    return found == m_provider->subscriptions.end() ? 0 : found->second;
}

}  // namespace com_testing
}  // namespace zul
