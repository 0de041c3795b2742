/*
 * Runs the SOME/IP transport behind Someip_transport: it binds the sockets, starts the I/O threads
 * and stops them, and carries out the runtime's offers, finds, subscriptions, notifications and
 * calls. The constructor binds the served and consuming UDP sockets, a TCP acceptor when a service
 * uses TCP, and one SD socket for unicast and one for the group; start queues the first reads and
 * starts two threads, one running m_io and one running m_client_io. Each runtime operation changes
 * the shared tables under m_mutex and gathers callbacks into a Deferred list, which runs only
 * after the lock is released. Work on the timer is posted to m_io, and on_timer sends what is due
 * and arms the timer again. Someip_transport owns Impl through a shared_ptr and forwards each call
 * to it.
 */
#include "com/someip/someip_transport.h"

#include "com/someip/someip_transport_impl.h"
#include "posix/socket_calls.h"

#include <cerrno>
#include <ifaddrs.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ac {
namespace com {
namespace someip {

namespace transport_detail {

// Moves the fields into the process-wide Trace_logger, so each caller builds its fields once and
// hands them over.
void trace(ara::log::LogLevel level, const char* record, nlohmann::json fields) {
    runtime::Trace_logger::instance().trace(level, record, std::move(fields));
}

}  // namespace transport_detail

using namespace transport_detail;

namespace {

asio::ip::address_v4 unicast_of(const Deployment& deployment) {
    boost::system::error_code error;
    const auto unicast = asio::ip::make_address_v4(deployment.unicast, error);
    if (error || unicast.is_unspecified() || unicast.is_multicast()) {
        throw Start_error("unicast address \"" + deployment.unicast + "\" is not the IPv4 address of an interface");
    }
    return unicast;
}

}  // namespace

// ---- Set-up and end

Someip_transport::Impl::Impl(Deployment deployment, std::function<Time()> clock)
    : m_deployment(std::move(deployment)),
      m_clock(std::move(clock)),
      m_unicast(unicast_of(m_deployment)),
      m_work(asio::make_work_guard(m_io)),
      m_client_work(asio::make_work_guard(m_client_io)),
      m_sd_socket(m_io),
      m_sd_multicast_socket(m_io),
      m_sd_buffer(k_udp_buffer),
      m_sd_multicast_buffer(k_udp_buffer),
      m_timer(m_io) {
    // The same error code is reused by every check and set-up step below; each step runs only
    // while it is still clear.
    boost::system::error_code error;
    const auto group = asio::ip::make_address_v4(m_deployment.service_discovery.multicast, error);
    if (error || !group.is_multicast()) {
        throw Start_error("SD address \"" + m_deployment.service_discovery.multicast + "\" is not a multicast group");
    }
    // The unicast SD endpoint and the group share the configured SD port and differ only in
    // address.
    const std::uint16_t sd_port = m_deployment.service_discovery.port;
    m_sd_self = Peer{m_unicast.to_uint(), sd_port};
    m_sd_group = Peer{group.to_uint(), sd_port};

    // The limited broadcast is always listed. Further down, each IPv4 interface in the unicast's
    // own subnet adds its directed broadcast. unanswerable_source consults this list.
    m_broadcasts.push_back(asio::ip::address_v4::broadcast().to_uint());
    ifaddrs* interfaces = nullptr;
    // When getifaddrs fails, only the limited broadcast is kept and the start goes on.
    if (::getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* it = interfaces; it != nullptr; it = it->ifa_next) {
            // Skips entries that have no address or netmask, and any that are not IPv4 (for
            // example AF_INET6 or AF_PACKET entries).
            if (it->ifa_addr == nullptr || it->ifa_netmask == nullptr || it->ifa_addr->sa_family != AF_INET) {
                continue;
            }
            const std::uint32_t own = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
            const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr);
            // Point-to-point subnets (/31, /32) have no broadcast address.
            if ((own & mask) == (m_unicast.to_uint() & mask) && ~mask > 1U) {
                m_broadcasts.push_back((own & mask) | ~mask);
            }
        }
        ::freeifaddrs(interfaces);
    }

    // Each socket is bound to its own io_context: served requests are read on the someip-io thread
    // and replies to calls on the someip-client thread. open_udp throws Start_error, so a port
    // that cannot be bound ends construction.
    m_udp = open_udp(m_deployment.udp_port, m_io, Udp_role::served);
    m_client_udp = open_udp(m_deployment.client_udp_port, m_client_io, Udp_role::consuming);
    const bool any_tcp = std::any_of(m_deployment.services.begin(), m_deployment.services.end(),
                                     [](const Service_config& s) { return s.protocol == Protocol::tcp; });
    // m_tcp stays null when no service is configured as TCP; start and endpoint_for are the places
    // that use it.
    if (any_tcp) {
        m_tcp = open_tcp(m_deployment.tcp_port);
    }

