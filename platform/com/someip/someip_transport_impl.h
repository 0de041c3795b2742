#ifndef AC_COM_SOMEIP_SOMEIP_TRANSPORT_IMPL_H
#define AC_COM_SOMEIP_SOMEIP_TRANSPORT_IMPL_H

#include "com/runtime/trace_logger.h"
#include "com/someip/answer_budget.h"
#include "com/someip/connect_backoff.h"
#include "com/someip/datagram_socket.h"
#include "com/someip/event_queue.h"
#include "com/someip/find_table.h"
#include "com/someip/line_limiter.h"
#include "com/someip/local_endpoint.h"
#include "com/someip/local_offer_table.h"
#include "com/someip/message.h"
#include "com/someip/peer.h"
#include "com/someip/pending_calls.h"
#include "com/someip/provider_sockets.h"
#include "com/someip/remote_offer_table.h"
#include "com/someip/requests_in_flight.h"
#include "com/someip/sd_message.h"
#include "com/someip/sd_peer_table.h"
#include "com/someip/sender_rates.h"
#include "com/someip/server_subscription_table.h"
#include "com/someip/someip_bounds.h"
#include "com/someip/someip_transport.h"
#include "com/someip/tcp_connection.h"
#include "com/someip/transport_types.h"
#include "com/someip/udp_reader.h"
#include "posix/connection_admission.h"
#include "posix/descriptor_budget.h"
#include "posix/error_name.h"
#include "posix/named_thread.h"
#include "posix/unique_fd.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <utility>

// The state of `Someip_transport`, shared by the files that hold its set-up and
// runtime operations, its messages, its service discovery and its TCP
// connections. The tables it coordinates are classes of their own.

namespace ac {
namespace com {
namespace someip {

namespace transport_detail {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using tcp = asio::ip::tcp;
using runtime::Event_receiver;
using runtime::Instance_id;
using runtime::Payload;
using runtime::Platform_error;
using runtime::Reply;
using runtime::Reply_handler;
using runtime::Service_provider;

constexpr std::size_t k_max_udp_message = 65507;  // the payload of one IPv4 datagram
constexpr std::size_t k_udp_buffer = 65536;
// A proxy subscribes its events one by one: the eventgroups asked for within
// this time go out in one message.
constexpr auto k_subscription_gathering = std::chrono::milliseconds(10);
/// The nice value the socket threads ask for (CAP_SYS_NICE grants it): a
/// weight some ten times that of the machine's other work at 0.
constexpr int k_io_nice = -10;

void trace(ara::log::LogLevel level, const char* record, nlohmann::json fields);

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

}  // namespace transport_detail

/// The transport's state and its I/O threads. Every table is guarded by
/// `m_mutex`; handlers of the runtime are collected while it is held and
/// run after it is let go. Handlers on the transport's own I/O contexts
/// capture `this`: the threads that run them hold the transport while they
/// run (see `start`), and a handler left at the end goes with its context. A
/// connection's handlers hold the connection. What leaves the transport
/// (reply handlers, receivers of initial values) holds it weakly.
class Someip_transport::Impl : public std::enable_shared_from_this<Impl>, private Tcp_connection::Owner {
    // The names of the runtime its declarations use.
    using Event_receiver = runtime::Event_receiver;
    using Instance_id = runtime::Instance_id;
    using Payload = runtime::Payload;
    using Platform_error = runtime::Platform_error;
    using Reply = runtime::Reply;
    using Reply_handler = runtime::Reply_handler;
    using Service_provider = runtime::Service_provider;
    using udp = boost::asio::ip::udp;

public:
    Impl(Deployment deployment, std::function<Time()> clock);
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
    std::uint16_t client_udp_port() const { return m_client_udp->port; }
    std::uint16_t instance_port(const std::string& service, const std::string& instance);
    void keep_served_providers(std::shared_ptr<Served_providers_store> store);
    void forget_served_providers();
    void clock_moved();

private:
    /// Where a message came from, and how to answer it.
    struct Source {
        Protocol protocol{Protocol::udp};
        Peer peer;
        Endpoint_ptr endpoint;
        Tcp_connection_ptr connection;
        std::size_t bytes{0};  // over UDP, of the message answered (of a datagram refused unread, all of it)
        bool senior{false};    // over UDP, from a senior sender (`Backlog_triage::senior`, or a provider that served)
    };

    using Search = runtime::Find_registration;
    using Subscription = runtime::Subscription_registration;

