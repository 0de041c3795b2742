#include "com/someip/someip_transport.h"

#include "com/runtime/trace_logger.h"
#include "com/someip/message.h"
#include "com/someip/sd_message.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <utility>

namespace ac {
namespace com {
namespace someip {

namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using runtime::Event_receiver;
using runtime::Instance_id;
using runtime::Payload;
using runtime::Platform_error;
using runtime::Reply;
using runtime::Reply_handler;
using runtime::Service_provider;
using Bytes = std::vector<std::uint8_t>;
using Deferred = std::vector<std::function<void()>>;

constexpr std::size_t k_max_udp_message = 65507;  // the payload of one IPv4 datagram
constexpr std::size_t k_udp_buffer = 65536;
constexpr std::size_t k_tcp_read_chunk = 16384;
constexpr std::size_t k_max_tcp_queued = 16U * 1024U * 1024U;  // bytes waiting to be written on one connection
constexpr std::size_t k_max_requests_in_flight = 1024;
constexpr std::size_t k_max_pending_calls = 4096;
constexpr std::size_t k_max_sd_entries_per_message = 32;  // keeps an SD datagram well below 1400 bytes
constexpr std::size_t k_max_tracked_peers = 4096;
constexpr std::size_t k_max_accepted_connections = 256;
constexpr std::size_t k_max_server_subscriptions = 4096;
constexpr auto k_refusal_interval = std::chrono::seconds(1);
constexpr int k_send_wait_ms = 100;  // a full send buffer

/// An IPv4 address (host order) and port.
struct Peer {
    std::uint32_t address{0};
    std::uint16_t port{0};

    friend bool operator==(const Peer& a, const Peer& b) { return a.address == b.address && a.port == b.port; }
    friend bool operator!=(const Peer& a, const Peer& b) { return !(a == b); }
    friend bool operator<(const Peer& a, const Peer& b) {
        return std::tie(a.address, a.port) < std::tie(b.address, b.port);
    }
    std::string to_string() const { return asio::ip::address_v4(address).to_string() + ":" + std::to_string(port); }
    template <typename Endpoint>
    static Peer of(const Endpoint& endpoint) {
        return Peer{endpoint.address().is_v4() ? endpoint.address().to_v4().to_uint() : 0, endpoint.port()};
    }
    udp::endpoint udp_endpoint() const { return udp::endpoint(asio::ip::address_v4(address), port); }
    tcp::endpoint tcp_endpoint() const { return tcp::endpoint(asio::ip::address_v4(address), port); }
};

std::string hex16(std::uint16_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x0000";
    for (int i = 0; i < 4; ++i) {
        text[static_cast<std::size_t>(5 - i)] = digits[(value >> (4 * i)) & 0xF];
    }
    return text;
}

void trace(ara::log::LogLevel level, const char* record, nlohmann::json fields) {
    runtime::Trace_logger::instance().trace(level, record, std::move(fields));
}

/// Sends one datagram from any thread: the kernel keeps datagram sends
/// whole, so the socket needs no lock of its own. Asio keeps the socket
/// non-blocking; a full send buffer is waited for briefly.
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
        ::poll(&ready, 1, k_send_wait_ms);
    }
    return false;
}

/// The IPv4 endpoint option of `protocol` an entry references, as a peer;
/// false without one, and when two of them name different endpoints (the
/// entry is then ignored, or a subscription refused).
bool endpoint_of(const Sd_message& message, const Sd_entry& entry, Protocol protocol, Peer& endpoint) {
    const auto l4 = static_cast<std::uint8_t>(protocol == Protocol::udp ? L4_protocol::udp : L4_protocol::tcp);
    bool found = false;
    for (const Sd_option* option : message.options_of(entry)) {
        if (option->type != static_cast<std::uint8_t>(Option_type::ipv4_endpoint) || option->protocol != l4) {
            continue;
        }
        Peer named{0, option->port};
        for (const std::uint8_t byte : option->address) {
            named.address = (named.address << 8U) | byte;
        }
        if (found && named != endpoint) {
            return false;
        }
        endpoint = named;
        found = true;
    }
    return found;
}

/// Runs a handler of the runtime; what it throws is traced (and handed to
/// `failed`), so that no handler ends the I/O thread.
template <typename Job, typename Failed>
void guarded(Job&& job, Failed&& failed) {
    try {
        job();
    } catch (const std::exception& e) {
        trace(ara::log::LogLevel::kError, "Someip_handler_failed", {{"what", e.what()}});
        failed(e.what());
    }
}
template <typename Job>
void guarded(Job&& job) {
    guarded(std::forward<Job>(job), [](const char*) {});
}

enum class Sd_phase : std::uint8_t { initial_wait, repetition, main };

/// Initial wait, repetitions with doubling delay, then (offers) cyclic.
struct Sd_schedule {
    Sd_phase phase{Sd_phase::initial_wait};
    Time next{};
    std::uint32_t repetitions{0};
};

struct Group_key {
    std::uint16_t service_id;
    std::uint16_t instance_id;
    std::uint16_t eventgroup;
    friend bool operator<(const Group_key& a, const Group_key& b) {
        return std::tie(a.service_id, a.instance_id, a.eventgroup) <
               std::tie(b.service_id, b.instance_id, b.eventgroup);
    }
};

}  // namespace

/// The transport's state and its I/O thread. Every table is guarded by
/// `m_mutex`; handlers of the runtime are collected while it is held and
/// run after it is let go.
class Someip_transport::Impl : public std::enable_shared_from_this<Impl> {
public:
    explicit Impl(Deployment deployment);
    ~Impl();

    void start();
    void shutdown();

    void offer(const std::string& service, const Instance_id& instance, std::shared_ptr<Service_provider> provider);
    void stop_offer(const std::string& service, const Instance_id& instance);
    std::vector<Instance_id> offered_instances(const std::string& service, const Instance_id& pattern);
    std::uint64_t start_find(const std::string& service, std::function<void()> changed);
    void stop_find(std::uint64_t search);
    std::uint64_t subscribe(const std::string& service, const Instance_id& instance, std::uint16_t event,
                            std::shared_ptr<Event_receiver> receiver);
    void unsubscribe(std::uint64_t subscription);
    void notify(const std::string& service, const Instance_id& instance, std::uint16_t event, const Payload& sample);
    void call(const std::string& service, const Instance_id& instance, std::uint16_t method, Payload request,
              Reply_handler reply);