    // Unicast SD is received on the process's own address, the group on a
    // socket of its own. Both share the port with the host's other SD
    // sockets, which other stacks commonly bind on 0.0.0.0: a socket without
    // address reuse would keep them off the port, or this process.
    const auto fail = [&](const std::string& what, const Peer& where) {
        throw Start_error("cannot " + what + " " + where.to_string() + " for service discovery: " + error.message());
    };
    // The fail lambda holds error by reference, so the message it throws names the step that
    // failed. The open, reuse and bind steps are reported together as "bind".
    m_sd_socket.open(udp::v4(), error);
    if (!error) {
        m_sd_socket.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        m_sd_socket.bind(udp_endpoint(m_sd_self), error);
    }
    if (error) {
        fail("bind", m_sd_self);
    }
    // Group datagrams leave through the unicast's interface. With loopback on, they also reach the
    // SD sockets of other processes on this host.
    m_sd_socket.set_option(asio::ip::multicast::outbound_interface(m_unicast), error);
    if (!error) {
        m_sd_socket.set_option(asio::ip::multicast::enable_loopback(true), error);
    }
    if (error) {
        fail("send to", m_sd_group);
    }
    // Binds the group socket to the group address itself, then joins the group on the unicast's
    // interface. Any of the four steps failing is reported as "join".
    m_sd_multicast_socket.open(udp::v4(), error);
    if (!error) {
        m_sd_multicast_socket.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        m_sd_multicast_socket.bind(udp_endpoint(m_sd_group), error);
    }
    if (!error) {
        m_sd_multicast_socket.set_option(asio::ip::multicast::join_group(group, m_unicast), error);
    }
    if (error) {
        fail("join", m_sd_group);
    }
    // The receive buffers are asked for only after both binds have succeeded. A smaller grant is
    // logged, not thrown.
    ask_receive_buffer(m_sd_socket, m_sd_self);
    ask_receive_buffer(m_sd_multicast_socket, m_sd_group);
}

// Both threads hold a shared_ptr to Impl, so the last owner can be released on one of them.
// Joining there would mean waiting for itself, so a thread still joinable is detached instead.
Someip_transport::Impl::~Impl() {
    // Only when the last owner let go on one of the threads themselves.
    for (posix::NamedThread* thread : {&m_thread, &m_client_thread}) {
        if (thread->joinable()) {
            thread->detach();
        }
    }
}

// Needs Impl to be owned by a shared_ptr already, because the threads take shared_from_this. The
// Someip_transport constructor creates it that way before calling start. keep_reserve runs before
// the first accept is queued.
void Someip_transport::Impl::start() {
    keep_reserve();
    // The readers and SD receives are queued on their contexts before the threads exist; each
    // context starts handling them once its thread calls run.
    m_reader.start(m_udp);
    m_client_reader.start(m_client_udp);
    if (m_tcp) {
        accept_tcp(m_tcp);
    }
    // Both SD sockets read on m_io, so all SD handling happens on the someip-io thread.
    receive_sd(m_sd_socket, m_sd_buffer, m_sd_sender, false);
    receive_sd(m_sd_multicast_socket, m_sd_multicast_buffer, m_sd_multicast_sender, true);
    // The thread keeps the state alive while it runs.
    m_thread = posix::NamedThread("someip-io", [self = shared_from_this()] {
        self->ask_priority("someip-io");
        self->m_io.run();
    });
    m_client_thread = posix::NamedThread("someip-client", [self = shared_from_this()] {
        self->ask_priority("someip-client");
        self->m_client_io.run();
    });
    trace(ara::log::LogLevel::kInfo, "Someip_transport_started",
          {{"unicast", m_unicast.to_string()},
           {"udp_port", udp_port()},
           {"tcp_port", tcp_port()},
           {"client_udp_port", client_udp_port()},
           {"sd", m_sd_group.to_string()}});
}

// m_stopping is set first, under the lock. After that on_timer returns at once, offer opens no
// endpoint, notify sends nothing on the wire, and call refuses remote calls.
void Someip_transport::Impl::shutdown() {
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        Sd_message withdrawal;
        // Only offers that are on the wire are withdrawn. Their entries are gathered into a single
        // message that is sent once.
        for (const auto& offer : m_local_offers) {
            if (offer.on_wire()) {
                m_local_offers.add_entry(withdrawal, offer, 0);
            }
        }
        send_sd_locked(std::move(withdrawal), nullptr);
        // Stops the subscription of each client group whose remote offer is still known; groups
        // without an offer have nothing on the wire to stop.
        for (const auto& group : m_groups) {
            if (Remote_offer* offer = m_remote_offers.find(group.first.service_id, group.first.instance_id)) {
                stop_subscription_locked(*offer, group.first);
            }
        }
        // Every pending call fails with not_reachable. Its reply handler is queued in deferred and
        // runs after the lock is released, so a handler may call back into the transport without
        // blocking on m_mutex.
        m_pending.fail_if([](const Pending_call&) { return true; },
                          [](const Pending_call&) { return "SOME/IP transport stopped"; },
                          Platform_error::not_reachable, deferred);
    }
    run(deferred);
    // Both contexts are stopped before any join, so that run returns on each thread. A thread that
    // is itself running shutdown skips its own join.
    m_io.stop();
    m_client_io.stop();
    for (posix::NamedThread* thread : {&m_thread, &m_client_thread}) {
        if (thread->joinable() && thread->get_id() != std::this_thread::get_id()) {
            thread->join();
        }
    }
}