    struct Client_group {
        std::size_t users{0};
        bool unsent{false};  // asked for since the last subscription that named it
        std::map<std::uint16_t, std::shared_ptr<const Payload>> field_values;  // by event id
    };

    class Subscriber_receiver;

    // Set-up
    Endpoint_ptr open_udp(std::uint16_t port, boost::asio::io_context& io, Udp_role role);
    /// Asks for `udp_receive_buffer` on `socket`; the first socket granted
    /// less is logged.
    void ask_receive_buffer(udp::socket& socket, const Peer& where);
    /// Asks for `k_io_nice` for the calling socket thread; one refusal is logged.
    void ask_priority(const char* thread);
    /// A sender no answer can reach, whose datagrams are dropped unread: a
    /// multicast, broadcast or unspecified address, or port 0.
    bool unanswerable_source(const Peer& from) const;
    Endpoint_ptr open_tcp(std::uint16_t port);
    /// What the UDP sockets read on `io`'s thread hand over.
    Udp_reader::Handlers udp_handlers();
    /// A socket of its own for what the provider at `endpoint` sends over
    /// UDP (`Provider_sockets`), or, for `sockets` of SD, for the unicast SD
    /// its SD socket at `endpoint` sends. Without one (no descriptor left,
    /// ...) it comes on the shared consuming socket, or SD socket.
    void open_provider_socket_locked(Provider_sockets& sockets, Udp_reader& reader, const Peer& own,
                                     const Peer& endpoint);
    void receive_sd(udp::socket& socket, Bytes& buffer, udp::endpoint& sender, bool multicast);
    Endpoint_ptr endpoint_for(const Service_config& service, const Instance_config& instance);

    // Incoming
    /// Reads a datagram's messages: how many were read, and of them the
    /// requests served that earn standing (that read, not write).
    Datagram_read on_datagram(const Endpoint_ptr& endpoint, const Peer& from, const std::uint8_t* data,
                              std::size_t size, bool senior);
    /// A datagram not read: a request at its start is answered E_NOT_READY
    /// (within the refusal answers), the rest dropped.
    void refuse_unread(const Endpoint_ptr& endpoint, const Peer& from, const std::uint8_t* data, std::size_t size,
                       bool senior, const char* reason);
    /// True for a request served that earns its sender standing.
    bool dispatch(const Message_view& message, const Source& source);
    bool on_request(const Message_view& message, const Source& source);
    /// Whether `address` is that of a provider that has served the process.
    bool serving_locked(std::uint32_t address) const;
    void on_notification(const Message_view& message, const Source& source);
    void on_response(const Message_view& message, const Source& source);
    /// `own_socket`: it came on the SD socket of its provider (`m_provider_sd_sockets`).
    void on_sd_datagram(const std::uint8_t* data, std::size_t size, const Peer& from, bool multicast,
                        bool own_socket = false);
    /// `size`: the bytes of the datagram that held it.
    void on_sd_message(const Sd_message& message, std::size_t size, std::uint16_t session, const Peer& from,
                       bool multicast, bool own_socket, Deferred& deferred);

    // SD entries
    /// Sends `offers` to `to` as far as its credit goes; the others are
    /// answered on the SD group.
    void answer_finds_locked(const Sd_message& offers, const Peer& to);
    /// `reserved`: bytes its subscriptions leave of what may be sent to the
    /// sender, for the acknowledgements its message asks for.
    void on_offer(const Sd_message& message, const Sd_entry& entry, const Peer& from, std::size_t reserved,
                  Deferred& deferred);
    void on_stop_offer(const Sd_entry& entry, const Peer& from, Deferred& deferred);
    void on_subscribe(const Sd_message& message, const Sd_entry& entry, const Peer& from, Sd_message& reply,
                      Deferred& deferred);
    void on_subscribe_ack(const Sd_entry& entry, const Peer& from);
    /// The SD peer at `address`, known from now on if it was not.
    Sd_peer& sd_peer_locked(std::uint32_t address);
    /// The addresses of the providers this process uses, its subscribers and
    /// its TCP connections: a unicast session started again would tell them
    /// that this process restarted.
    std::set<std::uint32_t> addresses_with_state_locked() const;
    /// Whether `address` is that of a provider this process uses: one whose
    /// offer it took.
    bool provides_locked(std::uint32_t address) const;
    /// Whether the provider at `address` has answered this process (a
    /// subscription acknowledged, a call replied to): no stranger to what
    /// this process asks of it as its consumer.
    bool answered_locked(std::uint32_t address) const;
    /// Whether `to` may be sent `bytes` more in answer to SD traffic in its
    /// name: what came from its address and its allowance, or, `as_consumer`
    /// (subscriptions, a connection attempt), any to a provider that has
    /// answered this process. What goes to it as a subscriber or finder
    /// stays bounded: an acknowledgement can be sent in anyone's name.
    bool affords_locked(const Peer& to, std::size_t bytes, bool as_consumer = false);
    /// `offer`'s provider served the process: when that makes it the
    /// instance's served provider, the change is counted, and true is
    /// returned: the caller stores it once the lock is let go.
    bool served_locked(Remote_offer& offer);
    /// Stores the served providers when they changed since they were last
    /// stored; on the calling thread, with `m_mutex` not held.
    void store_served_providers();
    /// After offers were taken, answered or dropped (`m_offers_changed`): the
    /// providers the socket threads read first, and the SD sockets of the
    /// providers that answered, opened, and closed once no offer is theirs.
    void offers_changed_locked();

