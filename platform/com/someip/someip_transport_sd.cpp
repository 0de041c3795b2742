/*
 * Handles SOME/IP service discovery for the transport: incoming SD datagrams are parsed and each
 * entry (find, offer, stop offer, subscribe, acknowledgement) updates the remote offers, server
 * subscriptions and local offers while m_mutex is held. Work that reaches the runtime or a
 * provider is queued in a Deferred list and run only after that lock is released. Outgoing SD is
 * split into datagrams by sd_parts, sized by sd_bytes and metered against a per-address byte
 * credit (Sd_peer) that grows with what the address sent, so unicast answers to an address stay
 * bounded by its own traffic. Served providers are persisted through an optional store guarded by
 * m_served_store_mutex, always taken before m_mutex, with a change counter to skip redundant
 * writes. offers_changed_locked publishes a snapshot of provider addresses and opens or closes
 * per-provider SD sockets to match the remote offers.
 */
#include "com/someip/someip_transport_impl.h"

namespace ac {
namespace com {
namespace someip {

using namespace transport_detail;

namespace {

/// The messages a list of entries goes out in: long lists in several
/// datagrams, each entry with its own options.
std::vector<Sd_message> sd_parts(const Sd_message& message) {
    // Entries go in chunks of sd_entries_per_message per part. An empty entry list gives no parts.
    // Every option an entry refers to is copied into its part, so an option shared by two entries
    // is stored twice.
    std::vector<Sd_message> parts;
    // If the bound were 2, five entries would give parts holding entries 0-1, 2-3 and 4.
    for (std::size_t first = 0; first < message.entries.size(); first += Someip_bounds::sd_entries_per_message) {
        Sd_message& part = parts.emplace_back();
        const std::size_t last = std::min(message.entries.size(), first + Someip_bounds::sd_entries_per_message);
        for (std::size_t i = first; i < last; ++i) {
            Sd_entry entry = message.entries[i];
            const auto options = message.options_of(entry);
            // All of an entry's options now sit in one contiguous run, so the second run is
            // cleared.
            entry.count_2 = 0;
            entry.count_1 = static_cast<std::uint8_t>(options.size());
            // The run starts where this part's options end so far: with 3 options already copied
            // for earlier entries, this entry's run starts at index 3.
            entry.index_1 = static_cast<std::uint8_t>(part.options.size());
            for (const Sd_option* option : options) {
                part.options.push_back(*option);
            }
            part.entries.push_back(entry);
        }
    }
    return parts;
}

/// The bytes `parts` go out in.
std::size_t sd_bytes(const std::vector<Sd_message>& parts) {
    // Each part is encoded only to measure it. Each part is sent as one message in its own
    // datagram, so the sum of header plus payload per part is what a send costs against an
    // address's credit.
    std::size_t bytes = 0;
    for (const Sd_message& part : parts) {
        bytes += k_header_size + encode_sd(part).size();
    }
    return bytes;
}

}  // namespace

/// Sends a field's current value to one new remote subscriber.
class Someip_transport::Impl::Subscriber_receiver : public Event_receiver {
public:
    // Only a weak reference to Impl is kept, so a receiver held by a provider does not keep the
    // transport alive. The Event_config is held by reference and must outlive the receiver.
    Subscriber_receiver(std::weak_ptr<Impl> impl, Group_key key, const Event_config& event, Server_subscription target)
        : m_impl(std::move(impl)), m_key(key), m_event(event), m_target(target) {}