// A port of 0 lets the kernel choose one. The chosen port is read back from local_endpoint after
// the bind, so endpoint->port always holds the real one.
Endpoint_ptr Someip_transport::Impl::open_udp(std::uint16_t port, asio::io_context& io, Udp_role role) {
    auto endpoint = std::make_shared<Local_endpoint>();
    endpoint->protocol = Protocol::udp;
    endpoint->role = role;
    endpoint->socket = std::make_unique<udp::socket>(io);
    boost::system::error_code error;
    endpoint->socket->open(udp::v4(), error);
    if (!error) {
        endpoint->socket->bind(udp::endpoint(m_unicast, port), error);
    }
    // The providers' sockets join the consuming port once it is bound: a
    // port another process holds still refuses the start, and only sockets
    // of this user may join (SO_REUSEPORT), not any process that asks for
    // address reuse.
    if (!error && role == Udp_role::consuming) {
        // The option's result becomes the same error code as the open and bind steps, so the
        // single throw below reports any of the three.
        const int failed = posix::SetSocketOption(endpoint->socket->native_handle(), SOL_SOCKET, SO_REUSEPORT, 1);
        error.assign(failed, boost::system::system_category());
    }
    if (error) {
        throw Start_error("cannot bind UDP " + Peer{m_unicast.to_uint(), port}.to_string() + ": " + error.message());
    }
    endpoint->port = endpoint->socket->local_endpoint().port();
    ask_receive_buffer(*endpoint->socket, Peer{m_unicast.to_uint(), endpoint->port});
    return endpoint;
}

// A failed setpriority is logged only the first time across both threads, because
// m_priority_reported is shared and exchange lets only one caller see false. The thread keeps its
// priority and runs on.
void Someip_transport::Impl::ask_priority(const char* thread) {
    // A socket's thread that the machine's other work holds back drains it
    // slower than a flood fills it, and the kernel then drops without regard
    // to standing; its work under a flood is bounded by the triage.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), k_io_nice) != 0 &&
        !m_priority_reported.exchange(true)) {
        trace(ara::log::LogLevel::kInfo, "Someip_thread_priority_kept",
              {{"thread", thread}, {"nice", k_io_nice}, {"error", posix::ErrorName(errno)}});
    }
}

void Someip_transport::Impl::ask_receive_buffer(udp::socket& socket, const Peer& where) {
    // A configured size of 0 leaves the kernel's default buffer untouched and logs nothing.
    if (m_deployment.udp_receive_buffer == 0) {
        return;
    }
    const int asked = static_cast<int>(m_deployment.udp_receive_buffer);
    const Receive_buffer result = someip::ask_receive_buffer(socket.native_handle(), asked);
    // Logs at most once per Impl, whichever socket falls short first: either the call failed, or
    // the kernel granted less than was asked.
    if ((result.error != 0 || result.granted < asked) && !m_buffer_reported.exchange(true)) {
        nlohmann::json fields{{"socket", where.to_string()},
                              {"asked", asked},
                              {"granted", result.granted},
                              {"what",
                               "bursts beyond what is granted are lost; net.core.rmem_max caps it (or "
                               "udp_receive_buffer of ZUL_COM_CONFIG asks for less)"}};
        if (result.error != 0) {
            fields["error"] = std::string(result.failed) + ": " + posix::ErrorName(result.error);
        }
        trace(ara::log::LogLevel::kWarn, "Someip_receive_buffer_reduced", std::move(fields));
    }
}

bool Someip_transport::Impl::unanswerable_source(const Peer& from) const {
    const asio::ip::address_v4 address(from.address);
    return from.port == 0 || address.is_unspecified() || address.is_multicast() ||
           std::find(m_broadcasts.begin(), m_broadcasts.end(), from.address) != m_broadcasts.end();
}

