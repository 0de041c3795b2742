#ifndef AC_COM_SOMEIP_SOMEIP_TRANSPORT_H
#define AC_COM_SOMEIP_SOMEIP_TRANSPORT_H

#include "com/runtime/transport.h"
#include "com/someip/deployment.h"
#include "com/someip/served_providers.h"
#include "com/someip/someip_bounds.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// TCP connections accepted at once, unless the process's descriptor limit
/// leaves room for fewer (posix::CappedConnections); one more takes the
/// place of the connection idle longest that no subscription names.
constexpr std::size_t k_max_accepted_connections = Someip_bounds::accepted_connections;

/// The transport could not start: an endpoint that cannot be bound or a
/// multicast group that cannot be joined. The text names the address.
class Start_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// SOME/IP over UDP and TCP with SOME/IP-SD, for the services and
/// instances of a `Deployment`. Offers of this transport are announced on
/// the SD multicast group and answered to finds; remote offers drive
/// `offered_instances` and the find handlers, and go when withdrawn, when
/// their TTL runs out or when their sender reboots. Subscriptions become
/// SubscribeEventgroup entries; a field's current value reaches each new
/// subscriber. Offers and subscriptions within this transport stay in the
/// process, as with the in-process transport. One I/O thread receives, and
/// another what the process consumes over UDP (replies and events);
/// handlers of the runtime are called without a lock of this transport held.
class Someip_transport final : public runtime::Transport {
public:
    /// Binds the process's endpoints and the SD sockets, joins the SD
    /// group and starts the I/O thread; throws `Start_error`.
    explicit Someip_transport(Deployment deployment);
    /// The same, with the clock that TTLs, timeouts and the limits of the
    /// log are measured by: tests and fuzzing move one of their own.
    Someip_transport(Deployment deployment, std::function<std::chrono::steady_clock::time_point()> clock);
    /// Withdraws this transport's offers and subscriptions on the wire,
    /// fails the calls still waiting and stops the I/O thread.
    ~Someip_transport() override;
    Someip_transport(const Someip_transport&) = delete;
    Someip_transport& operator=(const Someip_transport&) = delete;

    void offer(const std::string& service, const runtime::Instance_id& instance,
               std::shared_ptr<runtime::Service_provider> provider) override;
    void stop_offer(const std::string& service, const runtime::Instance_id& instance) override;
    std::vector<runtime::Instance_id> offered_instances(const std::string& service,
                                                        const runtime::Instance_id& instance) override;
    std::uint64_t start_find(const std::string& service, std::function<void()> changed) override;
    void stop_find(std::uint64_t search) override;
    std::uint64_t subscribe(const std::string& service, const runtime::Instance_id& instance, std::uint16_t event,
                            std::shared_ptr<runtime::Event_receiver> receiver) override;
    void unsubscribe(std::uint64_t subscription) override;
    void notify(const std::string& service, const runtime::Instance_id& instance, std::uint16_t event,
                const runtime::Payload& sample) override;
    void call(const std::string& service, const runtime::Instance_id& instance, std::uint16_t method,
              runtime::Payload request, runtime::Reply_handler reply) override;

    const Deployment& deployment() const;
    /// The ports bound for the process's endpoints (the configured ones, or
    /// those the system picked for 0); the TCP port is 0 without TCP services.
    std::uint16_t udp_port() const;
    std::uint16_t tcp_port() const;
    /// The UDP port the process's calls go out from and its subscriptions
    /// name: what it consumes arrives there, apart from the requests it serves.
    std::uint16_t client_udp_port() const;
    /// The port an instance is served on once offered (0 before).
    std::uint16_t instance_port(const std::string& service, const std::string& instance) const;
    /// Keeps the providers that served the process (one per service
    /// instance) in `store` across the process's stop and start: loads what
    /// it holds, so that each instance's place is kept for its provider
    /// while an ECU wakes (`Someip_bounds::provider_wake` from now, until it
    /// offers the instance again; an offer of it taken meanwhile from
    /// another address goes), and stores them whenever a
    /// provider serves an instance that one at another address served
    /// before it or none did (rare: at a first start, or when a provider
    /// replaces another once its place ran out; a provider's new SD port
    /// goes with the next such store), on the thread that saw it, after the
    /// transport's lock is let go.
    /// Null stores no more, once a store running has ended. Called before
    /// the process searches for services, an offer that came first cannot
    /// have served yet.
    void keep_served_providers(std::shared_ptr<Served_providers_store> store);
    /// Forgets the providers that served the process and the places kept
    /// for them, and stores that (a factory reset): the next offer of each
    /// instance is taken, whoever sends it, as at a first start.
    void forget_served_providers();
    /// With a clock of its own: it moved on, and what falls due by it (TTLs,
    /// timeouts of calls, deadlines of connections) is done now, not when the
    /// waits armed on the steady clock end.
    void clock_moved();

private:
    class Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SOMEIP_TRANSPORT_H
