#include "com/someip/someip_transport.h"

#include "com/someip/someip_transport_impl.h"

#include <ifaddrs.h>

namespace ac {
namespace com {
namespace someip {

namespace transport_detail {

void trace(ara::log::LogLevel level, const char* record, nlohmann::json fields) {
    runtime::Trace_logger::instance().trace(level, record, std::move(fields));
}

bool send_datagram(int socket, const Peer& to, const Bytes& bytes) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.address);
    address.sin_port = htons(to.port);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ssize_t sent = ::sendto(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent >= 0) {
            return true;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        pollfd ready{socket, POLLOUT, 0};
        ::poll(&ready, 1, static_cast<int>(Someip_bounds::send_wait.count()));
    }
    return false;
}

}  // namespace transport_detail

// ---- Set-up and end

Someip_transport::Impl::Impl(Deployment deployment, std::function<Time()> clock)
    : m_deployment(std::move(deployment)),
      m_clock(std::move(clock)),
      m_work(asio::make_work_guard(m_io)),
      m_client_work(asio::make_work_guard(m_client_io)),
      m_sd_socket(m_io),
      m_sd_multicast_socket(m_io),
      m_sd_buffer(k_udp_buffer),
      m_sd_multicast_buffer(k_udp_buffer),
      m_timer(m_io) {
    boost::system::error_code error;
    m_unicast = asio::ip::make_address_v4(m_deployment.unicast, error);
    if (error || m_unicast.is_unspecified() || m_unicast.is_multicast()) {
        throw Start_error("unicast address \"" + m_deployment.unicast + "\" is not the IPv4 address of an interface");
    }
    const auto group = asio::ip::make_address_v4(m_deployment.service_discovery.multicast, error);
    if (error || !group.is_multicast()) {
        throw Start_error("SD address \"" + m_deployment.service_discovery.multicast + "\" is not a multicast group");
    }
    const std::uint16_t sd_port = m_deployment.service_discovery.port;
    m_sd_self = Peer{m_unicast.to_uint(), sd_port};
    m_sd_group = Peer{group.to_uint(), sd_port};

    m_broadcasts.push_back(asio::ip::address_v4::broadcast().to_uint());
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* it = interfaces; it != nullptr; it = it->ifa_next) {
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

    m_udp = open_udp(m_deployment.udp_port, m_io);
    m_client_udp = open_udp(m_deployment.client_udp_port, m_client_io);
    const bool any_tcp = std::any_of(m_deployment.services.begin(), m_deployment.services.end(),
                                     [](const Service_config& s) { return s.protocol == Protocol::tcp; });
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
    m_sd_socket.set_option(asio::ip::multicast::outbound_interface(m_unicast), error);
    if (!error) {
        m_sd_socket.set_option(asio::ip::multicast::enable_loopback(true), error);
    }
    if (error) {
        fail("send to", m_sd_group);
    }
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
    ask_receive_buffer(m_sd_socket, m_sd_self);
    ask_receive_buffer(m_sd_multicast_socket, m_sd_group);
}

Someip_transport::Impl::~Impl() {
    // Only when the last owner let go on one of the threads themselves.
    for (std::thread* thread : {&m_thread, &m_client_thread}) {
        if (thread->joinable()) {
            thread->detach();
        }
    }
}

void Someip_transport::Impl::start() {
    keep_reserve();
    receive_udp(m_udp);
    receive_udp(m_client_udp);
    if (m_tcp) {
        accept_tcp(m_tcp);
    }
    receive_sd(m_sd_socket, m_sd_buffer, m_sd_sender, false);
    receive_sd(m_sd_multicast_socket, m_sd_multicast_buffer, m_sd_multicast_sender, true);
    // The thread keeps the state alive while it runs.
    m_thread = std::thread([self = shared_from_this()] { self->m_io.run(); });
    m_client_thread = std::thread([self = shared_from_this()] { self->m_client_io.run(); });
    trace(ara::log::LogLevel::kInfo, "Someip_transport_started",
          {{"unicast", m_unicast.to_string()},
           {"udp_port", udp_port()},
           {"tcp_port", tcp_port()},
           {"client_udp_port", client_udp_port()},
           {"sd", m_sd_group.to_string()}});
}

void Someip_transport::Impl::shutdown() {
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        Sd_message withdrawal;
        for (const auto& offer : m_local_offers) {
            if (offer.on_wire()) {
                add_offer_entry(withdrawal, offer, 0);
            }
        }
        send_sd_locked(std::move(withdrawal), nullptr);
        for (const auto& group : m_groups) {
            if (Remote_offer* offer = remote_offer(group.first.service_id, group.first.instance_id)) {
                stop_subscription_locked(*offer, group.first);
            }
        }
        m_pending.fail_if([](const Pending_call&) { return true; },
                          [](const Pending_call&) { return "SOME/IP transport stopped"; },
                          Platform_error::not_reachable, deferred);
    }
    run(deferred);
    m_io.stop();
    m_client_io.stop();
    for (std::thread* thread : {&m_thread, &m_client_thread}) {
        if (thread->joinable() && thread->get_id() != std::this_thread::get_id()) {
            thread->join();
        }
    }
}