    // Called from the provider's send_initial_value, which send_initial_values_locked defers until
    // m_mutex is free; this method locks m_mutex itself. The value is queued as the first one for
    // this subscriber, events are sent, and any rearm is posted after the lock is released.
    void receive(const Payload& sample) override {
        auto impl = m_impl.lock();
        // Once the transport is destroyed the sample is dropped.
        if (!impl) {
            return;
        }
        bool rearm = false;
        {
            std::lock_guard<std::mutex> lock(impl->m_mutex);
            Local_offer* offer = impl->m_local_offers.on_wire(m_key.service_id, m_key.instance_id);
            // Between deferral and delivery the offer may have gone, the transport may be
            // stopping, or the subscription may have been dropped by a StopSubscribe or a reboot;
            // each of these drops the value.
            if (offer == nullptr || impl->m_stopping ||
                impl->m_server_subscriptions.find(Subscription_key::of(m_target)) == nullptr) {
                return;
            }
            // A subscription over UDP may have come in a stranger's name: its
            // first values wait until what came from that address pays for them
            // (`pay_first_value_locked`), and go within the rates of events.
            impl->m_events.first(Event_target{m_target.protocol, m_target.subscriber, m_key, m_event.id},
                                 impl->notification_message_locked(*offer->config, m_event, sample),
                                 m_target.protocol == Protocol::udp);
            // send_events_locked reports whether timers need rearming; post_rearm is called only
            // once the mutex is released.
            rearm = impl->send_events_locked();
        }
        if (rearm) {
            impl->post_rearm();
        }
    }

private:
    std::weak_ptr<Impl> m_impl;
    // The service, instance and eventgroup the value belongs to.
    Group_key m_key;
    const Event_config& m_event;
    // A copy of the subscription as accepted; it is looked up again by its key on each receive.
    Server_subscription m_target;
};

// ---- Service discovery

void Someip_transport::Impl::on_sd_datagram(const std::uint8_t* data, std::size_t size, const Peer& from,
                                            bool multicast, bool own_socket) {
    // m_sd_self is this process's SD endpoint; multicast it sent comes back to it.
    if (from == m_sd_self) {
        return;  // our own multicast, looped back
    }
    // Checked before any parsing, so such datagrams cost nothing beyond the refusal.
    if (unanswerable_source(from)) {
        refuse(from, "SD datagram from an address or port that cannot be answered dropped unread");
        return;
    }
    // A split error is reported but does not end handling: messages split before the error are
    // still used, and only an empty result returns.
    const Datagram datagram = split_datagram(data, size);
    if (datagram.error != nullptr) {
        refuse(from, std::string("SD datagram: ") + datagram.error);
    }
    if (datagram.messages.empty()) {
        return;
    }
    // An SD peer puts its entries in one message: a datagram of many would
    // have each answered, as many times as the datagram holds them.
    if (datagram.messages.size() > 1) {
        refuse(from, "SD datagram of " + std::to_string(datagram.messages.size()) +
                         " messages: those after the first ignored");
    }
    // Only the first message is read; any others were refused above.
    const Message_view& view = datagram.messages.front();
    Sd_message message;
    // The header must be an SD header and pass check_sd_header before the payload is parsed; the
    // first error found is the one reported.
    const char* error = is_sd_header(view.header) ? check_sd_header(view.header) : "not an SD message";
    if (error == nullptr) {
        error = parse_sd(view.payload, view.payload_size, message);
    }
    if (error != nullptr) {
        refuse(from, std::string("SD message: ") + error);
        return;
    }
    // Collects runtime handlers and provider calls so that run() executes them after m_mutex is
    // released.
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopping) {
            // The whole datagram size is passed on, so the sender's credit grows by everything it
            // sent, not only by the first message.
            on_sd_message(message, size, view.header.session_id, from, multicast, own_socket, deferred);
        }
    }
    run(deferred);
}

void Someip_transport::Impl::on_sd_message(const Sd_message& message, std::size_t size, std::uint16_t session,
                                           const Peer& from, bool multicast, bool own_socket, Deferred& deferred) {
    // Per-address state, created on first use; it is keyed by address only, not port.
    Sd_peer& peer = sd_peer_locked(from.address);
    // Once a provider's SD socket is open, what it sends comes there; what
    // came on the shared socket before may be read after some of that, and
    // is then older than what was read, no restart.
    if (!multicast && !own_socket && m_provider_sd_sockets.open_for(from) &&
        peer.restarts(from.port, multicast, session, message.reboot)) {
        refuse(from, "SD message of session " + std::to_string(session) +
                         " read after a later one on the provider's own socket: dropped");
        return;
    }
    // Bytes received become credit that unicast SD sent back to this address later spends.
    peer.heard = now();
    peer.credit(size);
    // Tracks the longest TTL the address has ever announced, across all entry kinds.
    for (const auto& entry : message.entries) {
        peer.longest_ttl = std::max(peer.longest_ttl, entry.ttl);
    }
    // rebooted compares port, transport kind, session and reboot flag with what was last seen from
    // this peer.
    if (peer.rebooted(from.port, multicast, session, message.reboot)) {
        trace_limited(Line::rebooted, from, 0, [&] { return nlohmann::json{{"peer", from.to_string()}}; });
        // Connections to its offers end with them.
        remove_remote_offers([&](const Remote_offer& o) { return o.sd_peer == from; }, "peer rebooted", false,
                             deferred);
        // Those its subscriptions named died with its old life, though no
        // FIN may have said so; others from its address may be another's.
        std::set<Peer> named;
        // Every subscription this SD peer held is dropped. Only TCP ones name accepted
        // connections, so only those subscribers are collected for closing.
        m_server_subscriptions.drop_if([&](const Server_subscription& s) {
            if (s.sd_peer == from && s.protocol == Protocol::tcp) {
                named.insert(s.subscriber);
            }
            return s.sd_peer == from;
        });
        // Closing goes through close_later_locked, not done in place while the tables are being
        // walked.
        for (const Peer& subscriber : named) {
            const auto accepted = m_accepted.find(subscriber);
            if (accepted != m_accepted.end()) {
                close_later_locked(accepted->second, "peer rebooted");
            }
        }
    }
    // What came from the sender pays for the acknowledgements of its
    // subscriptions first (entries without options: never more than those),
    // though its offers bring subscriptions before they go out.
    Sd_message acknowledgements;
    // Placeholder entries, one per subscribe with a nonzero TTL (the ones that get an ack or
    // Nack); a StopSubscribe gets no answer. They carry no options, so their encoded size bounds
    // the real reply.
    acknowledgements.entries.resize(
        static_cast<std::size_t>(std::count_if(message.entries.begin(), message.entries.end(), [](const Sd_entry& e) {
            return e.kind() == Entry_type::subscribe_eventgroup && e.ttl > 0;
        })));
    // This reservation is passed to on_offer, so subscriptions sent in answer to offers leave
    // enough credit for the acknowledgements sent after them.
    const std::size_t reserved = sd_bytes(sd_parts(acknowledgements));
    Sd_message reply;
    // Filled by answer_find and sent by answer_finds_locked once all entries are handled.
    Sd_message offers;  // in answer to finds
    for (const auto& entry : message.entries) {
        switch (entry.kind()) {
            case Entry_type::find_service:
                // null: a finder that cannot take unicast
                m_local_offers.answer_find(entry, message.unicast ? &offers : nullptr, sd_peer_locked(from.address),
                                           now());
                break;
            case Entry_type::offer_service:
                // An offer with TTL 0 is a StopOffer.
                if (entry.ttl > 0) {
                    on_offer(message, entry, from, reserved, deferred);
                } else {
                    on_stop_offer(entry, from, deferred);
                }
                break;
            case Entry_type::subscribe_eventgroup:
                on_subscribe(message, entry, from, reply, deferred);
                break;
            case Entry_type::subscribe_eventgroup_ack:
                on_subscribe_ack(entry, from);
                break;
            default:
                break;  // entry types this stack does not use
        }
    }
    // Acks and Nacks go out together after every entry is handled. The result is ignored: if the
    // address cannot afford them, they are not sent.
    send_sd_locked(std::move(reply), &from);
    // Runs before add_group_answers, so finds that do not fit the finder's credit are answered on
    // the group in this same round.
    answer_finds_locked(offers, from);
    Sd_message group_answers;
    m_local_offers.add_group_answers(group_answers, now());
    send_sd_locked(std::move(group_answers), nullptr);
    // Publishes provider changes made by any handler above, then rearms the timers.
    offers_changed_locked();
    rearm_locked();
}

Sd_peer& Someip_transport::Impl::sd_peer_locked(std::uint32_t address) {
    // Creates the entry for an unknown address, stamped with the current time.
    return m_sd_peers.at(address, now());
}

// A TCP connection earns no standing: accepting one costs nothing and
// proves nothing.
bool Someip_transport::Impl::provides_locked(std::uint32_t address) const {
    // Any remote offer whose SD peer has this address counts, answered or not.
    return std::any_of(m_remote_offers.begin(), m_remote_offers.end(),
                       [address](const Remote_offer& offer) { return offer.sd_peer.address == address; });
}

bool Someip_transport::Impl::answered_locked(std::uint32_t address) const {
    // The answered flag is set by on_subscribe_ack when a positive ack arrives.
    return std::any_of(m_remote_offers.begin(), m_remote_offers.end(), [address](const Remote_offer& offer) {
        return offer.sd_peer.address == address && offer.answered;
    });
}

// A provider that answers the process is no stranger: an SD flood that
// drops its answers must not make the process refuse its offers.
bool Someip_transport::Impl::affords_locked(const Peer& to, std::size_t bytes, bool as_consumer) {
    // A consumer sending to a provider that has acknowledged it skips the credit check. Otherwise
    // the address's credit decides. This only checks; spending happens in send_sd_locked.
    return (as_consumer && answered_locked(to.address)) || sd_peer_locked(to.address).affords(bytes, now());
}

void Someip_transport::Impl::offers_changed_locked() {
    // Work is done only when a handler has set m_offers_changed; the flag is cleared first.
    if (!m_offers_changed) {
        return;
    }
    m_offers_changed = false;
    Provider_addresses providers;
    for (const Remote_offer& offer : m_remote_offers) {
        providers.in_use.push_back(offer.sd_peer.address);
        if (offer.served) {
            providers.serving.push_back(offer.sd_peer.address);
        }
    }
    // Sorting and removing duplicates makes the comparison below independent of offer order:
    // offers from A, B and A give in_use {A, B}.
    for (auto* addresses : {&providers.in_use, &providers.serving}) {
        std::sort(addresses->begin(), addresses->end());
        addresses->erase(std::unique(addresses->begin(), addresses->end()), addresses->end());
    }
    {
        std::lock_guard<std::mutex> lock(m_providers_mutex);
        // The snapshot is replaced by a new object, never changed in place, and only when a list
        // differs, so a reader holding the old pointer keeps a consistent view.
        if (m_providers->in_use != providers.in_use || m_providers->serving != providers.serving) {
            m_providers = std::make_shared<const Provider_addresses>(std::move(providers));
        }
    }
    // A provider that answered has the SD it sends read apart from everyone
    // else's, which may flood the port; the socket stays while one message
    // drops its offers and takes them again (a restart).
    for (const Remote_offer& offer : m_remote_offers) {
        if (offer.answered) {
            // An open is asked for every answered offer's SD peer each time this runs.
            open_provider_socket_locked(m_provider_sd_sockets, m_reader, m_sd_self, offer.sd_peer);
        }
    }
    // Closing happens only here, at the end of handling a message, so a socket survives an offer
    // withdrawn and retaken within the same message.
    m_provider_sd_sockets.close_if([this](const Peer& sd_peer) {
        return std::none_of(m_remote_offers.begin(), m_remote_offers.end(),
                            [&](const Remote_offer& offer) { return offer.sd_peer == sd_peer; });
    });
}

bool Someip_transport::Impl::served_locked(Remote_offer& offer) {
    // Raised only when the offer was not yet served, so the serving list is republished.
    m_offers_changed = m_offers_changed || !offer.served;
    if (!m_remote_offers.mark_served(offer)) {
        return false;
    }
    // The counter is what store_served_providers compares with m_served_stored; it moves only when
    // mark_served reports a change.
    ++m_served_changes;
    return true;
}

void Someip_transport::Impl::store_served_providers() {
    // The store mutex is held for the whole call, so writes to the store are serialized; m_mutex
    // is taken inside it, the same order as keep_served_providers and forget_served_providers use.
    std::lock_guard<std::mutex> store_lock(m_served_store_mutex);
    if (!m_served_store) {
        return;
    }
    std::vector<Served_provider> providers;
    std::uint64_t changes = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        changes = m_served_changes;
        if (changes == m_served_stored) {
            return;  // a store since has taken this change
        }
        // Copied while locked; the store itself is written after m_mutex is released.
        providers = m_remote_offers.served_providers();
    }
    guarded([&] { m_served_store->store(providers); });
    // Records which counter value the store now reflects.
    m_served_stored = changes;
}