// Each TCP endpoint gets its own acceptor and its own accept_delay timer, both on m_io. Any failed
// step throws Start_error, like open_udp.
Endpoint_ptr Someip_transport::Impl::open_tcp(std::uint16_t port) {
    auto endpoint = std::make_shared<Local_endpoint>();
    endpoint->protocol = Protocol::tcp;
    endpoint->acceptor = std::make_unique<tcp::acceptor>(m_io);
    endpoint->accept_delay = std::make_unique<asio::steady_timer>(m_io);
    boost::system::error_code error;
    endpoint->acceptor->open(tcp::v4(), error);
    if (!error) {
        endpoint->acceptor->set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        endpoint->acceptor->bind(tcp::endpoint(m_unicast, port), error);
    }
    if (!error) {
        endpoint->acceptor->listen(asio::socket_base::max_listen_connections, error);
    }
    if (!error) {
        endpoint->acceptor->non_blocking(true, error);  // for the accept into the reserve
    }
    if (error) {
        throw Start_error("cannot listen on TCP " + Peer{m_unicast.to_uint(), port}.to_string() + ": " +
                          error.message());
    }
    endpoint->port = endpoint->acceptor->local_endpoint().port();
    return endpoint;
}

Endpoint_ptr Someip_transport::Impl::endpoint_for(const Service_config& service, const Instance_config& instance) {
    // An instance without own_port shares the transport's main socket for its protocol.
    if (!instance.own_port) {
        return service.protocol == Protocol::udp ? m_udp : m_tcp;
    }
    // Instances with port 0 get a port each; a configured port is shared by
    // the instances of different services that name it.
    const std::uint32_t owner =
        instance.port == 0 ? (std::uint32_t{service.id} << 16U) | instance.id : std::uint32_t{0};
    // Example: service 0x1234 with instance 1 on port 0 gets the owner 0x12340001, so each such
    // instance opens a port of its own. A configured port 30501 gets owner 0, so the key (udp,
    // 30501, 0) is shared by every instance that names it.
    const auto key = std::make_tuple(service.protocol, instance.port, owner);
    auto found = m_instance_endpoints.find(key);
    if (found != m_instance_endpoints.end()) {
        return found->second;
    }
    Endpoint_ptr endpoint;
    try {
        endpoint = service.protocol == Protocol::udp ? open_udp(instance.port, m_io, Udp_role::served)
                                                     : open_tcp(instance.port);
    } catch (const Start_error& e) {
        trace(ara::log::LogLevel::kError, "Someip_offer_not_on_wire",
              {{"service", service.interface}, {"instance", instance.name}, {"what", e.what()}});
        return nullptr;
    }
    m_instance_endpoints.emplace(key, endpoint);
    // The reader or acceptor is started on m_io, where the I/O for the other sockets of m_io runs.
    // endpoint_for itself is called under m_mutex from offer.
    asio::post(m_io, [this, endpoint] {
        if (endpoint->protocol == Protocol::udp) {
            m_reader.start(endpoint);
        } else {
            accept_tcp(endpoint);
        }
    });
    return endpoint;
}

// Runs a loop for one SD socket. The next receive is queued only after on_sd_datagram has
// returned, so the shared buffer and sender are never overwritten while a datagram is being
// handled. An error other than operation_aborted skips that datagram and keeps the loop going;
// operation_aborted ends it.
void Someip_transport::Impl::receive_sd(udp::socket& socket, Bytes& buffer, udp::endpoint& sender, bool multicast) {
    socket.async_receive_from(
        asio::buffer(buffer), sender,
        [this, &socket, &buffer, &sender, multicast](const boost::system::error_code& error, std::size_t size) {
            if (error == asio::error::operation_aborted) {
                return;
            }
            if (!error) {
                on_sd_datagram(buffer.data(), size, peer_of(sender), multicast);
            }
            receive_sd(socket, buffer, sender, multicast);
        });
}

// ---- The runtime's operations

void Someip_transport::Impl::offer(const std::string& service, const Instance_id& instance,
                                   std::shared_ptr<Service_provider> provider) {
    // The offer is replaced: any earlier offer of the instance is removed before the new one is
    // added.
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_local_offers.remove(service, instance);
        Local_offer offer{service, instance, provider, nullptr, nullptr, nullptr, {}};
        offer.config = m_deployment.service(service);
        offer.instance_config = offer.config ? offer.config->instance_named(instance.to_string()) : nullptr;
        // An instance missing from the configuration is still added as a local offer, with config
        // set to null, so the process's own callers and subscribers reach the provider. It just
        // never goes on the wire.
        if (offer.instance_config == nullptr) {
            trace(ara::log::LogLevel::kError, "Someip_offer_not_on_wire",
                  {{"service", service},
                   {"instance", instance.to_string()},
                   {"what", "not in the configuration (ZUL_COM_CONFIG)"}});
            offer.config = nullptr;
        } else if (!m_stopping) {
            offer.endpoint = endpoint_for(*offer.config, *offer.instance_config);
        }
        // The first announcement comes after a random initial delay; post_rearm below moves the
        // timer if that time is earlier than the one it waits for.
        Sd_schedule fresh;
        fresh.next = random_initial_delay_locked(now());
        offer.schedule = m_local_offers.initial_schedule(fresh);
        m_local_offers.add(std::move(offer));
        // Subscribers that waited for this instance get the current values now.
        for (const auto& entry : m_subscriptions) {
            const Subscription& subscription = entry.second;
            if (subscription.service == service && subscription.instance == instance) {
                auto receiver = subscription.receiver;
                const std::uint16_t event = subscription.event;
                deferred.push_back([provider, receiver, event] { provider->send_initial_value(event, *receiver); });
            }
        }
        announce_locked(service, deferred);
    }
    post_rearm();
    run(deferred);
}