Endpoint_ptr Someip_transport::Impl::open_udp(std::uint16_t port, asio::io_context& io) {
    auto endpoint = std::make_shared<Local_endpoint>();
    endpoint->protocol = Protocol::udp;
    endpoint->socket = std::make_unique<udp::socket>(io);
    endpoint->buffer.resize(k_udp_buffer);
    boost::system::error_code error;
    endpoint->socket->open(udp::v4(), error);
    if (!error) {
        endpoint->socket->bind(udp::endpoint(m_unicast, port), error);
    }
    if (error) {
        throw Start_error("cannot bind UDP " + Peer{m_unicast.to_uint(), port}.to_string() + ": " + error.message());
    }
    endpoint->port = endpoint->socket->local_endpoint().port();
    ask_receive_buffer(*endpoint->socket, Peer{m_unicast.to_uint(), endpoint->port});
    return endpoint;
}

void Someip_transport::Impl::ask_receive_buffer(udp::socket& socket, const Peer& where) {
    if (m_deployment.udp_receive_buffer == 0) {
        return;
    }
    const int asked = static_cast<int>(m_deployment.udp_receive_buffer);
    const int fd = socket.native_handle();
    // Beyond net.core.rmem_max only with CAP_NET_ADMIN; without it the kernel caps the size.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof asked) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked);
    }
    int granted = 0;
    socklen_t size = sizeof granted;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &size);
    // Linux reports twice what it grants: the other half is for its own bookkeeping.
    if (granted / 2 < asked && !m_buffer_reported.exchange(true)) {
        trace(ara::log::LogLevel::kWarn, "Someip_receive_buffer_reduced",
              {{"socket", where.to_string()},
               {"asked", asked},
               {"granted", granted / 2},
               {"what",
                "bursts beyond what is granted are lost; net.core.rmem_max caps it (or udp_receive_buffer "
                "of ZUL_COM_CONFIG asks for less)"}});
    }
}

bool Someip_transport::Impl::unanswerable_source(const Peer& from) const {
    const asio::ip::address_v4 address(from.address);
    return from.port == 0 || address.is_unspecified() || address.is_multicast() ||
           std::find(m_broadcasts.begin(), m_broadcasts.end(), from.address) != m_broadcasts.end();
}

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
    if (!instance.own_port) {
        return service.protocol == Protocol::udp ? m_udp : m_tcp;
    }
    // Instances with port 0 get a port each; a configured port is shared by
    // the instances of different services that name it.
    const std::uint32_t owner =
        instance.port == 0 ? (std::uint32_t{service.id} << 16U) | instance.id : std::uint32_t{0};
    const auto key = std::make_tuple(service.protocol, instance.port, owner);
    auto found = m_instance_endpoints.find(key);
    if (found != m_instance_endpoints.end()) {
        return found->second;
    }
    Endpoint_ptr endpoint;
    try {
        endpoint = service.protocol == Protocol::udp ? open_udp(instance.port, m_io) : open_tcp(instance.port);
    } catch (const Start_error& e) {
        trace(ara::log::LogLevel::kError, "Someip_offer_not_on_wire",
              {{"service", service.interface}, {"instance", instance.name}, {"what", e.what()}});
        return nullptr;
    }
    m_instance_endpoints.emplace(key, endpoint);
    std::weak_ptr<Impl> weak = shared_from_this();
    asio::post(m_io, [weak, endpoint] {
        if (auto self = weak.lock()) {
            if (endpoint->protocol == Protocol::udp) {
                self->receive_udp(endpoint);
            } else {
                self->accept_tcp(endpoint);
            }
        }
    });
    return endpoint;
}

