/*
 * Reads what comes in on the transport's UDP endpoints and connections, and builds the answers and
 * events it sends. A datagram goes from `Udp_reader` to `on_datagram`, which splits it and hands
 * each message to `dispatch`, and that picks `on_request`, `on_notification` or `on_response` by
 * message type. Each of these reads or changes the tables under `m_mutex` and collects the
 * provider, receivers or reply handler to call, then calls them with the lock let go, inside
 * `guarded`. Over UDP, every answer is paid from the bytes of what it answers through
 * `m_answer_budgets`, and error answers are also bounded by `m_refusal_answers`. Events leave
 * `m_events` through `send_events_locked` and `send_notification_locked`, which expect `m_mutex`
 * to be held.
 */
#include "com/someip/someip_transport_impl.h"

// The messages of the transport: what comes in on its endpoints and
// connections, and the answers and events it sends.

namespace ac {
namespace com {
namespace someip {

using namespace transport_detail;

// ---- Incoming messages

Udp_reader::Handlers Someip_transport::Impl::udp_handlers() {
    // The lambdas give the reader the clock, the room `m_requests` has for a sender, the current
    // provider addresses, and the paths for a datagram that is read, one refused unread, and a
    // failed `recvmmsg`; all of them capture `this`.
    return Udp_reader::Handlers{
        [this] { return now(); },
        [this](std::uint32_t address, bool senior) { return m_requests.has_room(address, senior); },
        [this] {
            // Only the pointer is guarded here, because the set behind it is const. A socket
            // thread keeps the set it took even when a newer one is put in its place, and it never
            // needs `m_mutex`.
            std::lock_guard<std::mutex> lock(m_providers_mutex);
            return m_providers;
        },
        [this](const Endpoint_ptr& endpoint, const Peer& from, const std::uint8_t* data, std::size_t size,
               bool senior) { return on_datagram(endpoint, from, data, size, senior); },
        [this](const Endpoint_ptr& endpoint, const Peer& from, const std::uint8_t* data, std::size_t size, bool senior,
               const char* reason) { refuse_unread(endpoint, from, data, size, senior, reason); },
        [this](const Endpoint_ptr& endpoint, int error) {
            // The line is keyed by the socket's own address and port, so one failing socket is
            // traced within `m_lines` and cannot flood the log.
            const Peer own{m_unicast.to_uint(), endpoint->port};
            trace_limited(Line::socket_failed, own, 0, [&] {
                return nlohmann::json{
                    {"socket", own.to_string()}, {"what", "recvmmsg"}, {"error", posix::ErrorName(error)}};
            });
        }};
}

Datagram_read Someip_transport::Impl::on_datagram(const Endpoint_ptr& endpoint, const Peer& from,
                                                  const std::uint8_t* data, std::size_t size, bool senior) {
    // A datagram on a provider's own SD socket is SD traffic: it counts as one message read, and
    // none earned.
    if (endpoint->role == Udp_role::sd_of_provider) {
        on_sd_datagram(data, size, from, false, true);
        return Datagram_read{1, 0};
    }
    // Nothing is read and nothing is answered, since any answer would go nowhere or to many hosts
    // at once.
    if (unanswerable_source(from)) {
        refuse(from, "datagram from an address or port that cannot be answered dropped unread");
        return Datagram_read{};
    }
    const Datagram datagram = split_datagram(data, size);
    // The extra messages are refused with a single line for the whole datagram, not one line for
    // each message.
    if (datagram.messages.size() > Someip_bounds::messages_per_datagram) {
        refuse(from, "datagram of " + std::to_string(datagram.messages.size()) + " messages: those after the first " +
                         std::to_string(Someip_bounds::messages_per_datagram) + " dropped");
    }
    const std::size_t read = std::min(datagram.messages.size(), Someip_bounds::messages_per_datagram);
    // Each answer is paid first by the bytes of what it answers.
    Source source{Protocol::udp, from, endpoint, nullptr, size, senior};
    std::size_t earned = 0;
    for (std::size_t i = 0; i < read; ++i) {
        const std::size_t bytes = k_header_size + datagram.messages[i].payload_size;
        source.bytes -= std::min(source.bytes, bytes);
        // Each message's answer is paid only by that message's own bytes, not by the rest of the
        // datagram.
        earned +=
            dispatch(datagram.messages[i], Source{Protocol::udp, from, endpoint, nullptr, bytes, senior}) ? 1U : 0U;
    }
    // This happens when there was no split error, or when the error lay beyond the messages that
    // were read. Past this point the malformed tail counts as one more message read, and its
    // header is answered with `malformed_message` if it could be read and may be answered.
    if (datagram.error == nullptr || read < datagram.messages.size()) {
        return Datagram_read{read, earned};
    }
    refuse(from, datagram.error);
    if (datagram.bad_header_read && unanswerable(datagram.bad) == nullptr) {
        send_error(source, datagram.bad, Platform_error::malformed_message);
    }
    return Datagram_read{read + 1, earned};
}

void Someip_transport::Impl::refuse_unread(const Endpoint_ptr& endpoint, const Peer& from, const std::uint8_t* data,
                                           std::size_t size, bool senior, const char* reason) {
    trace_limited(Line::refused, from, 0, [&] {
        return nlohmann::json{{"peer", from.to_string()},
                              {"reason", std::string("datagram refused unread: ") + reason}};
    });
    // An error answer is tried only when a whole header fits and both the sender and the header
    // may be answered. Its `Source` carries the full datagram size, so the answer is paid from the
    // whole datagram.
    if (size >= k_header_size && !unanswerable_source(from)) {
        const Header header = read_header(data);
        if (unanswerable(header) == nullptr) {
            send_error(Source{Protocol::udp, from, endpoint, nullptr, size, senior}, header, Platform_error::not_ready);
        }
    }
}

bool Someip_transport::Impl::dispatch(const Message_view& message, const Source& source) {
    // The TP flag is masked out so that a segment still reaches its type's case. Notification and
    // response segments then fall out of the switch to the refusal at the end; request segments go
    // on to `on_request`.
    const auto type = static_cast<std::uint8_t>(message.header.message_type & ~k_tp_flag);
    // SOME/IP-TP is not reassembled: a segment is never taken for a whole
    // message (a request's is answered E_WRONG_MESSAGE_TYPE).
    const bool segment = (message.header.message_type & k_tp_flag) != 0;
    // A type outside these cases also falls out of the switch to the refusal. Only requests can
    // return true.
    switch (static_cast<Message_type>(type)) {
        case Message_type::request:
        case Message_type::request_no_return:
            return on_request(message, source);
        case Message_type::notification:
            if (!segment) {
                on_notification(message, source);
                return false;
            }
            break;
        case Message_type::response:
        case Message_type::error:
            if (!segment) {
                on_response(message, source);
                return false;
            }
            break;
    }
    refuse(source.peer, "message type " + hex16(message.header.message_type) + " of " +
                            hex16(message.header.service_id) + "." + hex16(message.header.method_id));
    return false;
}

bool Someip_transport::Impl::serving_locked(std::uint32_t address) const {
    // This is a linear scan of the remote offers. An address counts when any served offer's SD
    // peer is at that address.
    return std::any_of(m_remote_offers.begin(), m_remote_offers.end(), [address](const Remote_offer& offer) {
        return offer.served && offer.sd_peer.address == address;
    });
}

bool Someip_transport::Impl::on_request(const Message_view& message, const Source& source) {
    const Header& header = message.header;
    const std::string what = hex16(header.service_id) + "." + hex16(header.method_id);
    // No method here is fire-and-forget, and errors go to none of these.
    if (const char* silent = unanswerable(header)) {
        refuse(source.peer, std::string(silent) + " " + what + " dropped");
        return false;
    }
    std::optional<Platform_error> refused;
    std::shared_ptr<Service_provider> provider;
    std::uint16_t index = 0;
    Request_kind kind;
    {
        // The checks run in a fixed order, and the first one that fails picks the error code. The
        // provider and method index are copied out, so that the provider is called only after the
        // lock is let go.
        std::lock_guard<std::mutex> lock(m_mutex);
        const Local_offer* offer =
            source.endpoint ? m_local_offers.on_endpoint(source.endpoint.get(), header.service_id) : nullptr;
        const Method_config* method = offer ? offer->config->method_with_id(header.method_id) : nullptr;
        if (header.protocol_version != k_protocol_version) {
            refused = Platform_error::wrong_protocol_version;
        } else if (offer == nullptr || m_stopping) {
            refused = Platform_error::unknown_service;
        } else if (header.interface_version != offer->config->major_version) {
            refused = Platform_error::wrong_interface_version;
        } else if (method == nullptr) {
            refused = Platform_error::unknown_method;
        } else if ((header.message_type & k_tp_flag) != 0) {
            refused = Platform_error::wrong_message_type;  // SOME/IP-TP is not supported
        } else {
            // A provider that serves the process stands by what it does for
            // it; others' Sets, which only write, have places of their own.
            const bool serving = serving_locked(source.peer.address);
            // A stranger calling a method that only writes gets `Request_kind{false, true}`, and
            // such a request earns no standing. A provider that serves the process never counts as
            // writing.
            kind = Request_kind{source.senior || serving, !serving && offer->provider->writes(method->index)};
            // When `admit` refuses, the request is answered `not_ready`. Each admitted request is
            // balanced by exactly one `answered` call, made from the reply handler.
            if (!m_requests.admit(source.peer.address, kind)) {
                refused = Platform_error::not_ready;
            } else {
                provider = offer->provider;
                index = method->index;
            }
        }
    }
    if (refused) {
        refuse(source.peer, std::string(return_code_name(static_cast<std::uint8_t>(*refused))) + " for " + what);
        send_error(source, header, *refused);
        return false;
    }
    // The reply may come after the transport is gone, so the handler holds it weakly. The
    // `answered` flag makes only the first reply count, so a provider that replies twice, or
    // replies and then throws, is answered once.
    std::weak_ptr<Impl> weak = shared_from_this();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    const Reply_handler reply = [weak, source, header, answered, kind](Reply answer) {
        auto self = weak.lock();
        if (!self || answered->exchange(true)) {
            return;
        }
        self->m_requests.answered(source.peer.address, kind);
        self->answer(source, header, answer);
    };
    // A provider that throws still has its request answered, and the I/O thread goes on.
    guarded([&] { provider->call(index, Payload(message.payload, message.payload + message.payload_size), reply); },
            [&](const char* failure) { reply(Reply::platform_error(failure)); });
    // Only a request that reads earns standing; one that writes does not.
    return !kind.write;
}

void Someip_transport::Impl::on_notification(const Message_view& message, const Source& source) {
    const Header& header = message.header;
    std::vector<std::shared_ptr<Event_receiver>> receivers;
    std::shared_ptr<const Payload> sample;
    std::string refusal;
    bool store = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Service_config* config = m_deployment.service_with_id(header.service_id);
        Remote_offer* offer = nullptr;
        // An offer matches only when its config is the one for this service, its endpoint is the
        // sender, and the protocol is the one it came on. A notification from any other address or
        // protocol finds no offer.
        for (auto& candidate : m_remote_offers) {
            if (candidate.config == config && candidate.endpoint == source.peer &&
                config->protocol == source.protocol) {
                offer = &candidate;
                break;
            }
        }
        const Event_config* event = config ? config->event_with_id(header.method_id) : nullptr;
        if (offer == nullptr || event == nullptr) {
            refusal = "notification " + hex16(header.service_id) + "." + hex16(header.method_id) +
                      " from an endpoint that offers no such event";
        } else if (header.protocol_version != k_protocol_version || header.interface_version != config->major_version ||
                   header.return_code != 0) {
            refusal = "notification " + hex16(header.service_id) + "." + hex16(header.method_id) +
                      " with a wrong protocol version, interface version or return code";
        } else {
            const auto group = m_groups.find(Group_key{config->id, offer->instance->id, event->eventgroup});
            if (group == m_groups.end()) {
                // The lock guard is let go on return. A group that is gone means the process is no
                // longer subscribed, so the notification is dropped without a refusal.
                return;  // no longer subscribed
            }
            // `served_locked` only reports that a store is due; the store itself runs after the
            // lock is let go, as its contract asks.
            store = served_locked(*offer);
            sample = std::make_shared<const Payload>(message.payload, message.payload + message.payload_size);
            // The latest value of each field is kept on its group, by event id.
            if (event->field) {
                group->second.field_values[event->id] = sample;
            }
            // Receivers are matched by event index, interface and instance name. All of them get
            // the same shared sample once the lock is let go.
            for (const auto& entry : m_subscriptions) {
                const Subscription& s = entry.second;
                if (s.event == event->index && s.service == config->interface &&
                    s.instance.to_string() == offer->instance->name) {
                    receivers.push_back(s.receiver);
                }
            }
        }
    }
    if (!refusal.empty()) {
        refuse(source.peer, refusal);
        return;
    }
    if (store) {
        store_served_providers();
    }
    for (const auto& receiver : receivers) {
        guarded([&] { receiver->receive(*sample); });
    }
}

void Someip_transport::Impl::on_response(const Message_view& message, const Source& source) {
    const Header& header = message.header;
    Reply_handler handler;
    std::string what;
    bool store = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // `take_reply` removes the pending call, so a second reply with the same session finds
        // nothing and is refused.
        auto pending =
            m_pending.take_reply(header, m_deployment.client_id, source.protocol, source.peer, source.connection.get());
        if (pending) {
            handler = std::move(pending->reply);
            what = std::move(pending->what);
            Remote_offer* offer = m_remote_offers.find(pending->service_id, pending->instance_id);
            if (offer != nullptr && offer->endpoint == source.peer) {
                // The first answer from a provider sets `m_offers_changed`, so that
                // `offers_changed_locked` runs again for it.
                m_offers_changed = m_offers_changed || !offer->answered;
                offer->answered = true;
                // A platform error any stack gives without serving anything.
                const std::uint8_t code = header.return_code;
                // Only a well-versioned OK response or an application error counts as the provider
                // having served; a platform error proves nothing.
                if (header.protocol_version == k_protocol_version &&
                    ((header.type() == Message_type::response && code == 0) ||
                     (code >= k_first_application_error && code <= k_last_application_error))) {
                    store = served_locked(*offer);
                }
            }
            if (source.connection) {
                // A reply that comes over a connection clears that host's back-off.
                m_connect_backoff.proven(source.peer.address);  // the connection served its purpose
            }
        }
    }
    if (!handler) {
        refuse(source.peer, "reply " + hex16(header.service_id) + "." + hex16(header.method_id) + " session " +
                                hex16(header.session_id) + " that no call waits for");
        return;
    }
    if (store) {
        store_served_providers();
    }
    Reply reply;
    const std::uint8_t code = header.return_code;
    // An error message whose return code is 0, or a code past `wrong_message_type`, is handed on
    // as `not_ok`; lower codes are passed through as their own platform error.
    if (header.protocol_version != k_protocol_version) {
        reply = Reply::platform_error(
            "Reply with protocol version " + std::to_string(header.protocol_version) + " to " + what,
            Platform_error::wrong_protocol_version);
    } else if (header.type() == Message_type::response && code == 0) {
        reply.payload.assign(message.payload, message.payload + message.payload_size);
    } else if (code >= k_first_application_error && code <= k_last_application_error) {
        reply.kind = Reply::Kind::application_error;
        reply.return_code = static_cast<std::uint8_t>(code - k_first_application_error);
        reply.payload.assign(message.payload, message.payload + message.payload_size);
    } else {
        const auto platform = code == 0 || code > static_cast<std::uint8_t>(Platform_error::wrong_message_type)
                                  ? Platform_error::not_ok
                                  : static_cast<Platform_error>(code);
        reply = Reply::platform_error(std::string(return_code_name(code)) + " (" + hex16(code) + ") from " + what,
                                      platform);
    }
    guarded([&] { handler(std::move(reply)); });
}

// ---- Sending

void Someip_transport::Impl::answer(const Source& source, const Header& request, const Reply& reply) {
    // The answer keeps the request's ids and session, and starts out as an OK response.
    Header header = request;
    header.message_type = static_cast<std::uint8_t>(Message_type::response);
    header.return_code = 0;
    const Payload* payload = &reply.payload;
    const Payload none;
    switch (reply.kind) {
        case Reply::Kind::ok:
            break;
        case Reply::Kind::application_error:
            header.message_type = static_cast<std::uint8_t>(Message_type::error);
            // An application code that does not fit the wire's application range cannot be
            // encoded, so it goes as `not_ok` with no payload.
            if (reply.return_code <= k_last_application_error - k_first_application_error) {
                header.return_code = static_cast<std::uint8_t>(k_first_application_error + reply.return_code);
            } else {
                trace(ara::log::LogLevel::kError, "Someip_application_error_unmapped",
                      {{"code", reply.return_code}, {"method", hex16(request.method_id)}});
                header.return_code = static_cast<std::uint8_t>(Platform_error::not_ok);
                payload = &none;
            }
            break;
        case Reply::Kind::platform_error:
            header.message_type = static_cast<std::uint8_t>(Message_type::error);
            header.return_code =
                reply.return_code == 0 ? static_cast<std::uint8_t>(Platform_error::not_ok) : reply.return_code;
            payload = &none;
            break;
    }
    // A UDP reply whose header and payload together exceed 65507 bytes cannot fit one datagram, so
    // it is sent as a bare `not_ok` error instead.
    if (source.protocol == Protocol::udp && k_header_size + payload->size() > k_max_udp_message) {
        trace(
            ara::log::LogLevel::kError, "Someip_reply_too_large",
            {{"service", hex16(request.service_id)}, {"method", hex16(request.method_id)}, {"bytes", payload->size()}});
        header.message_type = static_cast<std::uint8_t>(Message_type::error);
        header.return_code = static_cast<std::uint8_t>(Platform_error::not_ok);
        payload = &none;
    }
    Bytes message;
    append_message(message, header, payload->data(), payload->size());
    // A request may come in the name of a host that did not send it: what
    // goes there beyond what came from it is bounded by its allowance.
    if (source.protocol == Protocol::udp &&
        !m_answer_budgets.spend(source.peer.address, source.bytes, message.size(), now())) {
        refuse(source.peer, "answer of " + std::to_string(message.size()) + " bytes to " + hex16(request.service_id) +
                                "." + hex16(request.method_id) +
                                " beyond what came from the address and its allowance");
        send_error(source, request, Platform_error::not_ready);
        return;
    }
    send_to(source, message);
}

void Someip_transport::Impl::send_error(const Source& source, Header header, Platform_error code) {
    // Answering every refusal would cost a flood's sender more time than
    // refusing it; over TCP the connection's own bounds hold.
    // A senior sender's are answered within its own rate, whatever a flood
    // of others takes of all: a tester refused is told so, not left waiting.
    if (source.protocol == Protocol::udp &&
        (!m_refusal_answers.take(source.peer.address, now(), source.senior) ||
         !m_answer_budgets.spend(source.peer.address, source.bytes, k_header_size, now()))) {
        return;
    }
    header.message_type = static_cast<std::uint8_t>(Message_type::error);
    header.return_code = static_cast<std::uint8_t>(code);
    // The protocol version is set to this process's own, even when the request came with a wrong
    // one.
    header.protocol_version = k_protocol_version;
    Bytes message;
    append_message(message, header, nullptr, 0);
    send_to(source, message);
}

bool Someip_transport::Impl::send_to(const Source& source, const Bytes& bytes) {
    if (source.protocol == Protocol::udp) {
        // A UDP answer leaves from the socket the request came in on, so its source port is the
        // one the sender used. The answer counts as sent when no error number comes back.
        return send_datagram_to(source.endpoint->socket->native_handle(), source.peer, bytes, "answer") == 0;
    }
    // Over TCP the bytes are copied into a shared buffer for the connection's send queue.
    return source.connection->send(std::make_shared<const Bytes>(bytes));
}

int Someip_transport::Impl::send_datagram_to(int socket, const Peer& to, const Bytes& bytes, const char* what) {
    // This returns 0 or an error number. Failures are traced within `m_lines`, under one line per
    // peer.
    const int error = send_datagram(socket, to, bytes);
    if (error != 0) {
        trace_limited(Line::send_failed, to, 0, [&] {
            return nlohmann::json{{"peer", to.to_string()}, {"what", what}, {"error", posix::ErrorName(error)}};
        });
    }
    return error;
}

std::shared_ptr<const Bytes> Someip_transport::Impl::notification_message_locked(const Service_config& service,
                                                                                 const Event_config& event,
                                                                                 const Payload& sample) {
    // One session counter is shared by all notifications. It wraps from `0xFFFF` to 1, so session
    // 0 is never used.
    m_notification_session =
        static_cast<std::uint16_t>(m_notification_session == 0xFFFF ? 1 : m_notification_session + 1);
    const Header header =
        make_header(service.id, event.id, Message_type::notification, service.major_version, 0, m_notification_session);
    auto message = std::make_shared<Bytes>();
    append_message(*message, header, sample.data(), sample.size());
    return message;
}

bool Someip_transport::Impl::send_events_locked() {
    if (m_stopping) {
        return false;
    }
    // First values in answer to a subscription are paid from the subscriber's SD credit through
    // `pay_first_value_locked`.
    const auto pay = [this](const Peer& subscriber, std::size_t bytes, Time at) {
        return pay_first_value_locked(subscriber, bytes, at);
    };
    for (const Event_queue::Due& event : m_events.take(now(), standing_subscribers_locked(), pay)) {
        send_notification_locked(event);
    }
    // The caller rearms the timer when this returns true.
    return m_events.next_due() < m_armed_for;
}

std::vector<std::uint32_t> Someip_transport::Impl::standing_subscribers_locked() const {
    std::vector<std::uint32_t> standing;
    const auto add = [&standing](std::uint32_t address) {
        if (std::find(standing.begin(), standing.end(), address) == standing.end()) {
            standing.push_back(address);
        }
    };
    // Serving costs a provider more than subscribing costs anyone; the
    // seniors stand by time alone.
    for (const Remote_offer& offer : m_remote_offers) {
        if (offer.served) {
            add(offer.sd_peer.address);
        }
    }
    for (const std::uint32_t address : m_server_subscriptions.seniors(Someip_bounds::senior_subscribers)) {
        add(address);
    }
    return standing;
}

Time Someip_transport::Impl::pay_first_value_locked(const Peer& subscriber, std::size_t bytes, Time now) {
    Sd_peer& peer = sd_peer_locked(subscriber.address);
    // A value larger than the credit and the allowance together goes once
    // both are whole, and spends them: so every subscriber gets it.
    const Time paid = peer.affordable_at(std::min(bytes, peer.credit() + Someip_bounds::sd_allowance), now);
    if (paid <= now) {
        peer.spend(bytes, now);
        return now;
    }
    // The later time is returned, and the queue holds the value until then.
    refuse(subscriber, "first value of " + std::to_string(bytes) + " bytes to " + subscriber.to_string() + " waits " +
                           in_ms(paid - now) + ": more than came from its address, beyond its allowance");
    return paid;
}

void Someip_transport::Impl::subscription_dropped_locked(const Server_subscription& subscription) {
    // If any subscription listed for the group and address names the same endpoint and protocol,
    // the queued events stay.
    for (const Server_subscription& other :
         m_server_subscriptions.of(subscription.group, subscription.subscriber.address)) {
        if (other.subscriber == subscription.subscriber && other.protocol == subscription.protocol) {
            return;
        }
    }
    m_events.forget(subscription.protocol, subscription.subscriber, subscription.group);
}

void Someip_transport::Impl::send_notification_locked(const Event_queue::Due& event) {
    // When the service instance is no longer offered locally, the event is dropped.
    const Local_offer* offer = m_local_offers.on_wire(event.target.group.service_id, event.target.group.instance_id);
    if (offer == nullptr) {
        return;
    }
    if (event.target.protocol == Protocol::udp) {
        // A UDP notification too large for one datagram is traced and dropped, not sent.
        if (event.message->size() > k_max_udp_message) {
            trace(ara::log::LogLevel::kError, "Someip_notification_too_large",
                  {{"service", offer->service},
                   {"event", hex16(event.target.event_id)},
                   {"bytes", event.message->size()}});
            return;
        }
        send_datagram_to(offer->endpoint->socket->native_handle(), event.target.subscriber, *event.message, "event");
        return;
    }
    // Over TCP the event goes only to an accepted connection keyed by the subscriber's endpoint;
    // when there is none, it is dropped.
    const auto connection = m_accepted.find(event.target.subscriber);
    if (connection != m_accepted.end()) {
        connection->second->send(event.message);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
