/*
 * Gives the templates that generated proxies build on. Proxy keeps the found instance's handle and
 * the event and method counts decoded from the description word. Field pairs an event notifier
 * with a Get call and an optional Set call. Method turns a call into an encoded request. Each call
 * goes to call_method with a handle, a method index and decode_error for the operation, which
 * hands the reply's error code and payload to that operation's GetApplicationErrorExceptionPtr.
 * Proxies cannot be copied; each Field and Method keeps its own copy of the handle.
 */
#ifndef ARA_COM_INTERNAL_PROXY_PROXY_H
#define ARA_COM_INTERNAL_PROXY_PROXY_H

#include "com/runtime/binding_types.h"
#include "com/runtime/proxy_impl.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <vector>

namespace ara {
namespace com {
namespace internal {
namespace proxy {

using Handle_type = ac::com::cpp_binding::proxy::Handle_type;
using ac::com::cpp_binding::proxy::Cache_update_policy;

// The Set index of a field constructed without a Set method.
constexpr std::uint16_t k_no_method = 0xFFFF;

/// Base of a generated proxy: the required port bound to one found
/// instance, with the interface's event and method counts.
template <typename Service>
class Proxy {
public:
    using Handle_type = proxy::Handle_type;

    Proxy(const Handle_type& handle, std::uint32_t description_word)
        : m_handle(handle), m_description(ac::com::cpp_binding::Interface_description::from_word(description_word)) {
        // Each construction is traced at debug level with the service, the instance and both
        // counts.
        ac::com::runtime::Trace_logger::instance().trace(ara::log::LogLevel::kDebug, "Proxy_constructed",
                                                         {{"service", handle.service()},
                                                          {"instance", handle.get_instance_id().to_string()},
                                                          {"events", m_description.events},
                                                          {"methods", m_description.methods}});
    }
    virtual ~Proxy() = default;
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    const Handle_type& handle() const { return m_handle; }
    ac::com::cpp_binding::Interface_description description() const { return m_description; }

private:
    Handle_type m_handle;
    ac::com::cpp_binding::Interface_description m_description;
};

namespace detail {

// Chosen when `F` has no nested type `Set`; the specialization below matches through void_t only
// when it has one.
template <typename F, typename = void>
struct has_set : std::false_type {};
template <typename F>
struct has_set<F, std::void_t<typename F::Set>> : std::true_type {};

template <typename Operation>
std::exception_ptr decode_error(std::uint8_t code, const ac::com::runtime::Payload& payload) {
    return Operation::GetApplicationErrorExceptionPtr(code, payload);
}

}  // namespace detail

/// A field of a consumed service, described by `F` (its `value_type`, and
/// `Get` and optionally `Set` with their error decoders): the notifier and
/// the accessor methods.
template <typename F>
class Field {
public:
    using value_type = typename F::value_type;
    using Sample_ptr = typename ac::com::cpp_binding::proxy::Event_impl<value_type>::Sample_ptr;

    // `event` indexes the notifier, while `get_method` and `set_method` index the accessor calls.
    Field(const Handle_type& handle, std::uint16_t event, std::uint16_t get_method,
          std::uint16_t set_method = k_no_method)
        : m_handle(handle), m_notifier(handle, event), m_get(get_method), m_set(set_method) {}

    ac::com::cpp_binding::proxy::Event_impl<value_type>& notifier() { return m_notifier; }

    void set_receive_handler(std::function<void()> handler) { m_notifier.set_receive_handler(std::move(handler)); }
    void unset_receive_handler() { m_notifier.unset_receive_handler(); }
    void subscribe(std::size_t cache_size, Cache_update_policy policy = Cache_update_policy::kNewestN) {
        m_notifier.subscribe(cache_size, policy);
    }
    // Passes the policy through as a plain number to Event_impl's own overload.
    void subscribe(std::size_t cache_size, int policy) { m_notifier.subscribe(cache_size, policy); }
    void unsubscribe() { m_notifier.unsubscribe(); }
    bool update(const std::function<bool(const value_type&)>& filter = {}) { return m_notifier.update(filter); }
    std::vector<Sample_ptr> get_cached_samples() const { return m_notifier.get_cached_samples(); }
    void cleanup() { m_notifier.cleanup(); }

    // Get takes no arguments, so the request payload is empty; the reply is decoded as the field's
    // value.
    eb::com::Future<value_type> Get() {
        return ac::com::cpp_binding::proxy::call_method<value_type>(m_handle, m_get, {},
                                                                    &detail::decode_error<typename F::Get>);
    }

    // Because `G` defaults to `F`, the static_assert is checked only when Set is actually called,
    // so fields without Set still compile.
    template <typename G = F>
    eb::com::Future<value_type> Set(const value_type& value) {
        static_assert(detail::has_set<G>::value, "the field is not writable");
        // The reply to Set is decoded as a value_type too.
        return ac::com::cpp_binding::proxy::call_method<value_type>(
            m_handle, m_set, ac::com::cpp_binding::proxy::encode_arguments(value),
            &detail::decode_error<typename G::Set>);
    }

private:
    Handle_type m_handle;
    ac::com::cpp_binding::proxy::Event_impl<value_type> m_notifier;
    std::uint16_t m_get;
    std::uint16_t m_set;
};

/// A plain event of a consumed service.
template <typename E, typename T>
class Event : public ac::com::cpp_binding::proxy::Event_impl<T> {
public:
    using ac::com::cpp_binding::proxy::Event_impl<T>::Event_impl;
};

// Only declared; the function-type specialization below is the one usable form.
template <typename M, typename Signature>
class Method;

/// A method of a consumed service, described by `M` (its error decoder).
template <typename M, typename R, typename... Args>
class Method<M, R(Args...)> {
public:
    Method(const Handle_type& handle, std::uint16_t index) : m_handle(handle), m_index(index) {}

    // Arguments are taken as const references to their decayed types, whatever the declared
    // signature, and are encoded in order.
    eb::com::Future<R> operator()(const std::decay_t<Args>&... args) {
        return ac::com::cpp_binding::proxy::call_method<R>(
            m_handle, m_index, ac::com::cpp_binding::proxy::encode_arguments(args...), &detail::decode_error<M>);
    }

private:
    Handle_type m_handle;
    std::uint16_t m_index;
};

}  // namespace proxy
}  // namespace internal
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_INTERNAL_PROXY_PROXY_H
