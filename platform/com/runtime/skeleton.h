#ifndef ARA_COM_INTERNAL_SKELETON_SKELETON_H
#define ARA_COM_INTERNAL_SKELETON_SKELETON_H

#include "com/runtime/binding_types.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/exceptions.h"
#include "com/runtime/future.h"
#include "com/runtime/skeleton_impl.h"
#include "com/serialization/plain.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ara {
namespace com {
namespace internal {
namespace skeleton {

using ac::com::cpp_binding::Method_call_processing_mode;
using ac::com::cpp_binding::skeleton::Skeleton_impl;

constexpr std::uint16_t k_no_method = 0xFFFF;

namespace detail {

template <typename T>
ac::com::runtime::Payload encode(const T& value) {
    ac::com::runtime::Payload bytes;
    ac::com::someip::serialization::Serializer out(bytes);
    ac::com::someip::serialization::write_payload(out, value);
    return bytes;
}

/// Answers a call from its handler's future once it is ready: the value,
/// an application error with its code and bytes, or a platform error.
/// `on_value` may act on the value before it is sent (a Set keeps it).
template <typename R, typename On_value>
void reply_when_ready(eb::com::Future<R> future, ac::com::runtime::Reply_handler reply, On_value on_value) {
    future.then([reply = std::move(reply), on_value = std::move(on_value)](eb::com::Future<R> ready) {
        ac::com::runtime::Reply answer;
        try {
            if constexpr (std::is_void<R>::value) {
                ready.get();
            } else {
                answer.payload = encode(ready.get());
                on_value(answer.payload);
            }
        } catch (const ac::com::cpp_binding::Application_error_exception& e) {
            answer = ac::com::runtime::Reply{};
            answer.kind = ac::com::runtime::Reply::Kind::application_error;
            answer.return_code = e.error();
            ac::com::someip::serialization::Serializer out(answer.payload);
            e.serialize(out);
        } catch (const std::exception& e) {
            answer = ac::com::runtime::Reply::platform_error(e.what());
        }
        reply(std::move(answer));
    });
}

/// Reads a request's arguments with `read`; a request that cannot be read
/// is answered as malformed and gives false.
template <typename Read>
bool decode_request(const ac::com::runtime::Payload& request, const ac::com::runtime::Reply_handler& reply,
                    Read&& read) {
    try {
        ac::com::someip::serialization::Deserializer in(request.data(), request.size());
        read(in);
        return true;
    } catch (const std::exception& e) {
        reply(ac::com::runtime::Reply::platform_error(e.what(), ac::com::runtime::Platform_error::malformed_message));
        return false;
    }
}

}  // namespace detail

/// Base of a generated skeleton: owns the binding's skeleton object for the
/// service `Service` (named by its static `interface_name()`) and its method
/// processor on the shared thread pool.
template <typename Service>
class Skeleton {
public:
    Skeleton(eb::com::runtime::Instance_id instance, Method_call_processing_mode mode, std::uint32_t description_word)
        : m_impl(std::make_unique<Skeleton_impl>(
              Service::interface_name(), std::move(instance),
              ac::com::cpp_binding::Interface_description::from_word(description_word))) {
        m_impl->create_method_processor(mode, ac::com::runtime::Component_singleton::get_thread_pool_factory().get(1));
    }
    virtual ~Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    /// Throws `ac::com::Illegal_state_exception` when a field lacks its first value or Set handler.
    void OfferService() { m_impl->offer_service(); }
    /// Withdraws the offer; returns once the calls being handled have
    /// finished, at most after `k_reply_limit`. The derived class calls it
    /// first thing in its destructor, so that no call reaches a part of it
    /// that is going.
    void StopOfferService() { m_impl->stop_offer_service(); }
    bool ProcessNextMethodCall() { return m_impl->process_next_method_call(); }

    Skeleton_impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Skeleton_impl> m_impl;
};

/// A field of an offered service, described by `F` (its `value_type`):
/// `Update` keeps the value for Get and notifies; a writable field takes a
/// Set handler, whose result becomes the field's value and the reply.
template <typename F>
class Field {
public:
    using value_type = typename F::value_type;
    using Set_handler = std::function<eb::com::Future<value_type>(const value_type&)>;

