/*
 * Keeps one service instance's state in a shared `Core`, which the transport uses as its service
 * provider. An incoming call is looked up in the method map and wrapped in a job that passes the
 * gate and re-checks `offered`. Depending on the processing mode, that job is queued for polling,
 * posted to the pool or posted to the strand. `offer_service` runs every registered check before
 * it marks the service offered and hands `Core` to the transport. `stop_offer_service` withdraws
 * the offer, answers queued calls and waits for running ones. Events go through `event_sender`,
 * which notifies and stores field values under `values_mutex`; `send_initial_value` gives stored
 * values to new subscribers.
 */
#include "com/runtime/skeleton_impl.h"

#include "com/runtime/component_singleton.h"
#include "com/runtime/exceptions.h"
#include "com/runtime/trace_logger.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace ac {
namespace com {
namespace cpp_binding {
namespace skeleton {

namespace {

// In poll mode at most 1024 jobs wait for `process_next_method_call`; call number 1025 is answered
// "Too many calls waiting" instead of being queued.
constexpr std::size_t k_max_waiting_calls = 1024;  // processing mode 0

runtime::Reply NotOffered() {
    return runtime::Reply::platform_error("Service not offered", runtime::Platform_error::not_ready);
}

/// A reply handler that answers at most once, whoever calls it.
runtime::Reply_handler Once(runtime::Reply_handler reply) {
    // The flag is shared by every copy of the returned handler, and `exchange` returns the old
    // value, so only the first call gets through.
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [done, reply = std::move(reply)](runtime::Reply answer) {
        if (!done->exchange(true)) {
            reply(std::move(answer));
        }
    };
}

}  // namespace

class Skeleton_impl::Core : public runtime::Service_provider, public std::enable_shared_from_this<Core> {
public:
    Core(std::string service_name, eb::com::runtime::Instance_id instance_id, Interface_description interface,
         std::shared_ptr<runtime::Transport> bus)
        : service(std::move(service_name)),
          instance(std::move(instance_id)),
          description(interface),
          transport(std::move(bus)) {}

    void call(std::uint16_t method, runtime::Payload request, runtime::Reply_handler reply) override {
        // From here on every path shares one answer: if a handler replies and then throws, the
        // reply from the job's catch is dropped.
        reply = Once(std::move(reply));
        Method_handler handler;
        Method_call_processing_mode current_mode;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto found = methods.find(method);
            if (found != methods.end()) {
                handler = found->second;
            }
            // The mode is copied under the lock so that a concurrent `create_method_processor`
            // cannot change it between here and the switch.
            current_mode = mode;
        }
        if (!offered) {
            reply(NotOffered());
            return;
        }
        if (!handler) {
            reply(runtime::Reply::platform_error("Unknown method " + std::to_string(method),
                                                 runtime::Platform_error::unknown_method));
            return;
        }
        auto self = shared_from_this();
        // The job holds `self`, so `Core` lives as long as the queued job. It re-checks `offered`
        // because `stop_offer_service` may run between queueing and running.
        auto job = [self, handler = std::move(handler), request = std::move(request), reply]() {
            runtime::Handler_gate::Pass pass(self->gate);
            if (!pass || !self->offered) {
                reply(NotOffered());
                return;
            }
            try {
                handler(request, reply);
            } catch (const std::exception& e) {
                reply(runtime::Reply::platform_error(e.what()));
            }
        };
        // In poll mode a full queue breaks out of the switch and falls through to the refusal
        // below.
        switch (current_mode) {
            case Method_call_processing_mode::kPoll: {
                std::lock_guard<std::mutex> lock(mutex);
                if (waiting.size() < k_max_waiting_calls) {
                    waiting.push_back(std::move(job));
                    return;
                }
                break;
            }
            case Method_call_processing_mode::kEvent:
                pool->post(std::move(job));
                return;
            case Method_call_processing_mode::kEventSingleThread:
                strand->post(std::move(job));
                return;
        }
        // Reached when the poll queue is full; a mode value outside the three cases also lands
        // here.
        reply(runtime::Reply::platform_error("Too many calls waiting"));
    }

    // Reports whether a method was registered with `writes` set, as a field's Set method is.
    bool writes(std::uint16_t method) const override {
        std::lock_guard<std::mutex> lock(mutex);
        return write_methods.count(method) != 0;
    }

