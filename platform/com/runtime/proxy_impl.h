#ifndef AC_COM_CPP_BINDING_PROXY_PROXY_IMPL_H
#define AC_COM_CPP_BINDING_PROXY_PROXY_IMPL_H

#include "com/runtime/component_singleton.h"
#include "com/runtime/exceptions.h"
#include "com/runtime/future.h"
#include "com/runtime/instance_id.h"
#include "com/runtime/thread_pool.h"
#include "com/runtime/trace_logger.h"
#include "com/runtime/transport.h"
#include "com/serialization/plain.h"
#include "com/serialization/tlv_trace.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ac {
namespace com {
namespace cpp_binding {

/// Keeps a service search running while any copy of it lives.
class Find_service_handle {
public:
    struct State;
    explicit Find_service_handle(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

namespace proxy {

/// One found instance of a service: what a proxy is built from.
class Handle_type {
public:
    Handle_type(std::string service, eb::com::runtime::Instance_id instance,
                std::shared_ptr<runtime::Transport> transport)
        : m_service(std::move(service)), m_instance(std::move(instance)), m_transport(std::move(transport)) {}

    const eb::com::runtime::Instance_id& get_instance_id() const { return m_instance; }
    const std::string& service() const { return m_service; }
    const std::shared_ptr<runtime::Transport>& transport() const { return m_transport; }

    friend bool operator==(const Handle_type& a, const Handle_type& b) {
        return a.m_service == b.m_service && a.m_instance == b.m_instance;
    }

private:
    std::string m_service;
    eb::com::runtime::Instance_id m_instance;
    std::shared_ptr<runtime::Transport> m_transport;
};

using Find_handler = std::function<void(std::vector<Handle_type>)>;

/// Starts the search for `service`: `handler` runs on the thread pool with
/// the matching instances at once and after every change, one run at a
/// time, until the last copy of the returned handle is gone.
Find_service_handle start_find_service(const std::string& service, Find_handler handler,
                                       const eb::com::runtime::Instance_id& instance, runtime::Trace_logger& logger);

/// How `update` fills the cache.
enum class Cache_update_policy : std::uint8_t {
    kLastN = 0,    // new samples appended, the oldest dropped beyond the cache size
    kNewestN = 1,  // cache replaced by the newest received samples
};

constexpr std::size_t k_max_received_samples = 100;

/// The consumer's side of one event: received samples wait (at most 100,
/// the oldest dropped) until `update` moves them into the cache. The receive
/// handler runs on the event's strand, so runs never overlap; destroying the
/// event waits for a run in progress. An event that joins a `Receive_order`
/// instead runs its handler once for each sample, in the order the samples
/// of every event in that order were received.
template <typename T>
class Event_impl {
public:
    using Sample_ptr = std::shared_ptr<const T>;

    Event_impl(const Handle_type& handle, std::uint16_t event);
    ~Event_impl();
    Event_impl(const Event_impl&) = delete;
    Event_impl& operator=(const Event_impl&) = delete;

    void set_receive_handler(std::function<void()> handler);
    void unset_receive_handler();
    /// Joins `order`; before the subscription.
    void set_receive_order(runtime::Receive_order& order);
    void subscribe(std::size_t cache_size, Cache_update_policy policy = Cache_update_policy::kNewestN);
    void subscribe(std::size_t cache_size, int policy) {
        subscribe(cache_size, static_cast<Cache_update_policy>(policy));
    }
    void unsubscribe();
    bool is_subscribed() const;

    /// Moves received samples that pass `filter` (all, when empty) into the cache; false when none had arrived.
    bool update(const std::function<bool(const T&)>& filter = {});
    std::vector<Sample_ptr> get_cached_samples() const;
    void cleanup();

private:
    class Core;
    std::shared_ptr<Core> m_core;
};

namespace detail {

template <typename R>
void complete(eb::com::Promise<R>& promise, const runtime::Payload& payload) {
    if constexpr (std::is_void<R>::value) {
        promise.set_value();
    } else {
        R value{};
        someip::serialization::Deserializer in(payload.data(), payload.size());
        someip::serialization::read_payload(in, value);
        promise.set_value(std::move(value));
    }
}

}  // namespace detail

/// Sends a call and gives the future of its decoded result. The reply
/// completes the future on the thread that delivers it: no pool thread is
/// needed. Whatever goes wrong with the reply (no service, a platform
/// error, an undecodable payload, an error decoder that throws) fails the
/// future with `Communication_exception`; an application error the
/// interface knows fails it with that error.
template <typename R, typename Error_decoder>
eb::com::Future<R> call_method(const Handle_type& handle, std::uint16_t method, runtime::Payload request,
                               Error_decoder decode_error) {
    auto promise = std::make_shared<eb::com::Promise<R>>();
    auto future = promise->get_future();
    handle.transport()->call(
        handle.service(), handle.get_instance_id(), method, std::move(request),
        [promise, decode_error](runtime::Reply reply) {
            std::exception_ptr error;
            try {
                switch (reply.kind) {
                    case runtime::Reply::Kind::ok:
                        detail::complete(*promise, reply.payload);
                        return;
                    case runtime::Reply::Kind::application_error:
                        error = decode_error(reply.return_code, reply.payload);
                        if (!error) {
                            error = std::make_exception_ptr(Communication_exception("Error reply with return code " +
                                                                                    std::to_string(reply.return_code)));
                        }
                        break;
                    case runtime::Reply::Kind::platform_error:
                        error = std::make_exception_ptr(Communication_exception(reply.error_text));
                        break;
                }
            } catch (const std::exception& e) {
                error = std::make_exception_ptr(Communication_exception(std::string("Invalid reply: ") + e.what()));
            }
            promise->set_exception(error);
        });
    return future;
}

/// Encodes method arguments back to back.
template <typename... Args>
runtime::Payload encode_arguments(const Args&... args) {
    runtime::Payload bytes;
    someip::serialization::Serializer out(bytes);
    (someip::serialization::write_payload(out, args), ...);
    return bytes;
}

/// The proxy side's part of a service description type `Service`, which
/// names itself with a static `interface_name()`.
template <typename Service>
class Proxy_impl {
public:
    using Handle_type = proxy::Handle_type;

    static Find_service_handle start_find_service(std::function<void(std::vector<Handle_type>)> handler,
                                                  const eb::com::runtime::Instance_id& instance,
                                                  runtime::Trace_logger& logger = runtime::Trace_logger::instance()) {
        return proxy::start_find_service(Service::interface_name(), std::move(handler), instance, logger);
    }
    static Find_service_handle start_find_service(std::function<void(std::vector<Handle_type>)> handler,
                                                  const std::string& instance,
                                                  runtime::Trace_logger& logger = runtime::Trace_logger::instance()) {
        return start_find_service(std::move(handler), eb::com::runtime::Instance_id(instance), logger);
    }
};

// ---- Event_impl

template <typename T>
class Event_impl<T>::Core : public runtime::Event_receiver, public std::enable_shared_from_this<Core> {
public:
    Core(const Handle_type& handle_, std::uint16_t event_)
        : handle(handle_), event(event_), strand(runtime::Component_singleton::thread_pool()) {}

    void receive(const runtime::Payload& bytes) override {
        auto sample = std::make_shared<T>();
        try {
            someip::serialization::Deserializer in(bytes.data(), bytes.size());
            someip::serialization::read_payload(in, *sample);
        } catch (const std::exception& e) {
            runtime::Trace_logger::instance().trace_rated(ara::log::LogLevel::kError, "Event_deserialize_exception",
                                                          {{"service", handle.service()},
                                                           {"instance", handle.get_instance_id().to_string()},
                                                           {"event", event},
                                                           {"what", e.what()}});
            return;
        }
        trace_sample(*sample);
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!subscribed) {
                return;
            }
            if (lane) {
                // Posted under the mutex: a sample received before another of this event is posted before it.
                std::weak_ptr<Core> weak = this->shared_from_this();
                lane->post([weak, sample = Sample_ptr(std::move(sample))] {
                    if (auto self = weak.lock()) {
                        self->deliver(sample);
                    }
                });
                return;
            }
            received.push_back(std::move(sample));
            if (received.size() > k_max_received_samples) {
                received.pop_front();
            }
            if (handler && !run_pending) {
                run_pending = true;
                post = true;
            }
        }
        if (post) {
            std::weak_ptr<Core> weak = this->shared_from_this();
            strand.post([weak] {
                if (auto self = weak.lock()) {
                    self->run();
                }
            });
        }
    }

    /// On the order's turn: `sample` joins those received and the handler runs.
    void deliver(Sample_ptr sample) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!subscribed) {
                return;
            }
            received.push_back(std::move(sample));
            if (received.size() > k_max_received_samples) {
                received.pop_front();
            }
            if (!handler) {
                return;  // set_receive_handler runs it for what waits
            }
        }
        run();
    }