    const Deployment& deployment() const { return m_deployment; }
    std::uint16_t udp_port() const { return m_udp->port; }
    std::uint16_t tcp_port() const { return m_tcp ? m_tcp->port : 0; }
    std::uint16_t instance_port(const std::string& service, const std::string& instance);

private:
    struct Local_endpoint {
        Protocol protocol{Protocol::udp};
        std::uint16_t port{0};
        std::unique_ptr<udp::socket> socket;
        std::unique_ptr<tcp::acceptor> acceptor;
        Bytes buffer;
        udp::endpoint sender;
    };
    using Endpoint_ptr = std::shared_ptr<Local_endpoint>;

    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io) {}
        tcp::socket socket;
        Peer remote;
        Peer local;
        Endpoint_ptr served;  // the endpoint that accepted it; null for one this transport opened
        std::array<std::uint8_t, k_header_size> header{};
        Bytes payload;
        std::array<std::uint8_t, k_tcp_read_chunk> chunk{};  // what one read brings
        std::size_t expected{0};
        // Guarded by `write_mutex`.
        std::mutex write_mutex;
        std::deque<std::shared_ptr<const Bytes>> queue;
        std::size_t queued{0};
        bool connected{false};
        bool writing{false};
        bool closed{false};
    };
    using Connection_ptr = std::shared_ptr<Connection>;

    /// Where a message came from, and how to answer it.
    struct Source {
        Protocol protocol{Protocol::udp};
        Peer peer;
        Endpoint_ptr endpoint;
        Connection_ptr connection;
    };

    struct Local_offer {
        std::string service;
        Instance_id instance;
        std::shared_ptr<Service_provider> provider;
        const Service_config* config{nullptr};  // null: served in this process only
        const Instance_config* instance_config{nullptr};
        Endpoint_ptr endpoint;
        Sd_schedule schedule;
        bool on_wire() const { return endpoint != nullptr; }
    };

    struct Remote_offer {
        const Service_config* config;
        const Instance_config* instance;
        Peer endpoint;
        Peer sd_peer;
        Time expiry;
        bool infinite;
    };

    struct Search {
        std::string service;
        std::shared_ptr<std::function<void()>> changed;
    };

    struct Subscription {
        std::string service;
        Instance_id instance;
        std::uint16_t event;
        std::shared_ptr<Event_receiver> receiver;
    };

    struct Client_group {
        std::size_t users{0};
        std::map<std::uint16_t, std::shared_ptr<const Payload>> field_values;  // by event id
    };

    struct Server_subscription {
        Group_key key;
        Protocol protocol;
        Peer subscriber;
        Peer sd_peer;
        Time expiry;
        bool infinite;
        bool initial_sent;
    };

    struct Pending_call {
        Reply_handler reply;
        Time deadline;
        std::uint16_t service_id;
        std::uint16_t instance_id;
        std::uint16_t method_id;
        Protocol protocol;
        Peer target;
        Connection_ptr connection;
        std::string what;  // names the call in error texts
    };

    struct Sd_relation {
        std::uint16_t session{1};
        bool reboot{true};
    };

    struct Peer_state {
        std::uint16_t session;
        bool reboot;
    };

    class Subscriber_receiver;

    // Set-up
    Endpoint_ptr open_udp(std::uint16_t port);
    Endpoint_ptr open_tcp(std::uint16_t port);
    void receive_udp(const Endpoint_ptr& endpoint);
    void receive_sd(udp::socket& socket, Bytes& buffer, udp::endpoint& sender, bool multicast);
    void accept_tcp(const Endpoint_ptr& endpoint);
    void on_accepted(const Endpoint_ptr& endpoint, const Connection_ptr& connection);
    Endpoint_ptr endpoint_for(const Service_config& service, const Instance_config& instance);

    // Incoming
    void on_datagram(const Endpoint_ptr& endpoint, std::size_t size);
    void dispatch(const Message_view& message, const Source& source);
    void on_request(const Message_view& message, const Source& source);
    void on_notification(const Message_view& message, const Source& source);
    void on_response(const Message_view& message, const Source& source);
    void on_sd_datagram(const std::uint8_t* data, std::size_t size, const Peer& from, bool multicast);
    void on_sd_message(const Sd_message& message, std::uint16_t session, const Peer& from, bool multicast,
                       Deferred& deferred);

    // SD entries
    void on_find(const Sd_entry& entry, Sd_message& reply);
    void on_offer(const Sd_message& message, const Sd_entry& entry, const Peer& from, Deferred& deferred);
    void on_stop_offer(const Sd_entry& entry, const Peer& from, Deferred& deferred);
    void on_subscribe(const Sd_message& message, const Sd_entry& entry, const Peer& from, Sd_message& reply,
                      Deferred& deferred);
    void on_subscribe_ack(const Sd_entry& entry, const Peer& from);
    bool peer_rebooted(const Peer& from, bool multicast, std::uint16_t session, bool reboot);

    // Outgoing
    void answer(const Source& source, const Header& request, const Reply& reply);
    void send_error(const Source& source, Header header, Platform_error code);
    bool send_to(const Source& source, const Bytes& bytes);
    bool send_tcp(const Connection_ptr& connection, std::shared_ptr<const Bytes> bytes);
    void send_sd_locked(Sd_message message, const Peer* unicast_to);
    void send_notification_locked(const Local_offer& offer, const Event_config& event,
                                  const Server_subscription& subscriber, const std::shared_ptr<const Bytes>& message);
    std::shared_ptr<const Bytes> notification_message_locked(const Service_config& service, const Event_config& event,
                                                             const Payload& sample);
    void subscribe_offer_locked(const Remote_offer& offer);
    void stop_subscription_locked(const Remote_offer& offer, const Group_key& key);
    /// Adds an OfferService entry (TTL 0: StopOffer) with the offer's endpoint option.
    void add_offer_entry(Sd_message& message, const Local_offer& offer, std::uint32_t ttl) const;
    Sd_option endpoint_option(Protocol protocol, const Peer& endpoint) const;

    // TCP
    Connection_ptr client_connection_locked(const Peer& target);
    void on_connected(const Connection_ptr& connection);
    void read_header(const Connection_ptr& connection);
    void read_payload(const Connection_ptr& connection);
    void write_next(const Connection_ptr& connection);
    void close_connection(const Connection_ptr& connection, const std::string& reason);
    /// Closes a connection on the I/O thread, once `m_mutex` is let go.
    void close_later_locked(const Connection_ptr& connection, const std::string& reason);
    void deliver_initial_values_locked(const Connection_ptr& connection, Deferred& deferred);

    // Tables
    Local_offer* local_offer(const std::string& service, const Instance_id& instance);
    Local_offer* local_offer_on(const Local_endpoint* endpoint, std::uint16_t service_id);
    Local_offer* local_wire_offer(std::uint16_t service_id, std::uint16_t instance_id);
    Remote_offer* remote_offer(std::uint16_t service_id, std::uint16_t instance_id);
    /// Drops remote offers; with `find_again` (a TTL that ran out) the
    /// services are searched for again, while a withdrawn or restarted
    /// sender is waited for to offer.
    void remove_remote_offers(const std::function<bool(const Remote_offer&)>& which, const char* reason,
                              bool find_again, Deferred& deferred);
    void send_initial_values_locked(const Server_subscription& subscription, Deferred& deferred);
    void announce_locked(const std::string& service, Deferred& deferred);
    void start_finding_locked(const Service_config& service);
    std::uint16_t next_session_locked();
    Time random_initial_delay_locked(Time now);
    void advance(Sd_schedule& schedule, Time now, bool cyclic);

    // Time
    void on_timer();
    void rearm_locked();
    void post_rearm();

    void refuse(const Peer& peer, const std::string& reason);
    static void run(Deferred& deferred);

    const Deployment m_deployment;
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    asio::ip::address_v4 m_unicast;
    Peer m_sd_self;
    Peer m_sd_group;

    Endpoint_ptr m_udp;
    Endpoint_ptr m_tcp;
    udp::socket m_sd_socket;
    udp::socket m_sd_multicast_socket;
    Bytes m_sd_buffer;
    Bytes m_sd_multicast_buffer;
    udp::endpoint m_sd_sender;
    udp::endpoint m_sd_multicast_sender;
    asio::steady_timer m_timer;

    std::mutex m_mutex;
    bool m_stopping{false};
    Time m_armed_for{Time::max()};  // when the timer fires next
    std::map<std::tuple<Protocol, std::uint16_t, std::uint32_t>, Endpoint_ptr> m_instance_endpoints;
    std::vector<Local_offer> m_local_offers;    // in order of offering
    std::vector<Remote_offer> m_remote_offers;  // in order of first offer
    std::map<std::uint64_t, Search> m_searches;
    std::map<std::uint16_t, Sd_schedule> m_finds;  // by service id
    std::map<std::uint64_t, Subscription> m_subscriptions;
    std::map<Group_key, Client_group> m_groups;
    std::vector<Server_subscription> m_server_subscriptions;
    std::map<std::uint16_t, Pending_call> m_pending;  // by session id
    std::size_t m_requests_in_flight{0};
    std::map<Peer, Connection_ptr> m_client_connections;
    std::map<Peer, Connection_ptr> m_accepted;
    Sd_relation m_multicast_relation;
    std::map<std::uint32_t, Sd_relation> m_unicast_relations;  // by peer address
    std::map<std::pair<Peer, bool>, Peer_state> m_peer_states;
    std::uint64_t m_next_id{1};
    std::uint16_t m_session{0};
    std::uint16_t m_notification_session{0};
    std::minstd_rand m_random{std::random_device{}()};

    std::mutex m_refusal_mutex;
    std::map<std::uint32_t, std::pair<Clock::time_point, std::size_t>> m_refusals;  // by peer address
};

