#ifndef AC_COM_SOMEIP_PENDING_CALLS_H
#define AC_COM_SOMEIP_PENDING_CALLS_H

#include "com/runtime/transport.h"
#include "com/someip/deployment.h"
#include "com/someip/message.h"
#include "com/someip/peer.h"
#include "com/someip/someip_bounds.h"
#include "com/someip/transport_types.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ac {
namespace com {
namespace someip {

class Tcp_connection;

/// A call of this process waiting for its reply.
struct Pending_call {
    runtime::Reply_handler reply;
    std::uint16_t service_id{0};
    std::uint16_t instance_id{0};
    std::uint16_t method_id{0};
    Protocol protocol{Protocol::udp};
    Peer target;                                 // where the request went (UDP)
    std::shared_ptr<Tcp_connection> connection;  // what it went out on (TCP)
    std::string what;                            // names the call in error texts
    Time deadline{};                             // set by `Pending_calls::add`
};

/// The calls waiting for replies, by session id, at most
/// `Someip_bounds::pending_calls`; each fails when no reply has come within
/// the request timeout. Not thread-safe: the transport's lock guards it.
class Pending_calls {
public:
    explicit Pending_calls(std::chrono::milliseconds timeout, std::size_t capacity = Someip_bounds::pending_calls);

    bool full() const { return m_calls.size() >= m_capacity; }
    std::size_t size() const { return m_calls.size(); }
    /// A session id that no waiting call holds.
    std::uint16_t next_session();
    /// Waits for the reply to the request of `session`, sent `now`, until
    /// the deadline it returns.
    Time add(std::uint16_t session, Pending_call call, Time now);
    /// The call a reply answers, taken from the table: its session, client
    /// id, service and method, and the route it came on (`source` and
    /// `connection`) match the request's.
    std::optional<Pending_call> take_reply(const Header& reply, std::uint16_t client_id, Protocol protocol,
                                           const Peer& source, const Tcp_connection* connection);

    /// Fails the calls `which` selects with `code` and the text `text` makes
    /// of each; the handlers are collected in `deferred`.
    template <typename Which, typename Text>
    void fail_if(Which which, Text text, runtime::Platform_error code, Deferred& deferred) {
        for (auto it = m_calls.begin(); it != m_calls.end();) {
            if (!which(static_cast<const Pending_call&>(it->second))) {
                ++it;
                continue;
            }
            fail(it->second, text(static_cast<const Pending_call&>(it->second)), code, deferred);
            it = m_calls.erase(it);
        }
    }

    /// When the first deadline runs out (max: none).
    Time next_due() const;
    /// Fails the calls whose deadline ran out by `now`.
    void expire(Time now, Deferred& deferred);

private:
    static void fail(Pending_call& call, std::string text, runtime::Platform_error code, Deferred& deferred);

    const std::chrono::milliseconds m_timeout;
    const std::size_t m_capacity;
    std::map<std::uint16_t, Pending_call> m_calls;  // by session id
    std::uint16_t m_session{0};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_PENDING_CALLS_H