    void run() {
        std::function<void()> current;
        {
            std::lock_guard<std::mutex> lock(mutex);
            run_pending = false;
            current = handler;
        }
        runtime::Handler_gate::Pass pass(gate);
        if (pass && current) {
            current();
        }
    }

    void trace_sample(const T& sample) const {
        if constexpr (someip::serialization::is_tlv_vector<T>::value) {
            auto& logger = runtime::Trace_logger::instance();
            if (logger.enabled(ara::log::LogLevel::kDebug)) {
                logger.trace(ara::log::LogLevel::kDebug, "Event_received",
                             {{"service", handle.service()},
                              {"event", event},
                              {"value", someip::serialization::trace_field_value(sample)}});
            }
        }
    }

    const Handle_type handle;
    const std::uint16_t event;
    runtime::Strand strand;
    runtime::Handler_gate gate;

    mutable std::mutex mutex;
    std::function<void()> handler;
    bool run_pending{false};
    bool subscribed{false};
    std::uint64_t subscription{0};
    std::size_t cache_size{1};
    Cache_update_policy policy{Cache_update_policy::kNewestN};
    std::deque<Sample_ptr> received;
    std::vector<Sample_ptr> cache;
    std::shared_ptr<runtime::Receive_order::Lane> lane;  // none: the event's strand
};