// Installs the store, loads it, keeps only instances in the deployment, restores them into the
// remote offers, and rewrites the store when the kept list differs from what was loaded. A null
// store clears m_served_store and returns.
void Someip_transport::Impl::keep_served_providers(std::shared_ptr<Served_providers_store> store) {
    Deferred deferred;
    std::size_t restored = 0;
    {
        std::lock_guard<std::mutex> store_lock(m_served_store_mutex);
        m_served_store = std::move(store);
        if (!m_served_store) {
            return;
        }
        std::vector<Served_provider> loaded;
        guarded([&] { loaded = m_served_store->load(); });
        // Of the instances the configuration names, whose places alone the table keeps.
        std::vector<Served_provider> known;
        for (const Served_provider& provider : loaded) {
            const Service_config* config = m_deployment.service_with_id(provider.service_id);
            if (config != nullptr && config->instance_with_id(provider.instance_id) != nullptr) {
                known.push_back(provider);
            }
        }
        restored = known.size();
        std::vector<Served_provider> served;
        std::uint64_t changes = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // restore returns offers it displaced; they are handled as gone with find_again true,
            // so searches for their services restart.
            remote_offers_gone_locked(m_remote_offers.restore(known, now()),
                                      "kept for the provider that served it before the process started", true,
                                      deferred);
            // Read back after restoring, so what is stored reflects what the table accepted.
            served = m_remote_offers.served_providers();
            changes = m_served_changes;
            offers_changed_locked();
            rearm_locked();
        }
        // Loaded entries for unconfigured instances make the lists differ, so the store is
        // rewritten without them; an identical list is not written again.
        if (served != loaded) {
            guarded([&] { m_served_store->store(served); });
        }
        // Set to the counter taken under m_mutex, so the next store_served_providers sees nothing
        // new.
        m_served_stored = changes;
    }
    // The runtime's handlers, with no lock of the transport held.
    run(deferred);
    // restored counts configured entries loaded, not how many the table accepted.
    trace(ara::log::LogLevel::kInfo, "Someip_served_providers_restored",
          {{"instances", restored},
           {"kept_ms", std::chrono::duration_cast<std::chrono::milliseconds>(Someip_bounds::provider_wake).count()}});
}