void Someip_transport::Impl::receive_udp(const Endpoint_ptr& endpoint) {
    endpoint->socket->async_receive_from(asio::buffer(endpoint->buffer), endpoint->sender,
                                         [this, endpoint](const boost::system::error_code& error, std::size_t size) {
                                             if (error == asio::error::operation_aborted) {
                                                 return;
                                             }
                                             if (!error) {
                                                 on_datagram(endpoint, size);
                                             }
                                             receive_udp(endpoint);
                                         });
}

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
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_local_offers.erase(
            std::remove_if(m_local_offers.begin(), m_local_offers.end(),
                           [&](const Local_offer& o) { return o.service == service && o.instance == instance; }),
            m_local_offers.end());
        Local_offer offer{service, instance, provider, nullptr, nullptr, nullptr, {}};
        offer.config = m_deployment.service(service);
        offer.instance_config = offer.config ? offer.config->instance_named(instance.to_string()) : nullptr;
        if (offer.instance_config == nullptr) {
            trace(ara::log::LogLevel::kError, "Someip_offer_not_on_wire",
                  {{"service", service},
                   {"instance", instance.to_string()},
                   {"what", "not in the configuration (ZUL_COM_CONFIG)"}});
            offer.config = nullptr;
        } else if (!m_stopping) {
            offer.endpoint = endpoint_for(*offer.config, *offer.instance_config);
        }
        offer.schedule = initial_offer_schedule_locked();
        m_local_offers.push_back(std::move(offer));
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
        Local_offer* offer = local_offer(service, instance);
        if (offer == nullptr) {
            return;
        }
        if (offer->on_wire()) {
            Sd_message withdrawal;
            add_offer_entry(withdrawal, *offer, 0);
            send_sd_locked(std::move(withdrawal), nullptr);
            const std::uint16_t service_id = offer->config->id;
            const std::uint16_t instance_id = offer->instance_config->id;
            m_server_subscriptions.drop_if([&](const Server_subscription& s) {
                return s.group.service_id == service_id && s.group.instance_id == instance_id;
            });
        }
        m_local_offers.erase(m_local_offers.begin() + (offer - m_local_offers.data()));
        announce_locked(service, deferred);
    }
    run(deferred);
}