/// Sends a field's current value to one new remote subscriber.
class Someip_transport::Impl::Subscriber_receiver : public Event_receiver {
public:
    Subscriber_receiver(std::weak_ptr<Impl> impl, Group_key key, const Event_config& event, Server_subscription target)
        : m_impl(std::move(impl)), m_key(key), m_event(event), m_target(target) {}

    void receive(const Payload& sample) override {
        auto impl = m_impl.lock();
        if (!impl) {
            return;
        }
        std::lock_guard<std::mutex> lock(impl->m_mutex);
        Local_offer* offer = impl->local_wire_offer(m_key.service_id, m_key.instance_id);
        if (offer == nullptr || impl->m_stopping) {
            return;
        }
        impl->send_notification_locked(*offer, m_event, m_target,
                                       impl->notification_message_locked(*offer->config, m_event, sample));
    }

private:
    std::weak_ptr<Impl> m_impl;
    Group_key m_key;
    const Event_config& m_event;
    Server_subscription m_target;
};

// ---- Set-up and end

Someip_transport::Impl::Impl(Deployment deployment)
    : m_deployment(std::move(deployment)),
      m_work(asio::make_work_guard(m_io)),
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

    m_udp = open_udp(m_deployment.udp_port);
    const bool any_tcp = std::any_of(m_deployment.services.begin(), m_deployment.services.end(),
                                     [](const Service_config& s) { return s.protocol == Protocol::tcp; });
    if (any_tcp) {
        m_tcp = open_tcp(m_deployment.tcp_port);
    }

    // Unicast SD is received on the process's own address; the group is
    // received on a socket of its own, which every process of the host shares.
    const auto fail = [&](const std::string& what, const Peer& where) {
        throw Start_error("cannot " + what + " " + where.to_string() + " for service discovery: " + error.message());
    };
    m_sd_socket.open(udp::v4(), error);
    if (!error) {
        m_sd_socket.bind(m_sd_self.udp_endpoint(), error);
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
        m_sd_multicast_socket.bind(m_sd_group.udp_endpoint(), error);
    }
    if (!error) {
        m_sd_multicast_socket.set_option(asio::ip::multicast::join_group(group, m_unicast), error);
    }
    if (error) {
        fail("join", m_sd_group);
    }
}

Someip_transport::Impl::~Impl() {
    if (m_thread.joinable()) {
        m_thread.detach();  // only when the last owner let go on the I/O thread itself
    }
}

void Someip_transport::Impl::start() {
    receive_udp(m_udp);
    if (m_tcp) {
        accept_tcp(m_tcp);
    }
    receive_sd(m_sd_socket, m_sd_buffer, m_sd_sender, false);
    receive_sd(m_sd_multicast_socket, m_sd_multicast_buffer, m_sd_multicast_sender, true);
    // The thread keeps the state alive while it runs.
    m_thread = std::thread([self = shared_from_this()] { self->m_io.run(); });
    trace(ara::log::LogLevel::kInfo, "Someip_transport_started",
          {{"unicast", m_unicast.to_string()},
           {"udp_port", udp_port()},
           {"tcp_port", tcp_port()},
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
        for (auto& pending : m_pending) {
            auto reply = std::move(pending.second.reply);
            deferred.push_back(
                [reply] { reply(Reply::platform_error("SOME/IP transport stopped", Platform_error::not_reachable)); });
        }
        m_pending.clear();
    }
    run(deferred);
    m_io.stop();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

Someip_transport::Impl::Endpoint_ptr Someip_transport::Impl::open_udp(std::uint16_t port) {
    auto endpoint = std::make_shared<Local_endpoint>();
    endpoint->protocol = Protocol::udp;
    endpoint->socket = std::make_unique<udp::socket>(m_io);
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
    return endpoint;
}

Someip_transport::Impl::Endpoint_ptr Someip_transport::Impl::open_tcp(std::uint16_t port) {
    auto endpoint = std::make_shared<Local_endpoint>();
    endpoint->protocol = Protocol::tcp;
    endpoint->acceptor = std::make_unique<tcp::acceptor>(m_io);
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
    if (error) {
        throw Start_error("cannot listen on TCP " + Peer{m_unicast.to_uint(), port}.to_string() + ": " +
                          error.message());
    }
    endpoint->port = endpoint->acceptor->local_endpoint().port();
    return endpoint;
}

Someip_transport::Impl::Endpoint_ptr Someip_transport::Impl::endpoint_for(const Service_config& service,
                                                                          const Instance_config& instance) {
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
        endpoint = service.protocol == Protocol::udp ? open_udp(instance.port) : open_tcp(instance.port);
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
                on_sd_datagram(buffer.data(), size, Peer::of(sender), multicast);
            }
            receive_sd(socket, buffer, sender, multicast);
        });
}

