#ifndef ZUL_COM_TESTING_FAKE_PROVIDER_H
#define ZUL_COM_TESTING_FAKE_PROVIDER_H

#include "com/runtime/component_singleton.h"
#include "com/runtime/transport.h"
#include "com/serialization/plain.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zul {
namespace com_testing {

using ac::com::runtime::Payload;
using ac::com::runtime::Reply;

template <typename T>
Payload Encode(const T& value) {
    Payload bytes;
    ac::com::someip::serialization::Serializer out(bytes);
    ac::com::someip::serialization::write_payload(out, value);
    return bytes;
}

/// A service instance offered straight on the transport, for driving
/// proxies from tests: field values (or any bytes) sent as samples and kept
/// for new subscribers; methods answered on the caller's thread.
class Fake_provider {
public:
    using Answer = std::function<Reply(const Payload& request)>;

    Fake_provider(
        std::string service, std::string instance,
        std::shared_ptr<ac::com::runtime::Transport> transport = ac::com::runtime::Component_singleton::transport());
    ~Fake_provider();
    Fake_provider(const Fake_provider&) = delete;
    Fake_provider& operator=(const Fake_provider&) = delete;

    void offer();
    void withdraw();

    template <typename T>
    void set_field(std::uint16_t event, const T& value) {
        set_field_bytes(event, Encode(value));
    }
    /// Keeps the bytes as the field's value and sends them to the subscribers.
    void set_field_bytes(std::uint16_t event, Payload sample);
    /// Sends bytes without keeping them.
    void send_event_bytes(std::uint16_t event, const Payload& sample);

    void answer(std::uint16_t method, Answer answer);
    /// Answers every call of `method` with `value` encoded.
    template <typename T>
    void answer_with(std::uint16_t method, const T& value) {
        Reply reply;
        reply.payload = Encode(value);
        answer(method, [reply](const Payload&) { return reply; });
    }
    /// The requests received for `method`, oldest first.
    std::vector<Payload> requests(std::uint16_t method) const;
    /// Subscriptions the transport has brought so far, one per event each
    /// subscriber asked the current value of.
    std::size_t subscriptions() const;
    /// Those of `event` alone.
    std::size_t subscriptions(std::uint16_t event) const;

private:
    class Provider;
    std::string m_service;
    ac::com::runtime::Instance_id m_instance;
    std::shared_ptr<ac::com::runtime::Transport> m_transport;
    std::shared_ptr<Provider> m_provider;
};

}  // namespace com_testing
}  // namespace zul

#endif  // ZUL_COM_TESTING_FAKE_PROVIDER_H