std::vector<Instance_id> Someip_transport::Impl::offered_instances(const std::string& service,
                                                                   const Instance_id& pattern) {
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
        id = m_next_id++;
        m_searches.emplace(id, Search{service, std::make_shared<std::function<void()>>(std::move(changed))});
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
    const bool still_searched = std::any_of(m_searches.begin(), m_searches.end(),
                                            [&](const auto& entry) { return entry.second.service == service; });
    const Service_config* config = m_deployment.service(service);
    if (!still_searched && config != nullptr) {
        m_finds.erase(config->id);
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
        if (Local_offer* offer = local_offer(service, instance)) {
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
            Remote_offer* remote = remote_offer(key.service_id, key.instance_id);
            if (group.users == 1 && remote != nullptr) {
                group.unsent = true;
                if (m_subscriptions_due == Time::max()) {
                    m_subscriptions_due = now() + k_subscription_gathering;
                    rearm = m_subscriptions_due < m_armed_for;
                }
            }
            const auto value = group.field_values.find(event_config->id);
            if (group.users > 1 && event_config->field && value != group.field_values.end()) {
                auto sample = value->second;
                deferred.push_back([receiver, sample] { receiver->receive(*sample); });
            }
        } else if (local_offer(service, instance) == nullptr) {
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
    if (instance == nullptr || event == nullptr) {
        return;
    }
    const Group_key key{config->id, instance->id, event->eventgroup};
    const auto group = m_groups.find(key);
    if (group == m_groups.end() || --group->second.users > 0) {
        return;
    }
    m_groups.erase(group);
    if (Remote_offer* remote = remote_offer(key.service_id, key.instance_id)) {
        stop_subscription_locked(*remote, key);
    }
}

void Someip_transport::Impl::notify(const std::string& service, const Instance_id& instance, std::uint16_t event,
                                    const Payload& sample) {
    std::vector<std::shared_ptr<Event_receiver>> receivers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_subscriptions) {
            const Subscription& s = entry.second;
            if (s.event == event && s.instance == instance && s.service == service) {
                receivers.push_back(s.receiver);
            }
        }
        Local_offer* offer = local_offer(service, instance);
        const Event_config* event_config = offer && offer->on_wire() ? offer->config->event_at(event) : nullptr;
        if (event_config != nullptr && !m_stopping) {
            std::shared_ptr<const Bytes> message;
            for (const Server_subscription& subscription : m_server_subscriptions.of(
                     Group_key{offer->config->id, offer->instance_config->id, event_config->eventgroup})) {
                if (!message) {
                    message = notification_message_locked(*offer->config, *event_config, sample);
                }
                send_notification_locked(*offer, *event_config, subscription, message);
            }
        }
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
        Remote_offer* remote = instance_config ? remote_offer(config->id, instance_config->id) : nullptr;
        const std::string what = service + " instance " + instance.to_string() + " method " + std::to_string(method);
        if (Local_offer* offer = local_offer(service, instance)) {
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
            Header header;
            header.service_id = config->id;
            header.method_id = method_config->id;
            header.client_id = m_deployment.client_id;
            header.session_id = m_pending.next_session();
            header.interface_version = config->major_version;
            header.message_type = static_cast<std::uint8_t>(Message_type::request);
            auto message = std::make_shared<Bytes>();
            append_message(*message, header, request.data(), request.size());
            bool sent;
            if (config->protocol == Protocol::udp) {
                sent = send_datagram(m_client_udp->socket->native_handle(), remote->endpoint, *message);
            } else {
                pending.connection = client_connection_locked(remote->endpoint);
                sent = pending.connection->send(message);
            }
            if (sent) {
                // The timer is moved only for a deadline before the one it waits for.
                rearm = m_pending.add(header.session_id, std::move(pending), now()) < m_armed_for;
            } else {
                refusal = Reply::platform_error("Cannot send to " + remote->endpoint.to_string() + " for " + what,
                                                Platform_error::not_reachable);
            }
        }
    }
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
    Local_offer* offer = local_offer(service, Instance_id(instance));
    return offer && offer->endpoint ? offer->endpoint->port : 0;
}

// ---- Incoming messages

void Someip_transport::Impl::on_datagram(const Endpoint_ptr& endpoint, std::size_t size) {
    const Peer from = peer_of(endpoint->sender);
    if (unanswerable_source(from)) {
        refuse(from, "datagram from an address or port that cannot be answered dropped unread");
        return;
    }
    const Datagram datagram = split_datagram(endpoint->buffer.data(), size);
    const Source source{Protocol::udp, from, endpoint, nullptr};
    if (datagram.messages.size() > Someip_bounds::messages_per_datagram) {
        refuse(from, "datagram of " + std::to_string(datagram.messages.size()) + " messages: those after the first " +
                         std::to_string(Someip_bounds::messages_per_datagram) + " dropped");
    }
    const std::size_t read = std::min(datagram.messages.size(), Someip_bounds::messages_per_datagram);
    for (std::size_t i = 0; i < read; ++i) {
        dispatch(datagram.messages[i], source);
    }
    if (datagram.error == nullptr || read < datagram.messages.size()) {
        return;
    }
    refuse(from, datagram.error);
    if (datagram.bad_header_read && unanswerable(datagram.bad) == nullptr) {
        send_error(source, datagram.bad, Platform_error::malformed_message);
    }
}

void Someip_transport::Impl::dispatch(const Message_view& message, const Source& source) {
    const auto type = static_cast<std::uint8_t>(message.header.message_type & ~k_tp_flag);
    // SOME/IP-TP is not reassembled: a segment is never taken for a whole
    // message (a request's is answered E_WRONG_MESSAGE_TYPE).
    const bool segment = (message.header.message_type & k_tp_flag) != 0;
    switch (static_cast<Message_type>(type)) {
        case Message_type::request:
        case Message_type::request_no_return:
            on_request(message, source);
            return;
        case Message_type::notification:
            if (!segment) {
                on_notification(message, source);
                return;
            }
            break;
        case Message_type::response:
        case Message_type::error:
            if (!segment) {
                on_response(message, source);
                return;
            }
            break;
    }
    refuse(source.peer, "message type " + hex16(message.header.message_type) + " of " +
                            hex16(message.header.service_id) + "." + hex16(message.header.method_id));
}