template <typename T>
Event_impl<T>::Event_impl(const Handle_type& handle, std::uint16_t event)
    : m_core(std::make_shared<Core>(handle, event)) {}

template <typename T>
Event_impl<T>::~Event_impl() {
    unsubscribe();
    m_core->gate.close_and_wait();
}

template <typename T>
void Event_impl<T>::set_receive_handler(std::function<void()> handler) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->handler = std::move(handler);
        // Samples that arrived before the handler was set still get a run.
        if (m_core->handler && !m_core->received.empty() && !m_core->run_pending) {
            m_core->run_pending = true;
            post = true;
        }
    }
    if (post) {
        std::weak_ptr<Core> weak = m_core;
        m_core->strand.post([weak] {
            if (auto self = weak.lock()) {
                self->run();
            }
        });
    }
}

template <typename T>
void Event_impl<T>::set_receive_order(runtime::Receive_order& order) {
    auto lane = order.lane();
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->lane = std::move(lane);
}

template <typename T>
void Event_impl<T>::unset_receive_handler() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->handler = nullptr;
}

template <typename T>
void Event_impl<T>::subscribe(std::size_t cache_size, Cache_update_policy policy) {
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        if (m_core->subscribed) {
            return;
        }
        m_core->subscribed = true;
        m_core->cache_size = cache_size == 0 ? 1 : cache_size;
        m_core->policy = policy;
    }
    const std::uint64_t id = m_core->handle.transport()->subscribe(
        m_core->handle.service(), m_core->handle.get_instance_id(), m_core->event, m_core);
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->subscription = id;
}

template <typename T>
void Event_impl<T>::unsubscribe() {
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        if (!m_core->subscribed) {
            return;
        }
        m_core->subscribed = false;
        id = m_core->subscription;
        m_core->received.clear();
        if (m_core->lane) {
            m_core->lane->clear();
        }
    }
    m_core->handle.transport()->unsubscribe(id);
}

template <typename T>
bool Event_impl<T>::is_subscribed() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->subscribed;
}

template <typename T>
bool Event_impl<T>::update(const std::function<bool(const T&)>& filter) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    if (m_core->received.empty()) {
        return false;
    }
    if (m_core->policy == Cache_update_policy::kNewestN) {
        m_core->cache.clear();
    }
    for (auto& sample : m_core->received) {
        if (!filter || filter(*sample)) {
            m_core->cache.push_back(std::move(sample));
        }
    }
    m_core->received.clear();
    auto& cache = m_core->cache;
    if (cache.size() > m_core->cache_size) {
        cache.erase(cache.begin(), cache.end() - static_cast<std::ptrdiff_t>(m_core->cache_size));
    }
    return true;
}

template <typename T>
std::vector<typename Event_impl<T>::Sample_ptr> Event_impl<T>::get_cached_samples() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->cache;
}

template <typename T>
void Event_impl<T>::cleanup() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->cache.clear();
}

}  // namespace proxy
}  // namespace cpp_binding
}  // namespace com
}  // namespace ac

#endif  // AC_COM_CPP_BINDING_PROXY_PROXY_IMPL_H