// Clears every served mark, advances the change counter and forces a republish so the serving list
// empties, then writes an empty list if a store is set.
void Someip_transport::Impl::forget_served_providers() {
    std::lock_guard<std::mutex> store_lock(m_served_store_mutex);
    std::uint64_t changes = 0;
    std::size_t forgotten = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        forgotten = m_remote_offers.served_providers().size();
        m_remote_offers.forget_served();
        // Pre-increment captures the new counter value for m_served_stored.
        changes = ++m_served_changes;
        m_offers_changed = true;
        offers_changed_locked();
    }
    // With no store, the counter still advances and m_served_stored is left as it was.
    if (m_served_store) {
        guarded([&] { m_served_store->store({}); });
        m_served_stored = changes;
    }
    trace(ara::log::LogLevel::kInfo, "Someip_served_providers_forgotten", {{"instances", forgotten}});
}

std::set<std::uint32_t> Someip_transport::Impl::addresses_with_state_locked() const {
    // A std::set removes duplicates and keeps the addresses sorted.
    std::set<std::uint32_t> addresses;
    for (const auto& offer : m_remote_offers) {
        addresses.insert(offer.sd_peer.address);
    }
    // Addresses holding server subscriptions, as the subscription table reports them.
    for (const std::uint32_t holder : m_server_subscriptions.holders()) {
        addresses.insert(holder);
    }
    // Both accepted and outgoing TCP connections are keyed by their remote peer.
    for (const auto* connections : {&m_accepted, &m_client_connections}) {
        for (const auto& connection : *connections) {
            addresses.insert(connection.first.address);
        }
    }
    return addresses;
}

// The finder's address may not have sent the finds in its name: what goes
// there in answer is at most what came from it, so that nobody makes the
// process send a third host more bytes than they spent. An offer is larger
// than a find of it; what does not fit goes to the group, as the answer to
// a find without the unicast flag.
void Someip_transport::Impl::answer_finds_locked(const Sd_message& offers, const Peer& to) {
    // No finds to answer: nothing is sent and no credit is checked.
    if (offers.entries.empty()) {
        return;
    }
    Sd_peer& peer = sd_peer_locked(to.address);
    const Time now = this->now();
    Sd_message answer;
    bool fits = true;  // offers are alike: past one that does not fit, none does
    for (const auto& entry : offers.entries) {
        if (fits) {
            // A trial copy with one more entry is built, its options appended and index_1 pointed
            // at them; count_1 keeps its value from the offers message, which sd_parts recomputes
            // anyway.
            Sd_message more = answer;
            more.entries.push_back(entry);
            more.entries.back().index_1 = static_cast<std::uint8_t>(more.options.size());
            for (const Sd_option* option : offers.options_of(entry)) {
                more.options.push_back(*option);
            }
            // Measured as it would be sent. If the credit were 300 bytes and two offers encode to
            // 280 but three to 340, the third and all later offers go to the group.
            fits = sd_bytes(sd_parts(more)) <= peer.credit();
            if (fits) {
                answer = std::move(more);
                // Records that this address was answered for this instance at this time.
                peer.answered(instance_key(entry.service_id, entry.instance_id), now);
                continue;
            }
        }
        // Marked for the group answer that on_sd_message sends through add_group_answers.
        m_local_offers.answer_on_group(entry.service_id, entry.instance_id, now);
    }
    send_sd_locked(std::move(answer), &to);
}

void Someip_transport::Impl::open_provider_socket_locked(Provider_sockets& sockets, Udp_reader& reader, const Peer& own,
                                                         const Peer& endpoint) {
    if (m_stopping) {
        return;
    }
    // Filled by open when it fails; a null socket with no message is not traced.
    std::string failed;
    if (Endpoint_ptr socket = sockets.open(own, endpoint, failed)) {
        ask_receive_buffer(*socket->socket, own);
        // Reading starts on the socket's executor; reader is captured by reference and must
        // outlive the posted task.
        asio::post(socket->socket->get_executor(), [&reader, socket] { reader.start(socket); });
    } else if (!failed.empty()) {
        trace_limited(Line::socket_failed, endpoint, 0, [&] {
            return nlohmann::json{
                {"socket", own.to_string()},
                {"provider", endpoint.to_string()},
                {"error", failed},
                {"then", &sockets == &m_provider_sd_sockets
                             ? "what the provider sends comes on the shared SD socket"
                             : "what the provider sends comes on the consuming port's shared socket"}};
        });
    }
}

