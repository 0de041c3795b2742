/*
 * Tracks sent requests that await a reply, keyed by session id. Callers take a session from
 * next_session, register the call with add, match replies with take_reply and arm a timer at
 * next_due. expire fails the calls whose deadline has passed and queues their replies on
 * `deferred`.
 */
#include "com/someip/pending_calls.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Pending_calls::Pending_calls(std::chrono::milliseconds timeout, std::size_t capacity)
    : m_timeout(timeout), m_capacity(capacity) {}

std::uint16_t Pending_calls::next_session() {
    do {
        // Session ids wrap from 0xFFFF to 1, skipping 0 and any session still pending.
        m_session = static_cast<std::uint16_t>(m_session == 0xFFFF ? 1 : m_session + 1);
    } while (m_calls.count(m_session) != 0);
    return m_session;
}

Time Pending_calls::add(std::uint16_t session, Pending_call call, Time now) {
    call.deadline = now + m_timeout;
    const Time deadline = call.deadline;
    m_calls.emplace(session, std::move(call));
    return deadline;
}

std::optional<Pending_call> Pending_calls::take_reply(const Header& reply, std::uint16_t client_id, Protocol protocol,
                                                      const Peer& source, const Tcp_connection* connection) {
    const auto found = m_calls.find(reply.session_id);
    if (found == m_calls.end()) {
        return std::nullopt;
    }
    const Pending_call& call = found->second;
    // A UDP call matches a UDP reply from the address and port it was sent to; a TCP call matches
    // only a reply on the same connection object.
    const bool same_route = call.protocol == Protocol::udp
                                ? protocol == Protocol::udp && source == call.target
                                : connection != nullptr && connection == call.connection.get();
    // Any mismatch leaves the call pending, to be answered or timed out later.
    if (reply.client_id != client_id || reply.service_id != call.service_id || reply.method_id != call.method_id ||
        !same_route) {
        return std::nullopt;
    }
    Pending_call taken = std::move(found->second);
    m_calls.erase(found);
    return taken;
}

Time Pending_calls::next_due() const {
    Time next = Time::max();
    for (const auto& call : m_calls) {
        next = std::min(next, call.second.deadline);
    }
    return next;
}

void Pending_calls::expire(Time now, Deferred& deferred) {
    fail_if([now](const Pending_call& call) { return call.deadline <= now; },
            [this](const Pending_call& call) {
                return "No reply within " + std::to_string(m_timeout.count()) + " ms (request_timeout_ms) for " +
                       call.what;
            },
            runtime::Platform_error::timeout, deferred);
}

void Pending_calls::fail(Pending_call& call, std::string text, runtime::Platform_error code, Deferred& deferred) {
    auto reply = std::move(call.reply);
    // The reply callback runs only when the caller runs `deferred`, not here.
    deferred.push_back([reply, text = std::move(text), code] { reply(runtime::Reply::platform_error(text, code)); });
}

}  // namespace someip
}  // namespace com
}  // namespace ac