void Someip_transport::Impl::on_request(const Message_view& message, const Source& source) {
    const Header& header = message.header;
    const std::string what = hex16(header.service_id) + "." + hex16(header.method_id);
    // No method here is fire-and-forget, and errors go to none of these.
    if (const char* silent = unanswerable(header)) {
        refuse(source.peer, std::string(silent) + " " + what + " dropped");
        return;
    }
    std::optional<Platform_error> refused;
    std::shared_ptr<Service_provider> provider;
    std::uint16_t index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Local_offer* offer = source.endpoint ? local_offer_on(source.endpoint.get(), header.service_id) : nullptr;
        const Method_config* method = offer ? offer->config->method_with_id(header.method_id) : nullptr;
        const auto sender = m_requests_by_sender.find(source.peer.address);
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
        } else if (m_requests_in_flight >= Someip_bounds::requests_in_flight ||
                   (sender != m_requests_by_sender.end() && sender->second >= Someip_bounds::requests_per_sender)) {
            refused = Platform_error::not_ready;
        } else {
            ++m_requests_in_flight;
            ++m_requests_by_sender[source.peer.address];
            provider = offer->provider;
            index = method->index;
        }
    }
    if (refused) {
        refuse(source.peer, std::string(return_code_name(static_cast<std::uint8_t>(*refused))) + " for " + what);
        send_error(source, header, *refused);
        return;
    }
    std::weak_ptr<Impl> weak = shared_from_this();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    const Reply_handler reply = [weak, source, header, answered](Reply answer) {
        auto self = weak.lock();
        if (!self || answered->exchange(true)) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            --self->m_requests_in_flight;
            const auto sender = self->m_requests_by_sender.find(source.peer.address);
            if (sender != self->m_requests_by_sender.end() && --sender->second == 0) {
                self->m_requests_by_sender.erase(sender);
            }
        }
        self->answer(source, header, answer);
    };
    // A provider that throws still has its request answered, and the I/O thread goes on.
    guarded([&] { provider->call(index, Payload(message.payload, message.payload + message.payload_size), reply); },
            [&](const char* failure) { reply(Reply::platform_error(failure)); });
}

void Someip_transport::Impl::on_notification(const Message_view& message, const Source& source) {
    const Header& header = message.header;
    std::vector<std::shared_ptr<Event_receiver>> receivers;
    std::shared_ptr<const Payload> sample;
    std::string refusal;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Service_config* config = m_deployment.service_with_id(header.service_id);
        const Remote_offer* offer = nullptr;
        for (const auto& candidate : m_remote_offers) {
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
                return;  // no longer subscribed
            }
            sample = std::make_shared<const Payload>(message.payload, message.payload + message.payload_size);
            if (event->field) {
                group->second.field_values[event->id] = sample;
            }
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
    for (const auto& receiver : receivers) {
        guarded([&] { receiver->receive(*sample); });
    }
}

void Someip_transport::Impl::on_response(const Message_view& message, const Source& source) {
    const Header& header = message.header;
    Reply_handler handler;
    std::string what;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto pending =
            m_pending.take_reply(header, m_deployment.client_id, source.protocol, source.peer, source.connection.get());
        if (pending) {
            handler = std::move(pending->reply);
            what = std::move(pending->what);
        }
    }
    if (!handler) {
        refuse(source.peer, "reply " + hex16(header.service_id) + "." + hex16(header.method_id) + " session " +
                                hex16(header.session_id) + " that no call waits for");
        return;
    }
    Reply reply;
    const std::uint8_t code = header.return_code;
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
    send_to(source, message);
}

void Someip_transport::Impl::send_error(const Source& source, Header header, Platform_error code) {
    header.message_type = static_cast<std::uint8_t>(Message_type::error);
    header.return_code = static_cast<std::uint8_t>(code);
    header.protocol_version = k_protocol_version;
    Bytes message;
    append_message(message, header, nullptr, 0);
    send_to(source, message);
}

bool Someip_transport::Impl::send_to(const Source& source, const Bytes& bytes) {
    if (source.protocol == Protocol::udp) {
        return send_datagram(source.endpoint->socket->native_handle(), source.peer, bytes);
    }
    return source.connection->send(std::make_shared<const Bytes>(bytes));
}