// Checks run in order: unknown services are ignored silently, then instance and major version, the
// endpoint's address, port 0, TCP connect back-off and the current keeper, before the offer is
// taken.
void Someip_transport::Impl::on_offer(const Sd_message& message, const Sd_entry& entry, const Peer& from,
                                      std::size_t reserved, Deferred& deferred) {
    const Service_config* config = m_deployment.service_with_id(entry.service_id);
    if (config == nullptr) {
        return;  // a service this process does not use
    }
    const Instance_config* instance = config->instance_with_id(entry.instance_id);
    if (instance == nullptr || entry.major_version != config->major_version) {
        refuse(from, "offer of " + config->interface + " instance " + hex16(entry.instance_id) + " major version " +
                         std::to_string(entry.major_version) + " not in the configuration");
        return;
    }
    Peer endpoint;
    // A peer speaks for its own address only: requests and subscriptions
    // are never sent to a third party on its word.
    if (!endpoint_of(message, entry, config->protocol, endpoint) || endpoint.address != from.address) {
        refuse(from, "offer of " + config->interface + " without one endpoint option of its own address");
        return;
    }
    if (endpoint.port == 0) {
        refuse(from, "offer of " + config->interface + " naming port 0, which cannot be reached");
        return;
    }
    const Time now = this->now();
    // A TTL of k_ttl_infinite is tracked by the infinite flag; the expiry is still computed from
    // it.
    const Time expiry = now + std::chrono::seconds(entry.ttl);
    // Back-off applies only when this offer would open a new TCP connection.
    const bool connects = config->protocol == Protocol::tcp && m_client_connections.count(endpoint) == 0;
    const auto wait = connects ? m_connect_backoff.wait(endpoint.address, now) : Clock::duration{};
    if (wait > Clock::duration::zero()) {
        refuse(from, "offer of " + config->interface + " on " + endpoint.to_string() +
                         " not taken: a connection to its host was tried and served no purpose yet, the next is "
                         "tried in " +
                         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + " ms");
        return;
    }
    // An instance offered, alive and not restarted keeps its provider: another
    // host takes it over once it is withdrawn, runs out or restarts, and, of a
    // provider that served this process, only once it has served too or its
    // provider stayed away for `provider_return`.
    if (const auto keeper = m_remote_offers.keeper(config->id, instance->id, from.address, now)) {
        const std::string holder = keeper->sd_peer.to_string();
        refuse(from,
               "offer of " + config->interface + " instance " + instance->name +
                   (keeper->until == Time::max() ? ", which " + holder + " offers"
                                                 : " not taken: kept " + in_ms(keeper->until - now) + " more for " +
                                                       holder + ", which served this process, to come back"));
        return;
    }
    Remote_offer* known = m_remote_offers.find(config->id, instance->id);
    // The same instance from another endpoint or SD peer: the old offer is removed first and this
    // one is handled as new. If subscribing then fails, the old one stays removed.
    if (known != nullptr && (known->endpoint != endpoint || known->sd_peer != from)) {
        remove_remote_offers([&](const Remote_offer& o) { return &o == known; }, "offered elsewhere", false, deferred);
        known = nullptr;
    }
    // Every offer renews the subscriptions made on it; one that cannot
    // (they would send its address more than came from it) is not taken.
    Remote_offer offered{config, instance, endpoint, from, expiry, entry.ttl == k_ttl_infinite};
    const bool is_new = known == nullptr;
    // unsent_only is false: every group in use on the instance is subscribed again, which renews
    // it.
    if (!subscribe_offer_locked(is_new ? offered : *known, false, reserved)) {
        refuse(from, "offer of " + config->interface + " instance " + instance->name +
                         " not taken: answering it would send its address more than came from it, beyond its "
                         "allowance");
        return;
    }
    if (is_new) {
        known = &m_remote_offers.add(offered);
        m_offers_changed = true;
    }
    // Expiry and infinite flag are renewed for known and new offers alike.
    known->expiry = expiry;
    known->infinite = entry.ttl == k_ttl_infinite;
    if (is_new) {
        // A new UDP offer gets a dedicated socket from the client UDP port to the provider's
        // endpoint.
        if (config->protocol == Protocol::udp) {
            open_provider_socket_locked(m_provider_sockets, m_client_reader,
                                        Peer{m_unicast.to_uint(), m_client_udp->port}, endpoint);
        }
        // An instance of the service was found, so its find is stopped.
        m_finds.stop(config->id);
        trace_limited(Line::found, from, instance_key(config->id, instance->id), [&] {
            return nlohmann::json{
                {"service", config->interface}, {"instance", instance->name}, {"endpoint", endpoint.to_string()}};
        });
        // Searches for this interface are told through the deferred handlers.
        announce_locked(config->interface, deferred);
    }
}

void Someip_transport::Impl::on_stop_offer(const Sd_entry& entry, const Peer& from, Deferred& deferred) {
    // Only offers from this exact SD peer, address and port, are withdrawn.
    remove_remote_offers(
        [&](const Remote_offer& o) {
            return o.config->id == entry.service_id && o.instance->id == entry.instance_id && o.sd_peer == from;
        },
        "stop offer", false, deferred);
}