    Field(Skeleton_impl& impl, std::uint16_t event, std::uint16_t get_method, std::uint16_t set_method = k_no_method)
        : m_impl(impl), m_event(event), m_set_state(std::make_shared<Set_state>()) {
        impl.register_event(event);
        impl.register_method(get_method,
                             [&impl, event](const ac::com::runtime::Payload&, ac::com::runtime::Reply_handler reply) {
                                 ac::com::runtime::Reply answer;
                                 if (!impl.field_value(event, answer.payload)) {
                                     answer = ac::com::runtime::Reply::platform_error(
                                         "Field has no value yet", ac::com::runtime::Platform_error::not_ready);
                                 }
                                 reply(std::move(answer));
                             });
        impl.register_offer_check([&impl, event] {
            ac::com::runtime::Payload value;
            if (!impl.field_value(event, value)) {
                throw ac::com::Illegal_state_exception("Notify enabled but Update not called; Event_id=" +
                                                       std::to_string(event));
            }
        });
        impl.register_offer_check([&impl, event, get_method] {
            ac::com::runtime::Payload value;
            if (!impl.field_value(event, value)) {
                throw ac::com::Illegal_state_exception(
                    "Get handler enabled but not configured and Update not called; Method_id=" +
                    std::to_string(get_method));
            }
        });
        if (set_method != k_no_method) {
            register_set(set_method);
        }
    }

    void Update(const value_type& value) { m_impl.send_event(m_event, detail::encode(value), true); }

    void RegisterSetHandler(Set_handler handler) {
        std::lock_guard<std::mutex> lock(m_set_state->mutex);
        m_set_state->handler = std::move(handler);
    }

private:
    struct Set_state {
        std::mutex mutex;
        Set_handler handler;
    };

    void register_set(std::uint16_t set_method) {
        auto state = m_set_state;
        auto send = m_impl.event_sender();
        const std::uint16_t event = m_event;
        m_impl.register_method(
            set_method,
            [state, send, event](const ac::com::runtime::Payload& request, ac::com::runtime::Reply_handler reply) {
                value_type value{};
                if (!detail::decode_request(request, reply, [&value](ac::com::someip::serialization::Deserializer& in) {
                        ac::com::someip::serialization::read_payload(in, value);
                    })) {
                    return;
                }
                Set_handler handler;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    handler = state->handler;
                }
                if (!handler) {
                    reply(ac::com::runtime::Reply::platform_error("Set handler not configured",
                                                                  ac::com::runtime::Platform_error::not_ready));
                    return;
                }
                detail::reply_when_ready(
                    handler(value), std::move(reply),
                    [send, event](const ac::com::runtime::Payload& bytes) { send(event, bytes, true); });
            },
            true);
        m_impl.register_offer_check([state] {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->handler) {
                throw ac::com::Illegal_state_exception("Set handler enabled but not configured");
            }
        });
    }

    Skeleton_impl& m_impl;
    std::uint16_t m_event;
    std::shared_ptr<Set_state> m_set_state;
};

/// A plain event of an offered service.
template <typename E, typename T>
class Event {
public:
    Event(Skeleton_impl& impl, std::uint16_t index) : m_impl(impl), m_index(index) { impl.register_event(index); }
    void Send(const T& value) { m_impl.send_event(m_index, detail::encode(value), false); }

private:
    Skeleton_impl& m_impl;
    std::uint16_t m_index;
};

template <typename M, typename Signature>
class Method;

/// A method of an offered service: arguments decoded, the handler called,
/// its future answered when ready.
template <typename M, typename R, typename... Args>
class Method<M, R(Args...)> {
public:
    using Handler = std::function<eb::com::Future<R>(const std::decay_t<Args>&...)>;

    Method(Skeleton_impl& impl, std::uint16_t index, Handler handler) {
        impl.register_method(index, [handler = std::move(handler)](const ac::com::runtime::Payload& request,
                                                                   ac::com::runtime::Reply_handler reply) {
            std::tuple<std::decay_t<Args>...> arguments;
            if (!detail::decode_request(request, reply, [&arguments](ac::com::someip::serialization::Deserializer& in) {
                    std::apply(
                        [&in](auto&... argument) { (ac::com::someip::serialization::read_payload(in, argument), ...); },
                        arguments);
                })) {
                return;
            }
            detail::reply_when_ready(std::apply(handler, arguments), std::move(reply),
                                     [](const ac::com::runtime::Payload&) {});
        });
    }
};

}  // namespace skeleton
}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_SKELETON_SKELETON_H