std::shared_ptr<const Bytes> Someip_transport::Impl::notification_message_locked(const Service_config& service,
                                                                                 const Event_config& event,
                                                                                 const Payload& sample) {
    Header header;
    header.service_id = service.id;
    header.method_id = event.id;
    header.client_id = 0;
    m_notification_session =
        static_cast<std::uint16_t>(m_notification_session == 0xFFFF ? 1 : m_notification_session + 1);
    header.session_id = m_notification_session;
    header.interface_version = service.major_version;
    header.message_type = static_cast<std::uint8_t>(Message_type::notification);
    auto message = std::make_shared<Bytes>();
    append_message(*message, header, sample.data(), sample.size());
    return message;
}

void Someip_transport::Impl::send_notification_locked(const Local_offer& offer, const Event_config& event,
                                                      const Server_subscription& subscriber,
                                                      const std::shared_ptr<const Bytes>& message) {
    if (subscriber.protocol == Protocol::udp) {
        if (message->size() > k_max_udp_message) {
            trace(ara::log::LogLevel::kError, "Someip_notification_too_large",
                  {{"service", offer.service}, {"event", event.index}, {"bytes", message->size()}});
            return;
        }
        send_datagram(offer.endpoint->socket->native_handle(), subscriber.subscriber, *message);
        return;
    }
    const auto connection = m_accepted.find(subscriber.subscriber);
    if (connection != m_accepted.end()) {
        connection->second->send(message);
    }
}

// ---- Tables

Someip_transport::Impl::Local_offer* Someip_transport::Impl::local_offer(const std::string& service,
                                                                         const Instance_id& instance) {
    for (auto& offer : m_local_offers) {
        if (offer.service == service && offer.instance == instance) {
            return &offer;
        }
    }
    return nullptr;
}

Someip_transport::Impl::Local_offer* Someip_transport::Impl::local_offer_on(const Local_endpoint* endpoint,
                                                                            std::uint16_t service_id) {
    for (auto& offer : m_local_offers) {
        if (offer.endpoint.get() == endpoint && offer.on_wire() && offer.config->id == service_id) {
            return &offer;
        }
    }
    return nullptr;
}

Someip_transport::Impl::Local_offer* Someip_transport::Impl::local_wire_offer(std::uint16_t service_id,
                                                                              std::uint16_t instance_id) {
    for (auto& offer : m_local_offers) {
        if (offer.on_wire() && offer.config->id == service_id && offer.instance_config->id == instance_id) {
            return &offer;
        }
    }
    return nullptr;
}

Someip_transport::Impl::Remote_offer* Someip_transport::Impl::remote_offer(std::uint16_t service_id,
                                                                           std::uint16_t instance_id) {
    for (auto& offer : m_remote_offers) {
        if (offer.config->id == service_id && offer.instance->id == instance_id) {
            return &offer;
        }
    }
    return nullptr;
}

void Someip_transport::Impl::remove_remote_offers(const std::function<bool(const Remote_offer&)>& which,
                                                  const char* reason, bool find_again, Deferred& deferred) {
    std::set<const Service_config*> changed;
    std::set<Peer> endpoints;
    // Each offer is asked before any goes: `which` may name one by its place.
    std::vector<Remote_offer> taken;
    std::vector<Remote_offer> kept;
    for (const Remote_offer& offer : m_remote_offers) {
        (which(offer) ? taken : kept).push_back(offer);
    }
    m_remote_offers.swap(kept);
    for (const Remote_offer& gone : taken) {
        changed.insert(gone.config);
        endpoints.insert(gone.endpoint);
        trace_limited(Line::lost, gone.sd_peer, instance_key(gone.config->id, gone.instance->id), [&] {
            return nlohmann::json{
                {"service", gone.config->interface}, {"instance", gone.instance->name}, {"reason", reason}};
        });
        for (auto& group : m_groups) {
            if (group.first.service_id == gone.config->id && group.first.instance_id == gone.instance->id) {
                group.second.field_values.clear();
            }
        }
        m_pending.fail_if(
            [&](const Pending_call& call) {
                return call.service_id == gone.config->id && call.instance_id == gone.instance->id;
            },
            [&](const Pending_call& call) {
                return "Service no longer offered (" + std::string(reason) + ") for " + call.what;
            },
            Platform_error::not_reachable, deferred);
    }
    for (const Service_config* config : changed) {
        if (find_again) {
            start_finding_locked(*config);
        }
        announce_locked(config->interface, deferred);
    }
    // The connection to an endpoint no offer names any more is let go.
    for (const Peer& endpoint : endpoints) {
        const bool named = std::any_of(m_remote_offers.begin(), m_remote_offers.end(),
                                       [&](const Remote_offer& o) { return o.endpoint == endpoint; });
        const auto connection = m_client_connections.find(endpoint);
        if (!named && connection != m_client_connections.end()) {
            close_later_locked(connection->second, reason);
            m_client_connections.erase(connection);
        }
    }
}