void Someip_transport::Impl::on_subscribe(const Sd_message& message, const Sd_entry& entry, const Peer& from,
                                          Sd_message& reply, Deferred& deferred) {
    // The answer starts as a copy of the subscribe entry with option runs cleared; a TTL of 0
    // later turns it into a Nack.
    Sd_entry answer = entry;
    answer.type = static_cast<std::uint8_t>(Entry_type::subscribe_eventgroup_ack);
    answer.index_1 = answer.index_2 = answer.count_1 = answer.count_2 = 0;
    const Local_offer* offer = m_local_offers.on_wire(entry.service_id, entry.instance_id);
    const Group_key key{entry.service_id, entry.instance_id, entry.eventgroup_id};
    // The eventgroup is known only if some event of the local offer's configuration belongs to it.
    const bool group_known =
        offer != nullptr && std::any_of(offer->config->events.begin(), offer->config->events.end(),
                                        [&](const Event_config& e) { return e.eventgroup == entry.eventgroup_id; });
    Peer subscriber;
    const bool has_endpoint = offer != nullptr && endpoint_of(message, entry, offer->config->protocol, subscriber);
    // A StopSubscribe gets no reply: no answer is added to reply.
    if (entry.ttl == 0) {  // StopSubscribe: with its endpoint, or all of that peer's
        m_server_subscriptions.drop_if(key, from.address, [&](const Server_subscription& s) {
            return s.sd_peer == from && (!has_endpoint || s.subscriber == subscriber);
        });
        return;
    }
    const Subscription_key where{key, subscriber, from};
    // Without an endpoint the subscription counts as new; the refusal below catches it.
    const bool is_new = !has_endpoint || m_server_subscriptions.find(where) == nullptr;
    const Time expiry = now() + std::chrono::seconds(entry.ttl);
    // Events go only to the address the subscription came from, and to a port that can be reached.
    std::optional<std::string> refusal;
    Server_subscription_table::Insertion insertion;
    // Starts as UDP and not sent; the offer's protocol is set only once the subscription is
    // accepted.
    Server_subscription subscription{key, Protocol::udp, subscriber, from, expiry, entry.ttl == k_ttl_infinite, false};
    if (!group_known || entry.major_version != offer->config->major_version) {
        // An empty refusal means refused with no reason appended; std::optional tells it apart
        // from no refusal.
        refusal = "";
    } else if (!has_endpoint || subscriber.address != from.address) {
        refusal = ": no endpoint option of its own address";
    } else if (subscriber.port == 0) {
        refusal = ": naming port 0, which cannot be reached";
    } else if (is_new && m_server_subscriptions.of(key, from.address).size() >= Someip_bounds::subscriber_endpoints) {
        // Accepted subscriptions name the sender's address: these are all it holds of the group.
        refusal = ": no room for another endpoint of its address";
    } else if (is_new) {
        subscription.protocol = offer->config->protocol;
        // The first values go out once the acknowledgements have (deferred).
        subscription.initial_sent = subscription.protocol == Protocol::udp || m_accepted.count(subscriber) != 0;
        // The table may accept by displacing another subscription, reported below.
        insertion = m_server_subscriptions.insert(subscription);
        if (insertion.inserted) {
            m_events.join(subscription.protocol, subscriber, key);
        } else {
            refusal = ": the table of " + std::to_string(Someip_bounds::server_subscriptions) +
                      " subscriptions is full, and no address there stands lower than its own or holds two more";
        }
    }
    if (refusal) {
        refuse(from, "subscription to " + hex16(entry.service_id) + "." + hex16(entry.instance_id) + " eventgroup " +
                         hex16(entry.eventgroup_id) + " refused" + *refusal);
        // A Nack is the acknowledgement entry with TTL 0.
        answer.ttl = 0;  // Nack
        reply.entries.push_back(answer);
        return;
    }
    reply.entries.push_back(answer);
    if (!is_new) {
        // An existing subscription is only renewed: no new join and no initial values.
        m_server_subscriptions.renew(where, expiry, entry.ttl == k_ttl_infinite);
        return;
    }
    if (insertion.displaced) {
        const Server_subscription& dropped = *insertion.displaced;
        trace_limited(Line::dropped, dropped.sd_peer, instance_key(dropped.group.service_id, dropped.group.instance_id),
                      [&] {
                          return nlohmann::json{
                              {"peer", dropped.sd_peer.to_string()},
                              {"subscriber", dropped.subscriber.to_string()},
                              {"service", hex16(dropped.group.service_id)},
                              {"instance", hex16(dropped.group.instance_id)},
                              {"eventgroup", hex16(dropped.group.eventgroup)},
                              {"reason",
                               "dropped for a new one of an address that stands higher, or holds two "
                               "fewer: the table of " +
                                   std::to_string(Someip_bounds::server_subscriptions) + " subscriptions is full"}};
                      });
    }
    if (subscription.initial_sent) {
        // The first values leave through the deferred list, after the acknowledgements.
        send_initial_values_locked(subscription, deferred);
    }
}

void Someip_transport::Impl::on_subscribe_ack(const Sd_entry& entry, const Peer& from) {
    // Acks for an unknown instance, or from an SD peer other than the offer's, are ignored.
    Remote_offer* offer = m_remote_offers.find(entry.service_id, entry.instance_id);
    if (offer == nullptr || offer->sd_peer != from) {
        return;
    }
    offer->unanswered_since = Time::max();  // a refusal, too, shows that the provider is there
    if (entry.ttl > 0) {
        // Sets the change flag when first answered, so the provider's own SD socket is opened on
        // the next republish.
        m_offers_changed = m_offers_changed || !offer->answered;
        offer->answered = true;
        // A subscription over a connection acknowledged: the connection served its purpose.
        const auto connection = m_client_connections.find(offer->endpoint);
        // Back-off is cleared only for a TCP offer whose connection is still open.
        if (offer->config->protocol == Protocol::tcp && connection != m_client_connections.end() &&
            connection->second->is_open()) {
            m_connect_backoff.proven(offer->endpoint.address);
        }
    }
    // Acks for groups this process no longer holds are not traced.
    if (m_groups.count(Group_key{entry.service_id, entry.instance_id, entry.eventgroup_id}) == 0) {
        return;
    }
    if (entry.ttl == 0) {
        trace_limited(Line::nacked, from, instance_key(entry.service_id, entry.instance_id), [&] {
            return nlohmann::json{{"service", offer->config->interface},
                                  {"instance", offer->instance->name},
                                  {"eventgroup", entry.eventgroup_id},
                                  {"peer", from.to_string()}};
        });
    }
}