    // Gives a new subscriber the stored value at once; an event that was never kept as a field
    // value has no entry, so nothing is sent.
    void send_initial_value(std::uint16_t event, runtime::Event_receiver& receiver) override {
        std::lock_guard<std::mutex> lock(values_mutex);
        const auto found = values.find(event);
        if (found != values.end()) {
            receiver.receive(found->second);
        }
    }

    const std::string service;
    const eb::com::runtime::Instance_id instance;
    const Interface_description description;
    const std::shared_ptr<runtime::Transport> transport;

    mutable std::mutex mutex;
    std::map<std::uint16_t, Method_handler> methods;
    std::set<std::uint16_t> write_methods;
    std::vector<std::uint16_t> events;
    // Run by `offer_service` in registration order; the first check that throws stops the offer.
    std::vector<std::function<void()>> checks;
    // Stays `kEvent` until `create_method_processor` sets a mode.
    Method_call_processing_mode mode{Method_call_processing_mode::kEvent};
    std::shared_ptr<runtime::static_thread_pool> pool;
    std::unique_ptr<runtime::Strand> strand;
    // Filled only in poll mode.
    std::deque<std::function<void()>> waiting;
    std::atomic<bool> offered{false};
    runtime::Handler_gate gate;

    // Held while a field value is stored and sent, so that a new subscriber's
    // first sample is never older than one already sent.
    mutable std::mutex values_mutex;
    std::map<std::uint16_t, runtime::Payload> values;
};

Skeleton_impl::Skeleton_impl(std::string service, eb::com::runtime::Instance_id instance,
                             Interface_description description, std::shared_ptr<runtime::Transport> transport) {
    // The names are checked before any `Core` exists, so a rejected instance leaves nothing
    // registered. With no transport given, the component's shared transport is used.
    if (service.empty() || instance.to_string().empty()) {
        const std::string what = "Service name and instance id must not be empty";
        runtime::Trace_logger::instance().trace(ara::log::LogLevel::kError, "Service_instantiation_error",
                                                {{"service", service}, {"what", what}});
        throw Invalid_argument_exception(what);
    }
    if (!transport) {
        transport = runtime::Component_singleton::transport();
    }
    m_core = std::make_shared<Core>(std::move(service), std::move(instance), description, std::move(transport));
    // The shared pool is the default; `create_method_processor` may replace it.
    m_core->pool = runtime::Component_singleton::thread_pool();
}

Skeleton_impl::~Skeleton_impl() {
    // The offer is withdrawn first so no new call is admitted; closing the gate then waits for
    // running jobs, and any job that runs later fails its pass.
    stop_offer_service();
    m_core->gate.close_and_wait();
}

void Skeleton_impl::create_method_processor(Method_call_processing_mode mode,
                                            std::shared_ptr<runtime::static_thread_pool> pool) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->mode = mode;
    if (pool) {
        m_core->pool = std::move(pool);
    }
    // A new strand is built on every call, over the pool just chosen, and replaces any strand made
    // before.
    m_core->strand = std::make_unique<runtime::Strand>(m_core->pool);
}

void Skeleton_impl::register_method(std::uint16_t index, Method_handler handler, bool writes) {
    // The index must lie below the interface's count: with 3 methods, 0 to 2 are accepted and 3
    // throws.
    if (index >= m_core->description.methods) {
        throw Invalid_argument_exception("Method index " + std::to_string(index) + " beyond the interface's " +
                                         std::to_string(m_core->description.methods) + " methods");
    }
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // Registering an index again replaces its handler and resets its write flag.
    m_core->methods[index] = std::move(handler);
    if (writes) {
        m_core->write_methods.insert(index);
    } else {
        m_core->write_methods.erase(index);
    }
}

void Skeleton_impl::register_event(std::uint16_t index) {
    if (index >= m_core->description.events) {
        throw Invalid_argument_exception("Event index " + std::to_string(index) + " beyond the interface's " +
                                         std::to_string(m_core->description.events) + " events");
    }
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->events.push_back(index);
}

void Skeleton_impl::register_offer_check(std::function<void()> check) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->checks.push_back(std::move(check));
}