void Someip_transport::Impl::close_later_locked(const Tcp_connection_ptr& connection, const std::string& reason) {
    asio::post(m_io, [this, connection, reason] { close_connection(connection, reason, false); });
}

void Someip_transport::Impl::announce_locked(const std::string& service, Deferred& deferred) {
    for (const auto& entry : m_searches) {
        if (entry.second.service == service) {
            auto changed = entry.second.changed;
            deferred.push_back([changed] { (*changed)(); });
        }
    }
}

void Someip_transport::Impl::start_finding_locked(const Service_config& service) {
    const bool searched = std::any_of(m_searches.begin(), m_searches.end(),
                                      [&](const auto& entry) { return entry.second.service == service.interface; });
    const bool known = std::any_of(m_remote_offers.begin(), m_remote_offers.end(),
                                   [&](const Remote_offer& o) { return o.config == &service; });
    if (!searched || known || m_finds.count(service.id) != 0) {
        return;
    }
    Sd_schedule schedule;
    schedule.next = random_initial_delay_locked(now());
    m_finds.emplace(service.id, schedule);
}

Sd_schedule Someip_transport::Impl::initial_offer_schedule_locked() {
    // Offers made while another waits for its first announcement go with it.
    for (const auto& other : m_local_offers) {
        if (other.on_wire() && other.schedule.phase == Sd_phase::initial_wait) {
            return other.schedule;
        }
    }
    Sd_schedule schedule;
    schedule.next = random_initial_delay_locked(now());
    return schedule;
}

Time Someip_transport::Impl::random_initial_delay_locked(Time now) {
    const auto& sd = m_deployment.service_discovery;
    std::uniform_int_distribution<std::uint32_t> delay(sd.initial_delay_min_ms, sd.initial_delay_max_ms);
    return now + std::chrono::milliseconds(delay(m_random));
}

void Someip_transport::Impl::advance(Sd_schedule& schedule, Time now, bool cyclic) {
    const auto& sd = m_deployment.service_discovery;
    if (schedule.phase == Sd_phase::initial_wait) {
        schedule.phase = Sd_phase::repetition;
        schedule.repetitions = 0;
    } else if (schedule.phase == Sd_phase::repetition) {
        ++schedule.repetitions;
    }
    if (schedule.phase == Sd_phase::repetition && schedule.repetitions < sd.repetitions_max) {
        schedule.next =
            now + std::chrono::milliseconds(std::uint64_t{sd.repetitions_base_delay_ms} << schedule.repetitions);
        return;
    }
    schedule.phase = Sd_phase::main;
    schedule.next = cyclic ? now + std::chrono::milliseconds(sd.cyclic_offer_delay_ms) : Time::max();
}

// ---- Time

void Someip_transport::Impl::post_rearm() {
    std::weak_ptr<Impl> weak = shared_from_this();
    asio::post(m_io, [weak] {
        if (auto self = weak.lock()) {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->rearm_locked();
        }
    });
}