void Someip_transport::Impl::accept_tcp(const Endpoint_ptr& endpoint) {
    auto connection = std::make_shared<Connection>(m_io);
    endpoint->acceptor->async_accept(connection->socket,
                                     [this, endpoint, connection](const boost::system::error_code& error) {
                                         if (error == asio::error::operation_aborted) {
                                             return;
                                         }
                                         if (!error) {
                                             on_accepted(endpoint, connection);
                                         }
                                         accept_tcp(endpoint);
                                     });
}

void Someip_transport::Impl::on_accepted(const Endpoint_ptr& endpoint, const Connection_ptr& connection) {
    boost::system::error_code ignored;
    connection->socket.set_option(tcp::no_delay(true), ignored);
    connection->remote = Peer::of(connection->socket.remote_endpoint(ignored));
    connection->local = Peer::of(connection->socket.local_endpoint(ignored));
    connection->served = endpoint;
    connection->connected = true;
    Deferred deferred;
    bool admitted = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_accepted.size() >= k_max_accepted_connections && m_accepted.count(connection->remote) == 0) {
            admitted = false;
        } else {
            m_accepted[connection->remote] = connection;
            deliver_initial_values_locked(connection, deferred);
        }
    }
    if (!admitted) {
        refuse(connection->remote, "TCP connection beyond " + std::to_string(k_max_accepted_connections));
        connection->socket.close(ignored);
        return;
    }
    run(deferred);
    read_header(connection);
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
        offer.schedule.next = random_initial_delay_locked(Clock::now());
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
            m_server_subscriptions.erase(std::remove_if(m_server_subscriptions.begin(), m_server_subscriptions.end(),
                                                        [&](const Server_subscription& s) {
                                                            return s.key.service_id == service_id &&
                                                                   s.key.instance_id == instance_id;
                                                        }),
                                         m_server_subscriptions.end());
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
                subscribe_offer_locked(*remote);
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
            for (const auto& subscription : m_server_subscriptions) {
                if (subscription.key.service_id == offer->config->id &&
                    subscription.key.instance_id == offer->instance_config->id &&
                    subscription.key.eventgroup == event_config->eventgroup) {
                    if (!message) {
                        message = notification_message_locked(*offer->config, *event_config, sample);
                    }
                    send_notification_locked(*offer, *event_config, subscription, message);
                }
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
        } else if (m_pending.size() >= k_max_pending_calls) {
            refusal = Reply::platform_error("Too many calls waiting for replies");
        } else {
            Pending_call pending{reply,
                                 Clock::now() + std::chrono::milliseconds(m_deployment.request_timeout_ms),
                                 config->id,
                                 instance_config->id,
                                 method_config->id,
                                 config->protocol,
                                 remote->endpoint,
                                 nullptr,
                                 what};
            Header header;
            header.service_id = config->id;
            header.method_id = method_config->id;
            header.client_id = m_deployment.client_id;
            header.session_id = next_session_locked();
            header.interface_version = config->major_version;
            header.message_type = static_cast<std::uint8_t>(Message_type::request);
            auto message = std::make_shared<Bytes>();
            append_message(*message, header, request.data(), request.size());
            bool sent;
            if (config->protocol == Protocol::udp) {
                sent = send_datagram(m_udp->socket->native_handle(), remote->endpoint, *message);
            } else {
                pending.connection = client_connection_locked(remote->endpoint);
                sent = send_tcp(pending.connection, message);
            }
            if (sent) {
                // The timer is moved only for a deadline before the one it waits for.
                rearm = pending.deadline < m_armed_for;
                m_pending.emplace(header.session_id, std::move(pending));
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
    const Peer from = Peer::of(endpoint->sender);
    const Datagram datagram = split_datagram(endpoint->buffer.data(), size);
    const Source source{Protocol::udp, from, endpoint, nullptr};
    for (const auto& message : datagram.messages) {
        dispatch(message, source);
    }
    if (datagram.error == nullptr) {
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
        } else if (m_requests_in_flight >= k_max_requests_in_flight) {
            refused = Platform_error::not_ready;
        } else {
            ++m_requests_in_flight;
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
        const auto found = m_pending.find(header.session_id);
        if (found != m_pending.end()) {
            const Pending_call& pending = found->second;
            const bool same_route = pending.protocol == Protocol::udp
                                        ? source.protocol == Protocol::udp && source.peer == pending.target
                                        : source.connection != nullptr && source.connection == pending.connection;
            if (header.client_id == m_deployment.client_id && header.service_id == pending.service_id &&
                header.method_id == pending.method_id && same_route) {
                handler = std::move(found->second.reply);
                what = pending.what;
                m_pending.erase(found);
            }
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

// ---- Service discovery

void Someip_transport::Impl::on_sd_datagram(const std::uint8_t* data, std::size_t size, const Peer& from,
                                            bool multicast) {
    if (from == m_sd_self) {
        return;  // our own multicast, looped back
    }
    const Datagram datagram = split_datagram(data, size);
    if (datagram.error != nullptr) {
        refuse(from, std::string("SD datagram: ") + datagram.error);
    }
    Deferred deferred;
    for (const auto& view : datagram.messages) {
        Sd_message message;
        const char* error = is_sd_header(view.header) ? check_sd_header(view.header) : "not an SD message";
        if (error == nullptr) {
            error = parse_sd(view.payload, view.payload_size, message);
        }
        if (error != nullptr) {
            refuse(from, std::string("SD message: ") + error);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopping) {
            on_sd_message(message, view.header.session_id, from, multicast, deferred);
        }
    }
    run(deferred);
}

void Someip_transport::Impl::on_sd_message(const Sd_message& message, std::uint16_t session, const Peer& from,
                                           bool multicast, Deferred& deferred) {
    if (peer_rebooted(from, multicast, session, message.reboot)) {
        trace(ara::log::LogLevel::kInfo, "Someip_peer_rebooted", {{"peer", from.to_string()}});
        remove_remote_offers([&](const Remote_offer& o) { return o.sd_peer == from; }, "peer rebooted", false,
                             deferred);
        m_server_subscriptions.erase(std::remove_if(m_server_subscriptions.begin(), m_server_subscriptions.end(),
                                                    [&](const Server_subscription& s) { return s.sd_peer == from; }),
                                     m_server_subscriptions.end());
        // Its connections died with its old life, though no FIN may have said so.
        for (const auto& accepted : m_accepted) {
            if (accepted.first.address == from.address) {
                close_later_locked(accepted.second, "peer rebooted");
            }
        }
    }
    Sd_message reply;
    Sd_message multicast_reply;  // offers for finds that cannot take unicast
    for (const auto& entry : message.entries) {
        switch (entry.kind()) {
            case Entry_type::find_service:
                on_find(entry, message.unicast ? reply : multicast_reply);
                break;
            case Entry_type::offer_service:
                if (entry.ttl > 0) {
                    on_offer(message, entry, from, deferred);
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
    send_sd_locked(std::move(reply), &from);
    send_sd_locked(std::move(multicast_reply), nullptr);
    rearm_locked();
}

bool Someip_transport::Impl::peer_rebooted(const Peer& from, bool multicast, std::uint16_t session, bool reboot) {
    if (m_peer_states.size() >= k_max_tracked_peers) {
        m_peer_states.clear();
    }
    const auto key = std::make_pair(from, multicast);
    const auto found = m_peer_states.find(key);
    const Peer_state now{session, reboot};
    if (found == m_peer_states.end()) {
        m_peer_states.emplace(key, now);
        return false;
    }
    const Peer_state before = found->second;
    found->second = now;
    const bool rebooted = (!before.reboot && reboot) || (before.reboot && reboot && session <= before.session);
    if (rebooted) {
        // One reboot: the other channel's next message is a first contact, not a second reboot.
        m_peer_states.erase(std::make_pair(from, !multicast));
    }
    return rebooted;
}

void Someip_transport::Impl::on_find(const Sd_entry& entry, Sd_message& reply) {
    for (const auto& offer : m_local_offers) {
        if (!offer.on_wire() || offer.config->id != entry.service_id) {
            continue;
        }
        if ((entry.instance_id == k_any_instance || entry.instance_id == offer.instance_config->id) &&
            (entry.major_version == k_any_major_version || entry.major_version == offer.config->major_version) &&
            (entry.minor_version == k_any_minor_version || entry.minor_version == offer.config->minor_version)) {
            add_offer_entry(reply, offer, m_deployment.service_discovery.ttl_s);
        }
    }
}

void Someip_transport::Impl::on_offer(const Sd_message& message, const Sd_entry& entry, const Peer& from,
                                      Deferred& deferred) {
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
    const Time now = Clock::now();
    const Time expiry = now + std::chrono::seconds(entry.ttl);
    Remote_offer* known = remote_offer(config->id, instance->id);
    if (known != nullptr && (known->endpoint != endpoint || known->sd_peer != from)) {
        remove_remote_offers([&](const Remote_offer& o) { return &o == known; }, "offered elsewhere", false, deferred);
        known = nullptr;
    }
    if (known == nullptr) {
        m_remote_offers.push_back(Remote_offer{config, instance, endpoint, from, expiry, entry.ttl == k_ttl_infinite});
        known = &m_remote_offers.back();
        m_finds.erase(config->id);
        trace(ara::log::LogLevel::kInfo, "Someip_service_found",
              {{"service", config->interface}, {"instance", instance->name}, {"endpoint", endpoint.to_string()}});
        announce_locked(config->interface, deferred);
    } else {
        known->expiry = expiry;
        known->infinite = entry.ttl == k_ttl_infinite;
    }
    // Every offer renews the subscriptions made on it.
    subscribe_offer_locked(*known);
}

void Someip_transport::Impl::on_stop_offer(const Sd_entry& entry, const Peer& from, Deferred& deferred) {
    remove_remote_offers(
        [&](const Remote_offer& o) {
            return o.config->id == entry.service_id && o.instance->id == entry.instance_id && o.sd_peer == from;
        },
        "stop offer", false, deferred);
}

void Someip_transport::Impl::on_subscribe(const Sd_message& message, const Sd_entry& entry, const Peer& from,
                                          Sd_message& reply, Deferred& deferred) {
    Sd_entry answer = entry;
    answer.type = static_cast<std::uint8_t>(Entry_type::subscribe_eventgroup_ack);
    answer.index_1 = answer.index_2 = answer.count_1 = answer.count_2 = 0;
    const Local_offer* offer = local_wire_offer(entry.service_id, entry.instance_id);
    const Group_key key{entry.service_id, entry.instance_id, entry.eventgroup_id};
    const bool group_known =
        offer != nullptr && std::any_of(offer->config->events.begin(), offer->config->events.end(),
                                        [&](const Event_config& e) { return e.eventgroup == entry.eventgroup_id; });
    Peer subscriber;
    const bool has_endpoint = offer != nullptr && endpoint_of(message, entry, offer->config->protocol, subscriber);
    const auto matches = [&](const Server_subscription& s) {
        return s.key.service_id == key.service_id && s.key.instance_id == key.instance_id &&
               s.key.eventgroup == key.eventgroup && s.sd_peer == from && (!has_endpoint || s.subscriber == subscriber);
    };
    if (entry.ttl == 0) {  // StopSubscribe: with its endpoint, or all of that peer's
        m_server_subscriptions.erase(
            std::remove_if(m_server_subscriptions.begin(), m_server_subscriptions.end(), matches),
            m_server_subscriptions.end());
        return;
    }
    const auto known = std::find_if(m_server_subscriptions.begin(), m_server_subscriptions.end(), matches);
    const bool full =
        known == m_server_subscriptions.end() && m_server_subscriptions.size() >= k_max_server_subscriptions;
    // Events go only to the address the subscription came from.
    if (!group_known || entry.major_version != offer->config->major_version || !has_endpoint ||
        subscriber.address != from.address || full) {
        refuse(from, "subscription to " + hex16(entry.service_id) + "." + hex16(entry.instance_id) + " eventgroup " +
                         hex16(entry.eventgroup_id) + " refused");
        answer.ttl = 0;  // Nack
        reply.entries.push_back(answer);
        return;
    }
    reply.entries.push_back(answer);
    const Time expiry = Clock::now() + std::chrono::seconds(entry.ttl);
    if (known != m_server_subscriptions.end()) {
        known->expiry = expiry;
        known->infinite = entry.ttl == k_ttl_infinite;
        return;
    }
    Server_subscription subscription{key,    offer->config->protocol,     subscriber, from,
                                     expiry, entry.ttl == k_ttl_infinite, false};
    // The first values go out once the acknowledgements have (deferred).
    if (subscription.protocol == Protocol::udp || m_accepted.count(subscriber) != 0) {
        send_initial_values_locked(subscription, deferred);
        subscription.initial_sent = true;
    }
    m_server_subscriptions.push_back(subscription);
}

void Someip_transport::Impl::on_subscribe_ack(const Sd_entry& entry, const Peer& from) {
    const Group_key key{entry.service_id, entry.instance_id, entry.eventgroup_id};
    const auto group = m_groups.find(key);
    Remote_offer* offer = remote_offer(entry.service_id, entry.instance_id);
    if (group == m_groups.end() || offer == nullptr || offer->sd_peer != from) {
        return;
    }
    if (entry.ttl == 0) {
        trace(ara::log::LogLevel::kWarn, "Someip_subscription_refused",
              {{"service", offer->config->interface},
               {"instance", offer->instance->name},
               {"eventgroup", entry.eventgroup_id},
               {"peer", from.to_string()}});
    }
}

void Someip_transport::Impl::send_initial_values_locked(const Server_subscription& subscription, Deferred& deferred) {
    const Local_offer* offer = local_wire_offer(subscription.key.service_id, subscription.key.instance_id);
    if (offer == nullptr) {
        return;
    }
    for (const auto& event : offer->config->events) {
        if (event.eventgroup != subscription.key.eventgroup) {
            continue;
        }
        auto provider = offer->provider;
        auto receiver =
            std::make_shared<Subscriber_receiver>(shared_from_this(), subscription.key, event, subscription);
        const std::uint16_t index = event.index;
        deferred.push_back([provider, receiver, index] { provider->send_initial_value(index, *receiver); });
    }
}

void Someip_transport::Impl::deliver_initial_values_locked(const Connection_ptr& connection, Deferred& deferred) {
    for (auto& subscription : m_server_subscriptions) {
        if (!subscription.initial_sent && subscription.protocol == Protocol::tcp &&
            subscription.subscriber == connection->remote) {
            subscription.initial_sent = true;
            send_initial_values_locked(subscription, deferred);
        }
    }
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
    return send_tcp(source.connection, std::make_shared<const Bytes>(bytes));
}

bool Someip_transport::Impl::send_tcp(const Connection_ptr& connection, std::shared_ptr<const Bytes> bytes) {
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        if (connection->closed || connection->queued + bytes->size() > k_max_tcp_queued) {
            return false;
        }
        connection->queued += bytes->size();
        connection->queue.push_back(std::move(bytes));
        if (connection->connected && !connection->writing) {
            connection->writing = true;
            start = true;
        }
    }
    if (start) {
        asio::post(m_io, [this, connection] { write_next(connection); });
    }
    return true;
}

void Someip_transport::Impl::send_sd_locked(Sd_message message, const Peer* unicast_to) {
    if (message.entries.empty()) {
        return;
    }
    Sd_relation* relation = &m_multicast_relation;
    if (unicast_to != nullptr) {
        // A counter started again would look like a reboot of this process
        // to its peer, so none is dropped: past the limit, new addresses get
        // no unicast SD.
        auto found = m_unicast_relations.find(unicast_to->address);
        if (found == m_unicast_relations.end()) {
            if (m_unicast_relations.size() >= k_max_tracked_peers) {
                refuse(*unicast_to, "no unicast SD beyond " + std::to_string(k_max_tracked_peers) + " peer addresses");
                return;
            }
            found = m_unicast_relations.emplace(unicast_to->address, Sd_relation{}).first;
        }
        relation = &found->second;
    }
    const Peer to = unicast_to ? *unicast_to : m_sd_group;
    // Long lists go out in several datagrams, each entry with its own options.
    for (std::size_t first = 0; first < message.entries.size(); first += k_max_sd_entries_per_message) {
        Sd_message part;
        part.reboot = relation->reboot;
        part.unicast = true;
        const std::size_t last = std::min(message.entries.size(), first + k_max_sd_entries_per_message);
        for (std::size_t i = first; i < last; ++i) {
            Sd_entry entry = message.entries[i];
            const auto options = message.options_of(entry);
            entry.count_2 = 0;
            entry.count_1 = static_cast<std::uint8_t>(options.size());
            entry.index_1 = static_cast<std::uint8_t>(part.options.size());
            for (const Sd_option* option : options) {
                part.options.push_back(*option);
            }
            part.entries.push_back(entry);
        }
        Header header;
        header.service_id = k_sd_service_id;
        header.method_id = k_sd_method_id;
        header.client_id = 0;
        header.session_id = relation->session;
        header.interface_version = k_sd_interface_version;
        header.message_type = static_cast<std::uint8_t>(Message_type::notification);
        if (relation->session == 0xFFFF) {
            relation->session = 1;
            relation->reboot = false;
        } else {
            ++relation->session;
        }
        const Bytes payload = encode_sd(part);
        Bytes datagram;
        append_message(datagram, header, payload.data(), payload.size());
        send_datagram(m_sd_socket.native_handle(), to, datagram);
    }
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
        send_tcp(connection->second, message);
    }
}

void Someip_transport::Impl::add_offer_entry(Sd_message& message, const Local_offer& offer, std::uint32_t ttl) const {
    Sd_entry entry;
    entry.type = static_cast<std::uint8_t>(Entry_type::offer_service);
    entry.index_1 = static_cast<std::uint8_t>(message.options.size());
    entry.count_1 = 1;
    entry.service_id = offer.config->id;
    entry.instance_id = offer.instance_config->id;
    entry.major_version = offer.config->major_version;
    entry.minor_version = offer.config->minor_version;
    entry.ttl = ttl;
    message.entries.push_back(entry);
    message.options.push_back(endpoint_option(offer.config->protocol, Peer{m_unicast.to_uint(), offer.endpoint->port}));
}

Sd_option Someip_transport::Impl::endpoint_option(Protocol protocol, const Peer& endpoint) const {
    Sd_option option;
    option.type = static_cast<std::uint8_t>(Option_type::ipv4_endpoint);
    for (unsigned i = 0; i < 4; ++i) {
        option.address[i] = static_cast<std::uint8_t>(endpoint.address >> (8U * (3U - i)));
    }
    option.protocol = static_cast<std::uint8_t>(protocol == Protocol::udp ? L4_protocol::udp : L4_protocol::tcp);
    option.port = endpoint.port;
    return option;
}

void Someip_transport::Impl::subscribe_offer_locked(const Remote_offer& offer) {
    Peer own{m_unicast.to_uint(), m_udp->port};
    if (offer.config->protocol == Protocol::tcp) {
        const Connection_ptr connection = client_connection_locked(offer.endpoint);
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        if (!connection->connected) {
            return;  // subscribed once connected: the subscription names the connection
        }
        own = connection->local;
    }
    Sd_message message;
    message.options.push_back(endpoint_option(offer.config->protocol, own));
    for (const auto& group : m_groups) {
        if (group.first.service_id == offer.config->id && group.first.instance_id == offer.instance->id &&
            group.second.users > 0) {
            Sd_entry entry;
            entry.type = static_cast<std::uint8_t>(Entry_type::subscribe_eventgroup);
            entry.count_1 = 1;
            entry.service_id = offer.config->id;
            entry.instance_id = offer.instance->id;
            entry.major_version = offer.config->major_version;
            entry.ttl = m_deployment.service_discovery.ttl_s;
            entry.eventgroup_id = group.first.eventgroup;
            message.entries.push_back(entry);
        }
    }
    send_sd_locked(std::move(message), &offer.sd_peer);
}

void Someip_transport::Impl::stop_subscription_locked(const Remote_offer& offer, const Group_key& key) {
    Peer own{m_unicast.to_uint(), m_udp->port};
    if (offer.config->protocol == Protocol::tcp) {
        const auto connection = m_client_connections.find(offer.endpoint);
        if (connection == m_client_connections.end()) {
            return;
        }
        std::lock_guard<std::mutex> lock(connection->second->write_mutex);
        own = connection->second->local;
    }
    Sd_message message;
    message.options.push_back(endpoint_option(offer.config->protocol, own));
    Sd_entry entry;
    entry.type = static_cast<std::uint8_t>(Entry_type::subscribe_eventgroup);
    entry.count_1 = 1;
    entry.service_id = key.service_id;
    entry.instance_id = key.instance_id;
    entry.major_version = offer.config->major_version;
    entry.ttl = 0;
    entry.eventgroup_id = key.eventgroup;
    message.entries.push_back(entry);
    send_sd_locked(std::move(message), &offer.sd_peer);
}

// ---- TCP

Someip_transport::Impl::Connection_ptr Someip_transport::Impl::client_connection_locked(const Peer& target) {
    auto& slot = m_client_connections[target];
    if (slot) {
        return slot;
    }
    slot = std::make_shared<Connection>(m_io);
    slot->remote = target;
    auto connection = slot;
    asio::post(m_io, [this, connection] {
        // From the process's own address, which the subscriptions name.
        boost::system::error_code bind_error;
        connection->socket.open(tcp::v4(), bind_error);
        if (!bind_error) {
            connection->socket.bind(tcp::endpoint(m_unicast, 0), bind_error);
        }
        if (bind_error) {
            close_connection(connection, "bind: " + bind_error.message());
            return;
        }
        connection->socket.async_connect(connection->remote.tcp_endpoint(),
                                         [this, connection](const boost::system::error_code& error) {
                                             if (error) {
                                                 close_connection(connection, "connect: " + error.message());
                                             } else {
                                                 on_connected(connection);
                                             }
                                         });
    });
    return connection;
}

void Someip_transport::Impl::on_connected(const Connection_ptr& connection) {
    boost::system::error_code ignored;
    connection->socket.set_option(tcp::no_delay(true), ignored);
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        {
            std::lock_guard<std::mutex> write_lock(connection->write_mutex);
            connection->local = Peer::of(connection->socket.local_endpoint(ignored));
            connection->connected = true;
            start = !connection->queue.empty() && !connection->writing;
            connection->writing = connection->writing || start;
        }
        for (const auto& offer : m_remote_offers) {
            if (offer.config->protocol == Protocol::tcp && offer.endpoint == connection->remote) {
                subscribe_offer_locked(offer);
            }
        }
    }
    read_header(connection);
    if (start) {
        write_next(connection);
    }
}

void Someip_transport::Impl::read_header(const Connection_ptr& connection) {
    asio::async_read(connection->socket, asio::buffer(connection->header),
                     [this, connection](const boost::system::error_code& error, std::size_t) {
                         if (error) {
                             close_connection(connection, error.message());
                             return;
                         }
                         const Header header = someip::read_header(connection->header.data());
                         std::size_t size = 0;
                         if (!payload_size(header, size) || k_header_size + size > m_deployment.tcp_max_message_size) {
                             // The stream cannot be followed past a length it cannot trust.
                             close_connection(connection, "message length " + std::to_string(header.length) +
                                                              " beyond tcp_max_message_size");
                             return;
                         }
                         connection->expected = size;
                         connection->payload.clear();
                         read_payload(connection);
                     });
}

void Someip_transport::Impl::read_payload(const Connection_ptr& connection) {
    const std::size_t have = connection->payload.size();
    if (have == connection->expected) {
        Message_view message;
        message.header = someip::read_header(connection->header.data());
        message.payload = connection->payload.data();
        message.payload_size = have;
        dispatch(message, Source{Protocol::tcp, connection->remote, connection->served, connection});
        read_header(connection);
        return;
    }
    // The message grows by what arrives, never by what its length claims.
    const std::size_t wanted = std::min(k_tcp_read_chunk, connection->expected - have);
    connection->socket.async_read_some(asio::buffer(connection->chunk.data(), wanted),
                                       [this, connection](const boost::system::error_code& error, std::size_t size) {
                                           if (error) {
                                               close_connection(connection, error.message());
                                               return;
                                           }
                                           auto& payload = connection->payload;
                                           payload.reserve(payload.size() + size);
                                           payload.insert(
                                               payload.end(), connection->chunk.begin(),
                                               connection->chunk.begin() + static_cast<std::ptrdiff_t>(size));
                                           read_payload(connection);
                                       });
}

void Someip_transport::Impl::write_next(const Connection_ptr& connection) {
    std::shared_ptr<const Bytes> next;
    {
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        if (connection->queue.empty() || connection->closed) {
            connection->writing = false;
            return;
        }
        next = connection->queue.front();
    }
    asio::async_write(connection->socket, asio::buffer(*next),
                      [this, connection, next](const boost::system::error_code& error, std::size_t) {
                          if (error) {
                              close_connection(connection, error.message());
                              return;
                          }
                          {
                              std::lock_guard<std::mutex> lock(connection->write_mutex);
                              // A close read before this completion emptied the queue already.
                              if (connection->closed) {
                                  connection->writing = false;
                                  return;
                              }
                              connection->queued -= next->size();
                              connection->queue.pop_front();
                          }
                          write_next(connection);
                      });
}

void Someip_transport::Impl::close_connection(const Connection_ptr& connection, const std::string& reason) {
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        {
            std::lock_guard<std::mutex> write_lock(connection->write_mutex);
            if (connection->closed && !connection->socket.is_open()) {
                return;
            }
            connection->closed = true;
            connection->queue.clear();
            connection->queued = 0;
        }
        for (auto* table : {&m_client_connections, &m_accepted}) {
            const auto found = table->find(connection->remote);
            if (found != table->end() && found->second == connection) {
                table->erase(found);
            }
        }
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->second.connection == connection) {
                auto reply = std::move(it->second.reply);
                const std::string text =
                    "Connection to " + connection->remote.to_string() + " lost (" + reason + ") for " + it->second.what;
                deferred.push_back(
                    [reply, text] { reply(Reply::platform_error(text, Platform_error::not_reachable)); });
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        if (connection->served) {
            m_server_subscriptions.erase(std::remove_if(m_server_subscriptions.begin(), m_server_subscriptions.end(),
                                                        [&](const Server_subscription& s) {
                                                            return s.protocol == Protocol::tcp &&
                                                                   s.subscriber == connection->remote;
                                                        }),
                                         m_server_subscriptions.end());
        }
    }
    boost::system::error_code ignored;
    connection->socket.close(ignored);
    if (reason != "End of file") {
        refuse(connection->remote, "TCP connection closed: " + reason);
    }
    run(deferred);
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
    for (auto it = m_remote_offers.begin(); it != m_remote_offers.end();) {
        if (!which(*it)) {
            ++it;
            continue;
        }
        const Remote_offer gone = *it;
        it = m_remote_offers.erase(it);
        changed.insert(gone.config);
        endpoints.insert(gone.endpoint);
        trace(ara::log::LogLevel::kInfo, "Someip_service_lost",
              {{"service", gone.config->interface}, {"instance", gone.instance->name}, {"reason", reason}});
        for (auto& group : m_groups) {
            if (group.first.service_id == gone.config->id && group.first.instance_id == gone.instance->id) {
                group.second.field_values.clear();
            }
        }
        for (auto call = m_pending.begin(); call != m_pending.end();) {
            if (call->second.service_id == gone.config->id && call->second.instance_id == gone.instance->id) {
                auto reply = std::move(call->second.reply);
                const std::string text =
                    "Service no longer offered (" + std::string(reason) + ") for " + call->second.what;
                deferred.push_back(
                    [reply, text] { reply(Reply::platform_error(text, Platform_error::not_reachable)); });
                call = m_pending.erase(call);
            } else {
                ++call;
            }
        }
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

void Someip_transport::Impl::close_later_locked(const Connection_ptr& connection, const std::string& reason) {
    asio::post(m_io, [this, connection, reason] { close_connection(connection, reason); });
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
    schedule.next = random_initial_delay_locked(Clock::now());
    m_finds.emplace(service.id, schedule);
}

std::uint16_t Someip_transport::Impl::next_session_locked() {
    do {
        m_session = static_cast<std::uint16_t>(m_session == 0xFFFF ? 1 : m_session + 1);
    } while (m_pending.count(m_session) != 0);
    return m_session;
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
    Time next = Time::max();
    for (const auto& offer : m_local_offers) {
        if (offer.on_wire()) {
            next = std::min(next, offer.schedule.next);
        }
    }
    for (const auto& find : m_finds) {
        next = std::min(next, find.second.next);
    }
    for (const auto& offer : m_remote_offers) {
        if (!offer.infinite) {
            next = std::min(next, offer.expiry);
        }
    }
    for (const auto& subscription : m_server_subscriptions) {
        if (!subscription.infinite) {
            next = std::min(next, subscription.expiry);
        }
    }
    for (const auto& pending : m_pending) {
        next = std::min(next, pending.second.deadline);
    }
    if (next == Time::max() || m_stopping) {
        m_armed_for = Time::max();
        m_timer.cancel();
        return;
    }
    m_armed_for = next;
    m_timer.expires_at(next);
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
        const Time now = Clock::now();
        Sd_message announcements;
        for (auto& offer : m_local_offers) {
            if (offer.on_wire() && offer.schedule.next <= now) {
                add_offer_entry(announcements, offer, m_deployment.service_discovery.ttl_s);
                advance(offer.schedule, now, true);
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
        send_sd_locked(std::move(announcements), nullptr);
        remove_remote_offers([&](const Remote_offer& o) { return !o.infinite && o.expiry <= now; }, "TTL expired", true,
                             deferred);
        m_server_subscriptions.erase(
            std::remove_if(m_server_subscriptions.begin(), m_server_subscriptions.end(),
                           [&](const Server_subscription& s) { return !s.infinite && s.expiry <= now; }),
            m_server_subscriptions.end());
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->second.deadline > now) {
                ++it;
                continue;
            }
            auto reply = std::move(it->second.reply);
            const std::string text = "No reply within " + std::to_string(m_deployment.request_timeout_ms) +
                                     " ms (request_timeout_ms) for " + it->second.what;
            deferred.push_back([reply, text] { reply(Reply::platform_error(text, Platform_error::timeout)); });
            it = m_pending.erase(it);
        }
        rearm_locked();
    }
    run(deferred);
}

// ---- Helpers

void Someip_transport::Impl::refuse(const Peer& peer, const std::string& reason) {
    std::size_t suppressed = 0;
    {
        std::lock_guard<std::mutex> lock(m_refusal_mutex);
        if (m_refusals.size() >= k_max_tracked_peers) {
            m_refusals.clear();
        }
        auto& last = m_refusals[peer.address];
        const auto now = Clock::now();
        if (last.first != Clock::time_point{} && now - last.first < k_refusal_interval) {
            ++last.second;
            return;
        }
        suppressed = last.second;
        last = {now, 0};
    }
    trace(ara::log::LogLevel::kWarn, "Someip_message_refused",
          {{"peer", peer.to_string()}, {"reason", reason}, {"suppressed", suppressed}});
}

void Someip_transport::Impl::run(Deferred& deferred) {
    for (auto& job : deferred) {
        guarded(job);
    }
    deferred.clear();
}

// ---- Someip_transport

Someip_transport::Someip_transport(Deployment deployment) : m_impl(std::make_shared<Impl>(std::move(deployment))) {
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

std::uint16_t Someip_transport::instance_port(const std::string& service, const std::string& instance) const {
    return m_impl->instance_port(service, instance);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