void Skeleton_impl::offer_service() {
    std::vector<std::function<void()>> checks;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        if (m_core->offered) {
            return;
        }
        // The checks are copied and run after the lock is released, so a check may call methods of
        // this object that take the same lock.
        checks = m_core->checks;
        if (!m_core->strand) {
            m_core->strand = std::make_unique<runtime::Strand>(m_core->pool);
        }
    }
    // A throwing check propagates out of `offer_service`; `offered` stays false and the transport
    // is never told.
    for (const auto& check : checks) {
        check();
    }
    // `offered` is set before the transport publishes the service, so a call that arrives at once
    // is not refused as not offered.
    m_core->offered = true;
    m_core->transport->offer(m_core->service, m_core->instance, m_core);
    runtime::Trace_logger::instance().trace(ara::log::LogLevel::kInfo, "Service_offered",
                                            {{"service", m_core->service}, {"instance", m_core->instance.to_string()}});
}

void Skeleton_impl::stop_offer_service(std::chrono::milliseconds limit) {
    // `exchange` lets only one caller go on; later or concurrent calls return at once.
    if (!m_core->offered.exchange(false)) {
        return;
    }
    m_core->transport->stop_offer(m_core->service, m_core->instance);
    std::deque<std::function<void()>> waiting;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        waiting.swap(m_core->waiting);
    }
    // `offered` is already false, so each job answers without calling its handler.
    for (auto& job : waiting) {
        job();  // answers "not offered"
    }
    // A call passes the gate before it looks at `offered`: one that passes
    // after this wait sees the offer withdrawn and runs no handler.
    if (!m_core->gate.wait_idle(limit)) {
        // A timeout is only logged; the method returns anyway.
        runtime::Trace_logger::instance().trace(
            ara::log::LogLevel::kError, "Service_offer_stop_timeout",
            {{"service", m_core->service}, {"instance", m_core->instance.to_string()}, {"limit_ms", limit.count()}});
    }
    runtime::Trace_logger::instance().trace(ara::log::LogLevel::kInfo, "Service_offer_stopped",
                                            {{"service", m_core->service}, {"instance", m_core->instance.to_string()}});
}

bool Skeleton_impl::is_offered() const {
    return m_core->offered;
}

void Skeleton_impl::send_event(std::uint16_t index, runtime::Payload sample, bool keep_as_field_value) {
    event_sender()(index, std::move(sample), keep_as_field_value);
}

Skeleton_impl::Event_sender Skeleton_impl::event_sender() const {
    std::weak_ptr<Core> weak = m_core;
    // The sender holds only a weak reference, so a copy kept in a field's Set lambda does nothing
    // once `Core` is gone.
    return [weak](std::uint16_t index, runtime::Payload sample, bool keep) {
        auto core = weak.lock();
        if (!core) {
            return;
        }
        std::lock_guard<std::mutex> lock(core->values_mutex);
        // The sample is sent only while the service is offered, but a kept value is stored
        // regardless. An `Update` before `offer_service` therefore satisfies the offer checks and
        // Get.
        if (core->offered) {
            core->transport->notify(core->service, core->instance, index, sample);
        }
        if (keep) {
            core->values[index] = std::move(sample);
        }
    };
}

// The stored payload is copied out under the lock; on false, `value` is left untouched.
bool Skeleton_impl::field_value(std::uint16_t event, runtime::Payload& value) const {
    std::lock_guard<std::mutex> lock(m_core->values_mutex);
    const auto found = m_core->values.find(event);
    if (found == m_core->values.end()) {
        return false;
    }
    value = found->second;
    return true;
}

bool Skeleton_impl::process_next_method_call() {
    std::function<void()> job;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        if (m_core->waiting.empty()) {
            return false;
        }
        job = std::move(m_core->waiting.front());
        m_core->waiting.pop_front();
    }
    // The job runs on the caller's thread after the lock is released, so the handler may itself
    // take the lock.
    job();
    return true;
}

const std::string& Skeleton_impl::service() const {
    return m_core->service;
}
const eb::com::runtime::Instance_id& Skeleton_impl::instance() const {
    return m_core->instance;
}

}  // namespace skeleton
}  // namespace cpp_binding
}  // namespace com
}  // namespace ac
