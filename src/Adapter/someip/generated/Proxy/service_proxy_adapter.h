#ifndef PLOM_SERVICES_SERVICE_PROXY_ADAPTER_H
#define PLOM_SERVICES_SERVICE_PROXY_ADAPTER_H

#include "com/runtime/proxy.h"
#include "com/runtime/proxy_impl.h"
#include "logger.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace plom {
namespace services {

namespace detail {

template <typename M>
struct Member_of;
template <typename C, typename F>
struct Member_of<F C::*> {
    using type = F;
};

template <typename Proxy, typename FieldPointer>
using Receiver_of = std::function<void(const std::vector<typename Member_of<FieldPointer>::type::Sample_ptr>&, Proxy&)>;

}  // namespace detail

/// What the adapter of every consumed service does: searches the service
/// on any instance, binds a proxy to the first instance offered, installs a
/// receive handler on each handled field and subscribes it with a one-sample
/// cache, and hands what arrives to the field's receiver. An empty list of
/// instances drops the proxy; the next offer binds a new one.
///
/// `Fields` are the proxy's field members (`&Proxy::chargingPlugs`, ...) in
/// the order their handlers are installed and their subscriptions made.
///
/// A receive handler holds the binding it was installed on, never the
/// adapter's current proxy: a binding is dropped only after its fields are
/// unsubscribed and its running handlers have returned, so a handler never
/// meets a swapped or deleted proxy.
template <typename ProxyT, auto... Fields>
class ServiceProxyAdapter {
public:
    using Proxy = ProxyT;
    using Description = typename Proxy::Description;
    using Handle_type = ac::com::cpp_binding::proxy::Handle_type;
    static constexpr std::size_t kFieldCount = sizeof...(Fields);

    template <std::size_t I>
    using FieldType = typename detail::Member_of<std::tuple_element_t<I, std::tuple<decltype(Fields)...>>>::type;
    template <std::size_t I>
    using Value = typename FieldType<I>::value_type;
    template <std::size_t I>
    using Samples = std::vector<typename FieldType<I>::Sample_ptr>;
    /// Gets every cached sample of a notification and the proxy it came from.
    template <std::size_t I>
    using Receiver = detail::Receiver_of<Proxy, std::tuple_element_t<I, std::tuple<decltype(Fields)...>>>;
    /// Gets the newest value of a notification, only when it holds entries.
    template <std::size_t I>
    using Handler = std::function<void(const Value<I>&)>;

    /// `class_name` and `service_name` name the adapter in its log lines;
    /// `owner` is the adapter object whose address is logged.
    ServiceProxyAdapter(std::string class_name, std::string service_name, const void* owner)
        : m_class_name(std::move(class_name)), m_service_name(std::move(service_name)) {
        PLOM_LOG_IN(log::LogLevel::kDebug, m_class_name.c_str()) << m_class_name << " object address" << owner;
    }

    /// Ends the search (waiting for a running find handler), then drops the
    /// proxy once its handlers have returned.
    ~ServiceProxyAdapter() { Stop(); }

    ServiceProxyAdapter(const ServiceProxyAdapter&) = delete;
    ServiceProxyAdapter& operator=(const ServiceProxyAdapter&) = delete;

    /// Position of `Field` among the handled fields.
    template <auto Field>
    static constexpr std::size_t IndexOf() {
        constexpr bool kMatches[] = {std::is_same<std::integral_constant<decltype(Field), Field>,
                                                  std::integral_constant<decltype(Fields), Fields>>::value...};
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            if (kMatches[i]) {
                return i;
            }
        }
        return kFieldCount;
    }

    /// The order the handled fields' samples join with those of other
    /// services, so that they reach their receivers as they reached the
    /// process; none: each field's own strand. Before `Init`.
    void SetReceiveOrder(std::shared_ptr<ac::com::runtime::Receive_order> order) { m_order = std::move(order); }

    /// Set every receiver before `Init`: handlers read them without a lock.
    template <std::size_t I>
    void SetReceiver(Receiver<I> receiver) {
        std::get<I>(m_receivers) = std::move(receiver);
    }

    /// The user handler of field I: called with the first cached sample's
    /// value when that value holds at least one entry.
    template <std::size_t I>
    void SetHandler(const Handler<I>& handler) {
        if (!handler) {
            SetReceiver<I>(nullptr);
            return;
        }
        SetReceiver<I>([handler](const Samples<I>& samples, Proxy&) {
            if (!samples.empty() && samples.front() != nullptr && !samples.front()->empty()) {
                handler(*samples.front());
            }
        });
    }

    /// Starts the search for the service on any instance; `user_hook` runs
    /// first, so every receiver is in place before the first find handler.
    void Init(const std::function<void()>& user_hook = {}) {
        PLOM_LOG(log::LogLevel::kDebug) << "enter " << m_class_name << " init()";
        if (user_hook) {
            user_hook();
        }
        auto handle = ac::com::cpp_binding::proxy::Proxy_impl<Description>::start_find_service(
            [this](std::vector<Handle_type> handles) { ServiceAvailabilityCallback(std::move(handles)); }, "*");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_find_service_handle = std::make_unique<ac::com::cpp_binding::Find_service_handle>(std::move(handle));
    }