void Someip_transport::Impl::stop_offer(const std::string& service, const Instance_id& instance) {
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An instance that was never offered, or was already stopped, is ignored.
        Local_offer* offer = m_local_offers.find(service, instance);
        if (offer == nullptr) {
            return;
        }
        // The withdrawal and the subscription drop read offer->config and offer->instance_config,
        // so they run before remove.
        if (offer->on_wire()) {
            Sd_message withdrawal;
            m_local_offers.add_entry(withdrawal, *offer, 0);
            send_sd_locked(std::move(withdrawal), nullptr);
            const std::uint16_t service_id = offer->config->id;
            const std::uint16_t instance_id = offer->instance_config->id;
            m_server_subscriptions.drop_if([&](const Server_subscription& s) {
                return s.group.service_id == service_id && s.group.instance_id == instance_id;
            });
        }
        m_local_offers.remove(service, instance);
        announce_locked(service, deferred);
    }
    run(deferred);
}

std::vector<Instance_id> Someip_transport::Impl::offered_instances(const std::string& service,
                                                                   const Instance_id& pattern) {
    // Collects local and remote offers of the service. Each instance appears once, found by a
    // linear search of the result, and an any-pattern matches all.
    std::vector<Instance_id> found;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto add = [&](const Instance_id& instance) {
        if ((pattern.is_any() || instance == pattern) &&
            std::find(found.begin(), found.end(), instance) == found.end()) {
            found.push_back(instance);
        }
    };
    for (const auto& offer : m_local_offers) {
        if (offer.service == service) {
            add(offer.instance);
        }
    }
    for (const auto& offer : m_remote_offers) {
        if (offer.config->interface == service) {
            add(Instance_id(offer.instance->name));
        }
    }
    return found;
}

std::uint64_t Someip_transport::Impl::start_find(const std::string& service, std::function<void()> changed) {
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_next_id is shared by searches and subscriptions, so every id this Impl returns is
        // distinct across both.
        id = m_next_id++;
        m_searches.emplace(id, Search{service, std::make_shared<std::function<void()>>(std::move(changed))});
        // A service missing from the configuration is still recorded as a search, but no find goes
        // on the wire for it.
        if (const Service_config* config = m_deployment.service(service)) {
            start_finding_locked(*config);
        }
    }
    post_rearm();
    return id;
}

void Someip_transport::Impl::stop_find(std::uint64_t search) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_searches.find(search);
    if (found == m_searches.end()) {
        return;
    }
    const std::string service = found->second.service;
    m_searches.erase(found);
    // The finds on the wire for a service stop only when its last search ends. An unknown search
    // id is ignored.
    const bool still_searched = std::any_of(m_searches.begin(), m_searches.end(),
                                            [&](const auto& entry) { return entry.second.service == service; });
    const Service_config* config = m_deployment.service(service);
    if (!still_searched && config != nullptr) {
        m_finds.stop(config->id);
    }
}

std::uint64_t Someip_transport::Impl::subscribe(const std::string& service, const Instance_id& instance,
                                                std::uint16_t event, std::shared_ptr<Event_receiver> receiver) {
    Deferred deferred;
    std::uint64_t id;
    bool rearm = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_next_id++;
        m_subscriptions.emplace(id, Subscription{service, instance, event, receiver});
        // A local offer answers at once with the provider's current value, queued for after the
        // unlock.
        if (Local_offer* offer = m_local_offers.find(service, instance)) {
            auto provider = offer->provider;
            deferred.push_back([provider, receiver, event] { provider->send_initial_value(event, *receiver); });
        }
        const Service_config* config = m_deployment.service(service);
        const Instance_config* instance_config = config ? config->instance_named(instance.to_string()) : nullptr;
        const Event_config* event_config = config ? config->event_at(event) : nullptr;
        if (instance_config != nullptr && event_config != nullptr) {
            const Group_key key{config->id, instance_config->id, event_config->eventgroup};
            Client_group& group = m_groups[key];
            ++group.users;
            Remote_offer* remote = m_remote_offers.find(key.service_id, key.instance_id);
            // Only a group's first user starts a subscription on the wire. m_subscriptions_due is
            // set only when none is already pending, so groups subscribed within
            // k_subscription_gathering of each other go out together in on_timer.
            if (group.users == 1 && remote != nullptr) {
                group.unsent = true;
                if (m_subscriptions_due == Time::max()) {
                    m_subscriptions_due = now() + k_subscription_gathering;
                    rearm = m_subscriptions_due < m_armed_for;
                }
            }
            const auto value = group.field_values.find(event_config->id);
            // A later user of a group gets the field value the group already holds. The first user
            // gets none here, because the group has not received a value yet.
            if (group.users > 1 && event_config->field && value != group.field_values.end()) {
                auto sample = value->second;
                deferred.push_back([receiver, sample] { receiver->receive(*sample); });
            }
        } else if (m_local_offers.find(service, instance) == nullptr) {
            trace(ara::log::LogLevel::kError, "Someip_subscription_not_on_wire",
                  {{"service", service},
                   {"instance", instance.to_string()},
                   {"event", event},
                   {"what", "no event id or instance id in the configuration (ZUL_COM_CONFIG)"}});
        }
    }
    if (rearm) {
        post_rearm();
    }
    run(deferred);
    return id;
}