    // Outgoing
    void answer(const Source& source, const Header& request, const Reply& reply);
    /// Over UDP within `m_refusal_answers` (for a senior sender, its own
    /// rate alone) and what its address may be sent (`m_answer_budgets`);
    /// the others are dropped.
    void send_error(const Source& source, Header header, Platform_error code);
    bool send_to(const Source& source, const Bytes& bytes);
    /// Sends one datagram; what the kernel refuses is logged (`what` names it).
    int send_datagram_to(int socket, const Peer& to, const Bytes& bytes, const char* what);
    /// Sends to one peer, or (null) to the SD group. To a peer only as far
    /// as `affords_locked` lets it (`as_consumer`), beyond `reserved` bytes
    /// kept for other answers: else nothing is sent and false is returned.
    bool send_sd_locked(Sd_message message, const Peer* unicast_to, std::size_t reserved = 0, bool as_consumer = false);
    /// Sends what `m_events` lets go now; true when it asks for the timer
    /// earlier than it is armed.
    bool send_events_locked();
    /// The subscriber addresses whose events go first (`Event_queue::take`):
    /// the providers that have served this process, then those that have
    /// held subscriptions longest.
    std::vector<std::uint32_t> standing_subscribers_locked() const;
    /// When a first value of `bytes` may go to `subscriber` in answer to its
    /// subscription, which may have come in a stranger's name: paid (now) of
    /// what came from its address and its allowance.
    Time pay_first_value_locked(const Peer& subscriber, std::size_t bytes, Time now);
    /// What goes with a subscription that left the table: its events that wait,
    /// unless another subscription names the same endpoint.
    void subscription_dropped_locked(const Server_subscription& subscription);
    void send_notification_locked(const Event_queue::Due& event);
    std::shared_ptr<const Bytes> notification_message_locked(const Service_config& service, const Event_config& event,
                                                             const Payload& sample);
    /// Subscribes the eventgroups in use of an offer in one message (over
    /// TCP once connected); with `unsent_only`, those not subscribed since
    /// they were asked for. False when what came from the provider's address
    /// and its allowance do not pay for the message (or the connection
    /// attempt) beyond `reserved` bytes: nothing is sent.
    bool subscribe_offer_locked(Remote_offer& offer, bool unsent_only = false, std::size_t reserved = 0);
    void stop_subscription_locked(const Remote_offer& offer, const Group_key& key);
    /// Sends `offer`'s provider the entries of `eventgroups` (TTL 0: StopSubscribe),
    /// naming the endpoint `own` they go to; false when they were not sent
    /// (see `send_sd_locked`).
    bool send_subscriptions_locked(const Remote_offer& offer, const Peer& own,
                                   const std::vector<std::uint16_t>& eventgroups, std::uint32_t ttl,
                                   std::size_t reserved = 0);