// For each event of the subscription's eventgroup, a receiver is created and the provider's
// send_initial_value is deferred. The receiver locks m_mutex in receive, so the call must run
// after this lock is released.
void Someip_transport::Impl::send_initial_values_locked(const Server_subscription& subscription, Deferred& deferred) {
    const Local_offer* offer = m_local_offers.on_wire(subscription.group.service_id, subscription.group.instance_id);
    if (offer == nullptr) {
        return;
    }
    for (const auto& event : offer->config->events) {
        if (event.eventgroup != subscription.group.eventgroup) {
            continue;
        }
        auto provider = offer->provider;
        // shared_from_this gives the receiver its weak reference to Impl.
        auto receiver =
            std::make_shared<Subscriber_receiver>(shared_from_this(), subscription.group, event, subscription);
        const std::uint16_t index = event.index;
        deferred.push_back([provider, receiver, index] { provider->send_initial_value(index, *receiver); });
    }
}

void Someip_transport::Impl::deliver_initial_values_locked(const Tcp_connection_ptr& connection, Deferred& deferred) {
    // take_initial_due returns the subscriptions of this remote whose first values were held, as
    // on_subscribe left them for unconnected TCP subscribers.
    for (const Server_subscription& subscription : m_server_subscriptions.take_initial_due(connection->remote())) {
        send_initial_values_locked(subscription, deferred);
    }
}

bool Someip_transport::Impl::send_sd_locked(Sd_message message, const Peer* unicast_to, std::size_t reserved,
                                            bool as_consumer) {
    // Nothing to send counts as sent, with no credit checked.
    if (message.entries.empty()) {
        return true;
    }
    // A counter started again looks like a reboot of this process to its
    // peer: one is kept per address for as long as the peer is known.
    Sd_peer* peer = unicast_to != nullptr ? &sd_peer_locked(unicast_to->address) : nullptr;
    Sd_relation* relation = peer != nullptr ? &peer->unicast : &m_multicast_relation;
    const Peer to = unicast_to ? *unicast_to : m_sd_group;
    std::vector<Sd_message> parts = sd_parts(message);
    // The whole message plus reserved must be affordable before any part is sent, so a message
    // goes out whole or not at all: e.g. 120 bytes of parts and 40 reserved must fit together.
    if (peer != nullptr && !affords_locked(*unicast_to, sd_bytes(parts) + reserved, as_consumer)) {
        return false;
    }
    for (Sd_message& part : parts) {
        part.reboot = relation->reboot;
        // Every outgoing SD message sets the unicast flag.
        part.unicast = true;
        const Header header = make_header(k_sd_service_id, k_sd_method_id, Message_type::notification,
                                          k_sd_interface_version, 0, relation->session);
        // Advanced after the header is built, so each part carries its own session number.
        relation->advance();
        const Bytes payload = encode_sd(part);
        Bytes datagram;
        append_message(datagram, header, payload.data(), payload.size());
        send_datagram_to(m_sd_socket.native_handle(), to, datagram, "SD");
        if (peer != nullptr) {
            // Only unicast is charged; multicast spends no peer's credit.
            peer->spend(datagram.size(), now());
        }
    }
    return true;
}

bool Someip_transport::Impl::subscribe_offer_locked(Remote_offer& offer, bool unsent_only, std::size_t reserved) {
    // Selects groups of this offer's instance that have users and, when unsent_only is set, have
    // not been sent yet.
    const auto named = [&](const std::pair<const Group_key, Client_group>& group) {
        return group.first.service_id == offer.config->id && group.first.instance_id == offer.instance->id &&
               group.second.users > 0 && (group.second.unsent || !unsent_only);
    };
    // With unsent_only and nothing pending, nothing is sent and nothing is charged.
    if (unsent_only && std::none_of(m_groups.begin(), m_groups.end(), named)) {
        return true;
    }
    Peer own{m_unicast.to_uint(), m_client_udp->port};
    if (offer.config->protocol == Protocol::tcp) {
        const bool opens = m_client_connections.count(offer.endpoint) == 0;
        // Only opening a new connection is charged: its cost plus the reservation must be
        // affordable.
        if (opens && !affords_locked(offer.sd_peer, Someip_bounds::connect_cost + reserved, true)) {
            return false;
        }
        const Tcp_connection_ptr connection = client_connection_locked(offer.endpoint);
        if (connection == nullptr) {
            return false;  // the host waits out its back-off
        }
        if (opens) {
            // Charged once the connection exists, so a refused connect costs nothing.
            sd_peer_locked(offer.sd_peer.address).spend(Someip_bounds::connect_cost, now());
        }
        if (!connection->is_open()) {
            // Returns true without clearing the unsent flags, so a later call with unsent_only
            // sends these groups.
            return true;  // subscribed once connected: the subscription names the connection
        }
        // Over TCP the subscription names the connection's local endpoint instead of the UDP port.
        own = connection->local();
    }
    std::vector<std::uint16_t> eventgroups;
    for (const auto& group : m_groups) {
        if (named(group)) {
            eventgroups.push_back(group.first.eventgroup);
        }
    }
    if (eventgroups.empty()) {
        return true;
    }
    // Subscriptions use the configured SD TTL; a refusal on credit leaves the groups unsent.
    if (!send_subscriptions_locked(offer, own, eventgroups, m_deployment.service_discovery.ttl_s, reserved)) {
        return false;
    }
    for (auto& group : m_groups) {
        if (named(group)) {
            group.second.unsent = false;
        }
    }
    // Time::max means no answer is awaited; only the first unanswered send sets the time, so
    // resubscribing does not move it.
    if (offer.unanswered_since == Time::max()) {
        offer.unanswered_since = now();
    }
    return true;
}