void Someip_transport::Impl::unsubscribe(std::uint64_t subscription) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_subscriptions.find(subscription);
    if (found == m_subscriptions.end()) {
        return;
    }
    const Subscription gone = found->second;
    m_subscriptions.erase(found);
    const Service_config* config = m_deployment.service(gone.service);
    const Instance_config* instance = config ? config->instance_named(gone.instance.to_string()) : nullptr;
    const Event_config* event = config ? config->event_at(gone.event) : nullptr;
    // A subscription without configured instance or event had no group, so removing it from
    // m_subscriptions is all there is to do.
    if (instance == nullptr || event == nullptr) {
        return;
    }
    const Group_key key{config->id, instance->id, event->eventgroup};
    const auto group = m_groups.find(key);
    // The group lives while its user count stays above zero. Only the last unsubscribe erases it
    // and stops the subscription at the remote offer.
    if (group == m_groups.end() || --group->second.users > 0) {
        return;
    }
    m_groups.erase(group);
    if (Remote_offer* remote = m_remote_offers.find(key.service_id, key.instance_id)) {
        stop_subscription_locked(*remote, key);
    }
}

void Someip_transport::Impl::notify(const std::string& service, const Instance_id& instance, std::uint16_t event,
                                    const Payload& sample) {
    // In-process receivers are collected under the lock and called after it is released, with the
    // caller's sample.
    std::vector<std::shared_ptr<Event_receiver>> receivers;
    bool rearm = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_subscriptions) {
            const Subscription& s = entry.second;
            if (s.event == event && s.instance == instance && s.service == service) {
                receivers.push_back(s.receiver);
            }
        }
        Local_offer* offer = m_local_offers.find(service, instance);
        const Event_config* event_config = offer && offer->on_wire() ? offer->config->event_at(event) : nullptr;
        if (event_config != nullptr && !m_stopping) {
            // Marked once: each subscriber gets the value in its turn, within the rates of events.
            const Group_key group{offer->config->id, offer->instance_config->id, event_config->eventgroup};
            // Nothing is built for the wire when no subscriber holds the eventgroup.
            // send_events_locked reports whether the timer has to be moved.
            if (m_events.subscribed(group)) {
                m_events.publish(group, event_config->id, event_config->field,
                                 notification_message_locked(*offer->config, *event_config, sample));
                rearm = send_events_locked();
            }
        }
    }
    if (rearm) {
        post_rearm();
    }
    for (const auto& receiver : receivers) {
        receiver->receive(sample);
    }
}