    // TCP
    Tcp_connection_ptr new_connection(const Endpoint_ptr& served, const Peer& remote = Peer{});
    /// The connection to a provider's endpoint, opened now if there is none;
    /// null while its host waits out its back-off (`Connect_backoff`).
    Tcp_connection_ptr client_connection_locked(const Peer& target);
    /// How long a provider has to accept a connection or answer a subscription:
    /// the TTL the process subscribes with.
    Clock::duration answer_time() const;
    /// Closes a connection on the I/O thread, once `m_mutex` is let go.
    void close_later_locked(const Tcp_connection_ptr& connection, const std::string& reason);
    void deliver_initial_values_locked(const Tcp_connection_ptr& connection, Deferred& deferred);
    // Tcp_connection::Owner
    Time now() const override { return m_clock(); }
    void on_tcp_message(const Tcp_connection_ptr& connection, const Message_view& message) override;
    void on_tcp_connected(const Tcp_connection_ptr& connection) override;
    /// A provider whose TCP endpoint refuses or does not accept the
    /// connection is taken as withdrawn: the next offer of its instances is taken.
    void on_tcp_connect_failed(const Tcp_connection_ptr& connection, const std::string& reason) override;
    void close_connection(const Tcp_connection_ptr& connection, const std::string& reason, bool ended_by_peer) override;
    bool tcp_named(const Peer& remote) override;
    void release_descriptor_reserve() override { release_reserve(); }

    // Admission of accepted connections
    void accept_tcp(const Endpoint_ptr& endpoint);
    void on_accept_failed(const Endpoint_ptr& endpoint, const boost::system::error_code& error);
    /// At the connection limit, or `at_descriptor_limit`, the new one takes
    /// the place of the one idle longest, or is closed.
    void on_accepted(const Tcp_connection_ptr& connection, bool at_descriptor_limit);
    /// Takes, of the accepted connections offered idlest first, the first
    /// that no subscription names, into `idlest`, out of `m_accepted`.
    std::function<bool(const Tcp_connection_ptr&)> idlest_evictor_locked(Tcp_connection_ptr& idlest);
    /// Holds one descriptor back, so that the process can still take a
    /// connection in and open its own when accepted ones took the rest.
    void keep_reserve();
    void release_reserve();

    // Tables
    /// Drops remote offers; with `find_again` (a TTL that ran out) the
    /// services are searched for again, while a withdrawn or restarted
    /// sender is waited for to offer.
    template <typename Which>
    void remove_remote_offers(Which which, const std::string& reason, bool find_again, Deferred& deferred) {
        remote_offers_gone_locked(m_remote_offers.take_if(which, now()), reason, find_again, deferred);
    }
    /// What goes with remote offers: their lines, values, calls, searches and connections.
    void remote_offers_gone_locked(const std::vector<Remote_offer>& gone, const std::string& reason, bool find_again,
                                   Deferred& deferred);
    void send_initial_values_locked(const Server_subscription& subscription, Deferred& deferred);
    void announce_locked(const std::string& service, Deferred& deferred);
    void start_finding_locked(const Service_config& service);
    Time random_initial_delay_locked(Time now);

    // Time
    void on_timer();
    void rearm_locked();
    void post_rearm();

    using Line = Line_limiter::Line;
    /// Traces `line` about `peer` and `subject` (a service instance, or 0)
    /// within the limits of `m_lines`.
    void trace_limited(Line line, const Peer& peer, std::uint32_t subject,
                       const std::function<nlohmann::json()>& fields);
    void refuse(const Peer& peer, const std::string& reason);
    static void run(Deferred& deferred);

    const Deployment m_deployment;
    const std::function<Time()> m_clock;
    const boost::asio::ip::address_v4 m_unicast;
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    posix::NamedThread m_thread;
    // The consuming socket's own thread: a served socket that keeps the I/O
    // thread busy cannot hold up the replies and events the process waits for.
    boost::asio::io_context m_client_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_client_work;
    posix::NamedThread m_client_thread;
    std::vector<std::uint32_t> m_broadcasts;  // of the subnets of the unicast address, and the limited one
    Peer m_sd_self;
    Peer m_sd_group;

    Endpoint_ptr m_udp;
    Endpoint_ptr m_client_udp;  // on `m_client_io`, like the providers' sockets
    Endpoint_ptr m_tcp;
    Udp_reader m_reader{udp_handlers()};         // on the I/O thread
    Udp_reader m_client_reader{udp_handlers()};  // on `m_client_io`'s thread
    Sender_rates m_refusal_answers{Someip_bounds::refusal_answers_per_sender, Someip_bounds::refusal_answers,
                                   Someip_bounds::counted_senders};
    Answer_budgets m_answer_budgets{Answer_bounds{Someip_bounds::answer_credit, Someip_bounds::answer_allowance,
                                                  Someip_bounds::answer_allowance_return},
                                    Someip_bounds::counted_senders};
    udp::socket m_sd_socket;
    udp::socket m_sd_multicast_socket;
    Bytes m_sd_buffer;
    Bytes m_sd_multicast_buffer;
    udp::endpoint m_sd_sender;
    udp::endpoint m_sd_multicast_sender;
    boost::asio::steady_timer m_timer;