void Someip_transport::Impl::rearm_locked() {
    Time next = m_subscriptions_due;
    for (const auto& offer : m_local_offers) {
        if (offer.on_wire()) {
            next = std::min({next, offer.schedule.next, offer.group_answer_due});
        }
    }
    for (const auto& find : m_finds) {
        next = std::min(next, find.second.next);
    }
    for (const auto& offer : m_remote_offers) {
        if (!offer.infinite) {
            next = std::min(next, offer.expiry);
        }
        if (offer.unanswered_since != Time::max()) {
            next = std::min(next, offer.unanswered_since + answer_time());
        }
    }
    next = std::min(next, m_server_subscriptions.next_due());
    next = std::min(next, m_pending.next_due());
    if (next == Time::max() || m_stopping) {
        m_armed_for = Time::max();
        m_timer.cancel();
        return;
    }
    m_armed_for = next;
    m_timer.expires_after(next - now());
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
        const Time now = this->now();
        Sd_message announcements;
        // An offer that enters the main phase joins the cycle of those in it
        // already, so that one message a cycle holds them all.
        Time cycle = Time::max();
        for (const auto& offer : m_local_offers) {
            if (offer.on_wire() && offer.schedule.phase == Sd_phase::main && offer.schedule.next > now) {
                cycle = std::min(cycle, offer.schedule.next);
            }
        }
        for (auto& offer : m_local_offers) {
            if (offer.on_wire() && offer.schedule.next <= now) {
                add_offer_entry(announcements, offer, m_deployment.service_discovery.ttl_s);
                offer.group_answer_due = now;  // answered by this announcement
                const bool cyclic = offer.schedule.phase == Sd_phase::main;
                advance(offer.schedule, now, true);
                if (!cyclic && offer.schedule.phase == Sd_phase::main) {
                    offer.schedule.next = std::min(offer.schedule.next, cycle);
                }
            }
        }
        for (auto it = m_finds.begin(); it != m_finds.end();) {
            if (it->second.next > now) {
                ++it;
                continue;
            }
            const Service_config* config = m_deployment.service_with_id(it->first);
            Sd_entry entry;
            entry.type = static_cast<std::uint8_t>(Entry_type::find_service);
            entry.service_id = config->id;
            entry.instance_id = k_any_instance;
            entry.major_version = config->major_version;
            entry.minor_version = k_any_minor_version;
            entry.ttl = m_deployment.service_discovery.ttl_s;
            announcements.entries.push_back(entry);
            advance(it->second, now, false);
            it = it->second.next == Time::max() ? m_finds.erase(it) : std::next(it);
        }
        add_group_answers_locked(announcements, now);
        send_sd_locked(std::move(announcements), nullptr);
        if (m_subscriptions_due <= now) {
            m_subscriptions_due = Time::max();
            for (auto& offer : m_remote_offers) {
                subscribe_offer_locked(offer, true);
            }
        }
        remove_remote_offers([&](const Remote_offer& o) { return !o.infinite && o.expiry <= now; }, "TTL expired", true,
                             deferred);
        const std::string unanswered = "not reachable: subscriptions not answered within " +
                                       std::to_string(m_deployment.service_discovery.ttl_s) + " s (ttl_s)";
        remove_remote_offers(
            [&](const Remote_offer& o) {
                return o.unanswered_since != Time::max() && o.unanswered_since + answer_time() <= now;
            },
            unanswered.c_str(), true, deferred);
        m_server_subscriptions.expire(now);
        m_pending.expire(now, deferred);
        rearm_locked();
    }
    run(deferred);
}

// ---- Helpers

void Someip_transport::Impl::trace_limited(Line line, const Peer& peer, std::uint32_t subject,
                                           const std::function<nlohmann::json()>& fields) {
    m_lines.trace(line, peer.address, subject, fields);
}

void Someip_transport::Impl::refuse(const Peer& peer, const std::string& reason) {
    trace_limited(Line::refused, peer, 0, [&] {
        return nlohmann::json{{"peer", peer.to_string()}, {"reason", reason}};
    });
}

void Someip_transport::Impl::run(Deferred& deferred) {
    for (auto& job : deferred) {
        guarded(job);
    }
    deferred.clear();
}

// ---- Someip_transport

Someip_transport::Someip_transport(Deployment deployment)
    : Someip_transport(std::move(deployment), [] { return std::chrono::steady_clock::now(); }) {}

Someip_transport::Someip_transport(Deployment deployment, std::function<std::chrono::steady_clock::time_point()> clock)
    : m_impl(std::make_shared<Impl>(std::move(deployment), std::move(clock))) {
    m_impl->start();
}

Someip_transport::~Someip_transport() {
    m_impl->shutdown();
}

void Someip_transport::offer(const std::string& service, const runtime::Instance_id& instance,
                             std::shared_ptr<runtime::Service_provider> provider) {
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

}  // namespace someip
}  // namespace com
}  // namespace ac