void Someip_transport::Impl::call(const std::string& service, const Instance_id& instance, std::uint16_t method,
                                  Payload request, Reply_handler reply) {
    Reply refusal;
    std::shared_ptr<Service_provider> local;
    bool rearm = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Service_config* config = m_deployment.service(service);
        const Instance_config* instance_config = config ? config->instance_named(instance.to_string()) : nullptr;
        const Method_config* method_config = config ? config->method_at(method) : nullptr;
        Remote_offer* remote = instance_config ? m_remote_offers.find(config->id, instance_config->id) : nullptr;
        const std::string what = service + " instance " + instance.to_string() + " method " + std::to_string(method);
        // A local offer is checked first, so a call to an instance served in this process goes to
        // its provider even while the transport stops.
        if (Local_offer* offer = m_local_offers.find(service, instance)) {
            local = offer->provider;
        } else if (m_stopping || remote == nullptr) {
            refusal = Reply::platform_error("Service not available: " + service + " instance " + instance.to_string(),
                                            Platform_error::not_reachable);
        } else if (method_config == nullptr) {
            refusal = Reply::platform_error("No method id for " + what + " in the configuration (ZUL_COM_CONFIG)",
                                            Platform_error::unknown_method);
        } else if (config->protocol == Protocol::udp && k_header_size + request.size() > k_max_udp_message) {
            refusal = Reply::platform_error("Request of " + std::to_string(request.size()) + " bytes to " + what +
                                            " is too large for UDP: configure the service as \"tcp\"");
        } else if (m_pending.full()) {
            refusal = Reply::platform_error("Too many calls waiting for replies");
        } else {
            Pending_call pending{
                reply,   config->id, instance_config->id, method_config->id, config->protocol, remote->endpoint,
                nullptr, what};
            const Header header = make_header(config->id, method_config->id, Message_type::request,
                                              config->major_version, m_deployment.client_id, m_pending.next_session());
            auto message = std::make_shared<Bytes>();
            append_message(*message, header, request.data(), request.size());
            bool sent;
            int error = 0;
            if (config->protocol == Protocol::udp) {
                // The request is sent from the consuming socket, so its reply comes back to the
                // someip-client thread.
                error = send_datagram(m_client_udp->socket->native_handle(), remote->endpoint, *message);
                sent = error == 0;
            } else {
                pending.connection = client_connection_locked(remote->endpoint);
                sent = pending.connection != nullptr && pending.connection->send(message);
            }
            if (sent) {
                // The timer is moved only for a deadline before the one it waits for.
                rearm = m_pending.add(header.session_id, std::move(pending), now()) < m_armed_for;
            } else {
                refusal = Reply::platform_error("Cannot send to " + remote->endpoint.to_string() + " for " + what +
                                                    (error != 0 ? ": " + posix::ErrorName(error) : std::string()),
                                                Platform_error::not_reachable);
            }
        }
    }
    // The provider, the refusal and the rearm all happen after the lock is released; a reply
    // handler is never called with m_mutex held.
    if (local) {
        local->call(method, std::move(request), std::move(reply));
    } else if (refusal.kind == Reply::Kind::platform_error) {
        reply(std::move(refusal));
    } else if (rearm) {
        post_rearm();
    }
}

std::uint16_t Someip_transport::Impl::instance_port(const std::string& service, const std::string& instance) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Local_offer* offer = m_local_offers.find(service, Instance_id(instance));
    // Returns 0 for an instance that is not offered here, or whose port could not be opened.
    return offer && offer->endpoint ? offer->endpoint->port : 0;
}

// ---- Time

void Someip_transport::Impl::clock_moved() {
    // Runs on m_io. The timer is armed again against the moved clock, and the connections are
    // copied under the lock and told outside it.
    asio::post(m_io, [this] {
        std::vector<Tcp_connection_ptr> connections;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            rearm_locked();
            for (const auto* table : {&m_client_connections, &m_accepted}) {
                for (const auto& entry : *table) {
                    connections.push_back(entry.second);
                }
            }
        }
        for (const auto& connection : connections) {
            connection->clock_moved();
        }
    });
}

// Timer work is posted to m_io, so the timer is armed and cancelled only on the someip-io thread,
// whichever thread asks.
void Someip_transport::Impl::post_rearm() {
    asio::post(m_io, [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        rearm_locked();
    });
}

void Someip_transport::Impl::rearm_locked() {
    // The earliest due time of the seven schedules. Example: finds due at now+200 ms and a pending
    // call due at now+50 ms arm the timer for 50 ms. A due time already past fires it at once.
    const Time next =
        std::min({m_local_offers.next_due(), m_finds.next_due(), m_subscriptions_due, m_remote_offers.next_due(),
                  m_server_subscriptions.next_due(), m_pending.next_due(), m_events.next_due()});
    // m_armed_for set to Time::max() lets any later deadline move the timer, since the callers
    // compare against it.
    if (next == Time::max() || m_stopping) {
        m_armed_for = Time::max();
        m_timer.cancel();
        return;
    }
    m_armed_for = next;
    m_timer.expires_after(next - now());
    // expires_after cancels a wait already queued; that wait completes with operation_aborted and
    // is ignored here.
    m_timer.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            on_timer();
        }
    });
}

void Someip_transport::Impl::on_timer() {
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            return;
        }
        // Announcements, due finds and answers to the group all go into one SD message, sent once
        // per timer run.
        const Time now = this->now();
        Sd_message to_group;
        m_local_offers.add_announcements(to_group, now);
        m_finds.add_due(to_group, now);
        m_local_offers.add_group_answers(to_group, now);
        send_sd_locked(std::move(to_group), nullptr);
        // Sends the subscriptions gathered since subscribe set m_subscriptions_due, for every
        // remote offer at once.
        if (m_subscriptions_due <= now) {
            m_subscriptions_due = Time::max();
            for (auto& offer : m_remote_offers) {
                subscribe_offer_locked(offer, true);
            }
        }
        // Offers whose TTL ran out, and offers whose subscriptions went unanswered, are taken out;
        // their callbacks go to deferred.
        remote_offers_gone_locked(m_remote_offers.take_lapsed(now), "TTL expired", true, deferred);
        remote_offers_gone_locked(m_remote_offers.take_unanswered(now),
                                  "not reachable: subscriptions not answered within " +
                                      std::to_string(m_deployment.service_discovery.ttl_s) + " s (ttl_s)",
                                  true, deferred);
        m_server_subscriptions.expire(now);
        m_pending.expire(now, deferred);
        send_events_locked();
        offers_changed_locked();
        // Armed last, after every table above has moved its own due time.
        rearm_locked();
    }
    run(deferred);
}