    // Taken before `m_mutex`, never under it: one store of the served
    // providers at a time, so that the newest is stored last.
    std::mutex m_served_store_mutex;
    std::shared_ptr<Served_providers_store> m_served_store;  // under m_served_store_mutex
    std::uint64_t m_served_stored{0};                        // the changes stored; under m_served_store_mutex

    std::mutex m_mutex;
    bool m_stopping{false};
    std::uint64_t m_served_changes{0};      // of the served providers (`m_remote_offers`)
    Time m_armed_for{Time::max()};          // when the timer fires next
    Time m_subscriptions_due{Time::max()};  // when the eventgroups asked for go out
    std::map<std::tuple<Protocol, std::uint16_t, std::uint32_t>, Endpoint_ptr> m_instance_endpoints;
    Local_offer_table m_local_offers{m_deployment.service_discovery, m_unicast.to_uint()};
    Remote_offer_table m_remote_offers{answer_time(), Someip_bounds::provider_return, Someip_bounds::provider_wake};
    std::map<std::uint64_t, Search> m_searches;
    Find_table m_finds{m_deployment};
    std::map<std::uint64_t, Subscription> m_subscriptions;
    std::map<Group_key, Client_group> m_groups;
    Event_queue m_events{Event_bounds{Someip_bounds::event_bytes_per_subscriber, Someip_bounds::event_bytes_standing,
                                      Someip_bounds::event_bytes_shared, Someip_bounds::event_bytes_first}};
    Server_subscription_table m_server_subscriptions{
        Someip_bounds::server_subscriptions, [this](std::uint32_t address) { return provides_locked(address); },
        [this](const Server_subscription& gone) { subscription_dropped_locked(gone); }};
    Pending_calls m_pending{std::chrono::milliseconds(m_deployment.request_timeout_ms)};
    Requests_in_flight m_requests;
    Provider_sockets m_provider_sockets{m_client_io, Udp_role::provider};
    // Read on the I/O thread, as the shared SD socket: a queue of their own
    // is what keeps a flood of the SD port from the providers' answers. What
    // one holds when it closes is read first: it may take the provider again.
    Provider_sockets m_provider_sd_sockets{m_io, Udp_role::sd_of_provider,
                                           [this](const Endpoint_ptr& socket) { m_reader.drain(socket); }};
    // The addresses of the providers in use, sorted, for the socket threads,
    // which read them without the transport's lock.
    std::mutex m_providers_mutex;
    std::shared_ptr<const Provider_addresses> m_providers{std::make_shared<Provider_addresses>()};
    bool m_offers_changed{false};  // since `offers_changed_locked` last ran
    std::map<Peer, Tcp_connection_ptr> m_client_connections;
    std::map<Peer, Tcp_connection_ptr> m_accepted;
    // On the I/O thread only.
    Partial_message_budget m_partial_messages{Someip_bounds::tcp_partial_messages * m_deployment.tcp_max_message_size};
    const std::size_t m_max_accepted{posix::CappedConnections(Someip_bounds::accepted_connections)};
    // A connection accepted while this many are open is closed unless it sends
    // its first byte (or is named by a subscription) within the first-byte time.
    const std::size_t m_tcp_filling{Someip_bounds::tcp_filling(m_max_accepted)};
    // Idlest first at the cap: those without a whole message yet (min), then
    // by the time of their last one; then by the time they were accepted.
    using Idle_since = std::pair<Time, Time>;
    // The accepted connections from their admission to their close; near
    // capacity with m_tcp_filling open besides the one in question.
    posix::ConnectionAdmission<Tcp_connection_ptr, Idle_since> m_admission{m_max_accepted, m_tcp_filling + 1};
    posix::UniqueFd m_reserve;

    Sd_relation m_multicast_relation;
    Sd_peer_table m_sd_peers{[this] { return addresses_with_state_locked(); }};
    Connect_backoff m_connect_backoff;
    std::uint64_t m_next_id{1};
    std::uint16_t m_notification_session{0};
    std::minstd_rand m_random{std::random_device{}()};

    std::atomic<bool> m_buffer_reported{false};
    std::atomic<bool> m_priority_reported{false};
    Line_limiter m_lines{m_clock};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SOMEIP_TRANSPORT_IMPL_H