    /// The find-service handler: the list of instances offered now.
    void ServiceAvailabilityCallback(std::vector<Handle_type> handles) {
        PLOM_LOG(log::LogLevel::kInfo) << m_class_name << " - Callback triggered !";
        for (const auto& handle : handles) {
            PLOM_LOG(log::LogLevel::kDebug) << "Instance " << handle.get_instance_id().to_string() << " is available";
        }
        if (handles.empty()) {
            std::unique_ptr<Binding> old;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                old = std::move(m_binding);
            }
            return;  // `old` is dropped here, outside the lock
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_binding != nullptr || m_stopped) {
                return;
            }
        }
        std::unique_ptr<Binding> binding;
        try {
            binding = std::make_unique<Binding>(handles.front());
            PLOM_LOG(log::LogLevel::kInfo) << "ZUL__OBRA1_Sys_Rudureve_01 subscribes to Service_" << m_service_name;
            InstallHandlers(*binding, std::index_sequence_for<decltype(Fields)...>{});
            Subscribe(*binding->proxy);
        } catch (const std::exception& e) {
            PLOM_LOG(log::LogLevel::kError)
                << m_class_name << " binding to Service_" << m_service_name << " failed: " << e.what();
            return;  // the half-built binding goes; the next offer tries again
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopped) {
            m_binding = std::move(binding);
        }
    }

    /// Sends `value` with the field's Set method and drops the reply.
    template <auto Field>
    void SetValue(const char* function, const char* field_name,
                  const typename detail::Member_of<decltype(Field)>::type::value_type& value) {
        PLOM_LOG_IN(log::LogLevel::kInfo, function) << m_class_name << " set " << field_name << " ";
        WithProxy([&](Proxy& proxy) { (void)(proxy.*Field).Set(value); });
    }

    /// Runs `action` on the bound proxy, under the adapter's lock; false when unbound.
    bool WithProxy(const std::function<void(Proxy&)>& action) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_binding == nullptr) {
            return false;
        }
        action(*m_binding->proxy);
        return true;
    }

    bool IsBound() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_binding != nullptr;
    }

    /// No more deliveries: the search ends and the proxy goes, once its
    /// running handlers have returned. Not from a handler of this adapter.
    void Stop() {
        std::unique_ptr<ac::com::cpp_binding::Find_service_handle> handle;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
            handle = std::move(m_find_service_handle);
        }
        handle.reset();  // waits for a running find handler
        std::unique_ptr<Binding> old;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            old = std::move(m_binding);
        }
    }

private:
    /// One proxy and the handlers running on it.
    struct Binding {
        explicit Binding(const Handle_type& handle) : proxy(std::make_unique<Proxy>(handle)) {}
        ~Binding() {
            {
                std::lock_guard<std::mutex> lock(mutex);
                closed = true;
            }
            Unsubscribe(*proxy);
            std::unique_lock<std::mutex> lock(mutex);
            idle.wait(lock, [this] { return running == 0; });
        }
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

        bool Enter() {
            std::lock_guard<std::mutex> lock(mutex);
            if (closed) {
                return false;
            }
            ++running;
            return true;
        }
        void Leave() {
            std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0) {
                idle.notify_all();
            }
        }

        // Handlers reach `mutex` until the proxy's events are gone: the proxy goes first.
        std::mutex mutex;
        std::condition_variable idle;
        int running{0};
        bool closed{false};
        std::unique_ptr<Proxy> proxy;
    };

    template <std::size_t... I>
    void InstallHandlers(Binding& binding, std::index_sequence<I...>) {
        (InstallHandler<I>(binding), ...);
    }

    template <std::size_t I>
    void InstallHandler(Binding& binding) {
        Binding* bound = &binding;
        const Receiver<I>* receiver = &std::get<I>(m_receivers);
        auto& field = (*binding.proxy).*std::get<I>(kFields);
        if (m_order && *receiver) {
            field.notifier().set_receive_order(*m_order);
        }
        field.set_receive_handler([bound, receiver] {
            if (!bound->Enter()) {
                return;
            }
            struct Leave {
                Binding* b;
                ~Leave() { b->Leave(); }
            } leave{bound};
            auto& f = (*bound->proxy).*std::get<I>(kFields);
            f.update();
            if (*receiver) {
                (*receiver)(f.get_cached_samples(), *bound->proxy);
            }
            f.cleanup();
        });
    }

    static void Subscribe(Proxy& proxy) {
        constexpr int kNewestPolicy = 1;
        ((proxy.*Fields).subscribe(1, kNewestPolicy), ...);
    }

    static void Unsubscribe(Proxy& proxy) { ((proxy.*Fields).unsubscribe(), ...); }

    const std::string m_class_name;
    const std::string m_service_name;
    static constexpr auto kFields = std::make_tuple(Fields...);

    std::tuple<detail::Receiver_of<Proxy, decltype(Fields)>...> m_receivers;
    std::shared_ptr<ac::com::runtime::Receive_order> m_order;
    mutable std::mutex m_mutex;
    std::unique_ptr<ac::com::cpp_binding::Find_service_handle> m_find_service_handle;
    std::unique_ptr<Binding> m_binding;
    bool m_stopped{false};
};

}  // namespace services
}  // namespace plom

// Operations of an adapter class over `Pimpl` (its ServiceProxyAdapter, held
// in `m_pimpl`) and `Proxy`, one line per field.
#define PLOM_RECEIVED_HANDLER_SETTER(name)                                                          \
    void SetRecived##name##Handler(const Pimpl::Handler<Pimpl::IndexOf<&Proxy::name>()>& handler) { \
        m_pimpl->SetHandler<Pimpl::IndexOf<&Proxy::name>()>(handler);                               \
    }
#define PLOM_FIELD_SET_WRAPPER(name)                                            \
    void Set##name##Vector(const Proxy::Description::name::value_type& value) { \
        m_pimpl->SetValue<&Proxy::name>("Set" #name "Vector", #name, value);    \
    }

#endif  // PLOM_SERVICES_SERVICE_PROXY_ADAPTER_H