// ---- Helpers

void Someip_transport::Impl::trace_limited(Line line, const Peer& peer, std::uint32_t subject,
                                           const std::function<nlohmann::json()>& fields) {
    // Lines are keyed by the peer's address alone, so the port plays no part in the limit.
    m_lines.trace(line, peer.address, subject, fields);
}

void Someip_transport::Impl::refuse(const Peer& peer, const std::string& reason) {
    // Subject 0 puts every refusal of one address under one key, whatever its reason.
    trace_limited(Line::refused, peer, 0, [&] {
        return nlohmann::json{{"peer", peer.to_string()}, {"reason", reason}};
    });
}

void Someip_transport::Impl::run(Deferred& deferred) {
    // Each job runs through guarded. The list is cleared afterwards, so one Deferred can be filled
    // and run again.
    for (auto& job : deferred) {
        guarded(job);
    }
    deferred.clear();
}

// ---- Someip_transport

Someip_transport::Someip_transport(Deployment deployment)
    : Someip_transport(std::move(deployment), [] { return std::chrono::steady_clock::now(); }) {}

// Impl is made shared before start, which needs shared_from_this. If start throws, the Impl is
// released and no thread is left running.
Someip_transport::Someip_transport(Deployment deployment, std::function<std::chrono::steady_clock::time_point()> clock)
    : m_impl(std::make_shared<Impl>(std::move(deployment), std::move(clock))) {
    m_impl->start();
}

Someip_transport::~Someip_transport() {
    // shutdown stops and joins both threads before the transport's owner lets it go.
    m_impl->shutdown();
}

void Someip_transport::offer(const std::string& service, const runtime::Instance_id& instance,
                             std::shared_ptr<runtime::Service_provider> provider) {
    // The public operations forward to Impl unchanged; locking and deferred callbacks all happen
    // there.
    m_impl->offer(service, instance, std::move(provider));
}

void Someip_transport::stop_offer(const std::string& service, const runtime::Instance_id& instance) {
    m_impl->stop_offer(service, instance);
}

std::vector<runtime::Instance_id> Someip_transport::offered_instances(const std::string& service,
                                                                      const runtime::Instance_id& instance) {
    return m_impl->offered_instances(service, instance);
}

std::uint64_t Someip_transport::start_find(const std::string& service, std::function<void()> changed) {
    return m_impl->start_find(service, std::move(changed));
}

void Someip_transport::stop_find(std::uint64_t search) {
    m_impl->stop_find(search);
}

std::uint64_t Someip_transport::subscribe(const std::string& service, const runtime::Instance_id& instance,
                                          std::uint16_t event, std::shared_ptr<runtime::Event_receiver> receiver) {
    return m_impl->subscribe(service, instance, event, std::move(receiver));
}

void Someip_transport::unsubscribe(std::uint64_t subscription) {
    m_impl->unsubscribe(subscription);
}

void Someip_transport::notify(const std::string& service, const runtime::Instance_id& instance, std::uint16_t event,
                              const runtime::Payload& sample) {
    m_impl->notify(service, instance, event, sample);
}

void Someip_transport::call(const std::string& service, const runtime::Instance_id& instance, std::uint16_t method,
                            runtime::Payload request, runtime::Reply_handler reply) {
    m_impl->call(service, instance, method, std::move(request), std::move(reply));
}

const Deployment& Someip_transport::deployment() const {
    // The deployment and the ports are read through Impl. The ports are those set when the sockets
    // were bound.
    return m_impl->deployment();
}

std::uint16_t Someip_transport::udp_port() const {
    return m_impl->udp_port();
}

std::uint16_t Someip_transport::tcp_port() const {
    return m_impl->tcp_port();
}

std::uint16_t Someip_transport::client_udp_port() const {
    return m_impl->client_udp_port();
}

std::uint16_t Someip_transport::instance_port(const std::string& service, const std::string& instance) const {
    return m_impl->instance_port(service, instance);
}

void Someip_transport::keep_served_providers(std::shared_ptr<Served_providers_store> store) {
    m_impl->keep_served_providers(std::move(store));
}

void Someip_transport::forget_served_providers() {
    m_impl->forget_served_providers();
}

void Someip_transport::clock_moved() {
    // Only posts the work to m_io and returns; connections learn of the move once the someip-io
    // thread runs it.
    m_impl->clock_moved();
}

}  // namespace someip
}  // namespace com
}  // namespace ac
