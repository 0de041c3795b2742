#ifndef AC_COM_RUNTIME_TRANSPORT_H
#define AC_COM_RUNTIME_TRANSPORT_H

#include "com/runtime/instance_id.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ac {
namespace com {
namespace runtime {

using Payload = std::vector<std::uint8_t>;
using eb::com::runtime::Instance_id;

/// Why the platform failed a call, numbered as the SOME/IP return codes
/// that a wire transport sends and receives for it.
enum class Platform_error : std::uint8_t {
    not_ok = 0x01,
    unknown_service = 0x02,
    unknown_method = 0x03,
    not_ready = 0x04,
    not_reachable = 0x05,
    timeout = 0x06,
    wrong_protocol_version = 0x07,
    wrong_interface_version = 0x08,
    malformed_message = 0x09,
    wrong_message_type = 0x0A,
};

/// The answer to a method call.
struct Reply {
    enum class Kind { ok, application_error, platform_error };
    Kind kind{Kind::ok};
    /// Application errors: the error's code; platform errors: a `Platform_error`.
    std::uint8_t return_code{0};
    Payload payload;
    std::string error_text;  // platform errors

    static Reply platform_error(std::string text, Platform_error code = Platform_error::not_ok) {
        Reply reply;
        reply.kind = Kind::platform_error;
        reply.return_code = static_cast<std::uint8_t>(code);
        reply.error_text = std::move(text);
        return reply;
    }
};

/// Called exactly once per call, on whichever thread produces the reply.
using Reply_handler = std::function<void(Reply)>;

/// The consumer's end of one event subscription: gets each sample's bytes.
class Event_receiver {
public:
    virtual ~Event_receiver() = default;
    virtual void receive(const Payload& sample) = 0;
};

/// The provider's end of an offered service instance.
class Service_provider {
public:
    virtual ~Service_provider() = default;
    virtual void call(std::uint16_t method, Payload request, Reply_handler reply) = 0;
    /// Sends the event's current value (a field's last update), if any, to a new subscriber.
    virtual void send_initial_value(std::uint16_t event, Event_receiver& receiver) = 0;
    /// Whether `method` only writes (a field's Set), which a transport may
    /// bound apart from the requests that read.
    virtual bool writes(std::uint16_t method) const {
        (void)method;
        return false;
    }
};

/// Moves serialised bytes between providers and consumers. Implementations
/// never call back into providers, receivers or find handlers while holding
/// a lock of their own.
class Transport {
public:
    virtual ~Transport() = default;

    virtual void offer(const std::string& service, const Instance_id& instance,
                       std::shared_ptr<Service_provider> provider) = 0;
    virtual void stop_offer(const std::string& service, const Instance_id& instance) = 0;

    /// Instances of `service` offered now that match `instance` ("*": all), in order of offering.
    virtual std::vector<Instance_id> offered_instances(const std::string& service, const Instance_id& instance) = 0;
    /// `changed` runs whenever the instances of `service` change, until `stop_find`.
    virtual std::uint64_t start_find(const std::string& service, std::function<void()> changed) = 0;
    virtual void stop_find(std::uint64_t search) = 0;

    /// Registers a receiver; the provider, when offered, sends it the event's current value.
    virtual std::uint64_t subscribe(const std::string& service, const Instance_id& instance, std::uint16_t event,
                                    std::shared_ptr<Event_receiver> receiver) = 0;
    virtual void unsubscribe(std::uint64_t subscription) = 0;
    virtual void notify(const std::string& service, const Instance_id& instance, std::uint16_t event,
                        const Payload& sample) = 0;

    virtual void call(const std::string& service, const Instance_id& instance, std::uint16_t method, Payload request,
                      Reply_handler reply) = 0;
};

/// What a transport keeps of a user's `start_find`.
struct Find_registration {
    std::string service;
    std::shared_ptr<std::function<void()>> changed;
};

/// What a transport keeps of a user's `subscribe`.
struct Subscription_registration {
    std::string service;
    Instance_id instance;
    std::uint16_t event;
    std::shared_ptr<Event_receiver> receiver;
};

/// Everything within one process: offers, searches and subscriptions in
/// tables, bytes handed over on the sender's thread.
class In_process_transport : public Transport {
public:
    In_process_transport();
    ~In_process_transport() override;

    void offer(const std::string& service, const Instance_id& instance,
               std::shared_ptr<Service_provider> provider) override;
    void stop_offer(const std::string& service, const Instance_id& instance) override;
    std::vector<Instance_id> offered_instances(const std::string& service, const Instance_id& instance) override;
    std::uint64_t start_find(const std::string& service, std::function<void()> changed) override;
    void stop_find(std::uint64_t search) override;
    std::uint64_t subscribe(const std::string& service, const Instance_id& instance, std::uint16_t event,
                            std::shared_ptr<Event_receiver> receiver) override;
    void unsubscribe(std::uint64_t subscription) override;
    void notify(const std::string& service, const Instance_id& instance, std::uint16_t event,
                const Payload& sample) override;
    void call(const std::string& service, const Instance_id& instance, std::uint16_t method, Payload request,
              Reply_handler reply) override;

private:
    struct Tables;
    void announce(const std::string& service);
    std::unique_ptr<Tables> m_tables;
};

}  // namespace runtime
}  // namespace com
}  // namespace ac

#endif  // AC_COM_RUNTIME_TRANSPORT_H