void Someip_transport::Impl::stop_subscription_locked(const Remote_offer& offer, const Group_key& key) {
    // Over TCP without a connection nothing is sent.
    Peer own{m_unicast.to_uint(), m_client_udp->port};
    if (offer.config->protocol == Protocol::tcp) {
        const auto connection = m_client_connections.find(offer.endpoint);
        if (connection == m_client_connections.end()) {
            return;
        }
        own = connection->second->local();
    }
    // A TTL of 0 makes these StopSubscribe entries; the send result is ignored.
    send_subscriptions_locked(offer, own, {key.eventgroup}, 0);
}

bool Someip_transport::Impl::send_subscriptions_locked(const Remote_offer& offer, const Peer& own,
                                                       const std::vector<std::uint16_t>& eventgroups, std::uint32_t ttl,
                                                       std::size_t reserved) {
    Sd_message message;
    // One endpoint option is shared by every entry; sd_parts later copies it into each entry's
    // run.
    message.options.push_back(endpoint_option(offer.config->protocol, own));
    for (const std::uint16_t eventgroup : eventgroups) {
        Sd_entry entry = eventgroup_entry(Entry_type::subscribe_eventgroup, offer.config->id, offer.instance->id,
                                          offer.config->major_version, ttl, eventgroup);
        entry.count_1 = 1;  // the endpoint option, first of the message
        message.entries.push_back(entry);
    }
    return send_sd_locked(std::move(message), &offer.sd_peer, reserved, true);
}

// ---- Remote offers and searches

void Someip_transport::Impl::remote_offers_gone_locked(const std::vector<Remote_offer>& gone, const std::string& reason,
                                                       bool find_again, Deferred& deferred) {
    // Any gone offer marks the provider lists for republishing.
    m_offers_changed = m_offers_changed || !gone.empty();
    std::set<const Service_config*> changed;
    std::set<Peer> endpoints;
    for (const Remote_offer& offer : gone) {
        changed.insert(offer.config);
        endpoints.insert(offer.endpoint);
        trace_limited(Line::lost, offer.sd_peer, instance_key(offer.config->id, offer.instance->id), [&] {
            return nlohmann::json{
                {"service", offer.config->interface}, {"instance", offer.instance->name}, {"reason", reason}};
        });
        for (auto& group : m_groups) {
            if (group.first.service_id == offer.config->id && group.first.instance_id == offer.instance->id) {
                group.second.field_values.clear();
            }
        }
        m_pending.fail_if(
            [&](const Pending_call& call) {
                return call.service_id == offer.config->id && call.instance_id == offer.instance->id;
            },
            [&](const Pending_call& call) { return "Service no longer offered (" + reason + ") for " + call.what; },
            Platform_error::not_reachable, deferred);
    }
    // Each service is handled once, however many of its instances went.
    for (const Service_config* config : changed) {
        if (find_again) {
            start_finding_locked(*config);
        }
        announce_locked(config->interface, deferred);
    }
    // The connection to, or the socket for, an endpoint no offer names any more is let go.
    for (const Peer& endpoint : endpoints) {
        // An endpoint still named by another offer keeps its connection and socket.
        if (m_remote_offers.names(endpoint)) {
            continue;
        }
        const auto connection = m_client_connections.find(endpoint);
        if (connection != m_client_connections.end()) {
            close_later_locked(connection->second, reason);
            m_client_connections.erase(connection);
        }
        m_provider_sockets.close(endpoint);
    }
}

void Someip_transport::Impl::announce_locked(const std::string& service, Deferred& deferred) {
    for (const auto& entry : m_searches) {
        if (entry.second.service == service) {
            // The callback is copied out and run later, after the lock is released.
            auto changed = entry.second.changed;
            deferred.push_back([changed] { (*changed)(); });
        }
    }
}

void Someip_transport::Impl::start_finding_locked(const Service_config& service) {
    // A find starts only if something searches this interface, no remote offer of it is known, and
    // no find for it runs yet.
    const bool searched = std::any_of(m_searches.begin(), m_searches.end(),
                                      [&](const auto& entry) { return entry.second.service == service.interface; });
    const bool known = std::any_of(m_remote_offers.begin(), m_remote_offers.end(),
                                   [&](const Remote_offer& o) { return o.config == &service; });
    if (!searched || known || m_finds.searching(service.id)) {
        return;
    }
    m_finds.start(service.id, random_initial_delay_locked(now()));
}

Time Someip_transport::Impl::random_initial_delay_locked(Time now) {
    const auto& sd = m_deployment.service_discovery;
    // Uniform over both bounds inclusive, which requires initial_delay_min_ms <=
    // initial_delay_max_ms: with 10 and 100, the find starts 10 to 100 ms from now.
    std::uniform_int_distribution<std::uint32_t> delay(sd.initial_delay_min_ms, sd.initial_delay_max_ms);
    return now + std::chrono::milliseconds(delay(m_random));
}

}  // namespace someip
}  // namespace com
}  // namespace ac
