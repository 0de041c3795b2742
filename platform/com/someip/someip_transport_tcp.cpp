#include "com/someip/someip_transport_impl.h"

#include <fcntl.h>

// The transport's TCP connections: those it opens to providers, what their
// messages and ends do to its tables, and which accepted ones it keeps.

namespace ac {
namespace com {
namespace someip {

using namespace transport_detail;

Tcp_connection_ptr Someip_transport::Impl::new_connection(const Endpoint_ptr& served, const Peer& remote) {
    Tcp_connection::Owner& owner = *this;
    return std::make_shared<Tcp_connection>(m_io, owner, m_partial_messages, m_deployment.tcp_max_message_size, served,
                                            remote);
}

Tcp_connection_ptr Someip_transport::Impl::client_connection_locked(const Peer& target) {
    const auto found = m_client_connections.find(target);
    if (found != m_client_connections.end()) {
        return found->second;
    }
    // Offers naming an endpoint of the host, which may come in the name of a
    // host that never offered, and with another port each time, bring no
    // other attempt before its back-off has passed.
    if (m_connect_backoff.wait(target.address, now()) > Clock::duration::zero()) {
        return nullptr;
    }
    m_connect_backoff.attempt(target.address, now());
    auto& slot = m_client_connections[target];
    slot = new_connection(nullptr, target);
    slot->connect(m_unicast, answer_time());
    return slot;
}

void Someip_transport::Impl::on_tcp_connected(const Tcp_connection_ptr& connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Accepted is not yet proven: a host that accepts and closes would be
    // connected to again at every offer.
    connection->open();
    bool paid = true;
    for (auto& offer : m_remote_offers) {
        if (offer.config->protocol == Protocol::tcp && offer.endpoint == connection->remote()) {
            paid = subscribe_offer_locked(offer) && paid;
        }
    }
    // A connection whose subscriptions cannot go out serves nothing, and
    // would keep an offer that is never answered.
    if (!paid) {
        close_later_locked(connection,
                           "its subscriptions would send its address more than came from it, beyond its allowance");
    }
}

void Someip_transport::Impl::on_tcp_connect_failed(const Tcp_connection_ptr& connection, const std::string& reason) {
    close_connection(connection, reason, false);
}

void Someip_transport::Impl::on_tcp_message(const Tcp_connection_ptr& connection, const Message_view& message) {
    dispatch(message, Source{Protocol::tcp, connection->remote(), connection->served(), connection});
    if (connection->served()) {
        m_admission.Wait(connection, Idle_since{now(), connection->accepted_at()});
    }
}

bool Someip_transport::Impl::tcp_named(const Peer& remote) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_server_subscriptions.tcp_subscribers().count(remote) != 0;
}

void Someip_transport::Impl::close_connection(const Tcp_connection_ptr& connection, const std::string& reason,
                                              bool ended_by_peer) {
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!connection->mark_closed()) {
            return;
        }
        bool to_provider = false;
        for (auto* table : {&m_client_connections, &m_accepted}) {
            const auto found = table->find(connection->remote());
            if (found != table->end() && found->second == connection) {
                to_provider = table == &m_client_connections;
                table->erase(found);
            }
        }
        // A provider's endpoint that refused, did not accept or closed the
        // connection counts as withdrawn: its instances are searched for
        // again, and its next offer is taken once its host may be tried again.
        if (to_provider && !m_stopping) {
            remove_remote_offers([&](const Remote_offer& o) { return o.endpoint == connection->remote(); },
                                 "not reachable: " + reason, true, deferred);
            offers_changed_locked();
            rearm_locked();  // for the search
        }
        m_admission.Remove(connection);
        m_pending.fail_if([&](const Pending_call& call) { return call.connection == connection; },
                          [&](const Pending_call& call) {
                              return "Connection to " + connection->remote().to_string() + " lost (" + reason +
                                     ") for " + call.what;
                          },
                          Platform_error::not_reachable, deferred);
        if (connection->served()) {
            m_server_subscriptions.drop_if([&](const Server_subscription& s) {
                return s.protocol == Protocol::tcp && s.subscriber == connection->remote();
            });
        }
    }
    connection->shut();
    keep_reserve();
    if (!ended_by_peer) {
        refuse(connection->remote(), "TCP connection closed: " + reason);
    }
    run(deferred);
}

void Someip_transport::Impl::close_later_locked(const Tcp_connection_ptr& connection, const std::string& reason) {
    asio::post(m_io, [this, connection, reason] { close_connection(connection, reason, false); });
}

Clock::duration Someip_transport::Impl::answer_time() const {
    return std::chrono::seconds(m_deployment.service_discovery.ttl_s);
}

// ---- Admission: which accepted connections are kept

void Someip_transport::Impl::accept_tcp(const Endpoint_ptr& endpoint) {
    auto connection = new_connection(endpoint);
    endpoint->acceptor->async_accept(connection->socket(),
                                     [this, endpoint, connection](const boost::system::error_code& error) {
                                         if (error == asio::error::operation_aborted) {
                                             return;
                                         }
                                         if (error) {
                                             on_accept_failed(endpoint, error);
                                             return;
                                         }
                                         on_accepted(connection, false);
                                         accept_tcp(endpoint);
                                     });
}

void Someip_transport::Impl::on_accept_failed(const Endpoint_ptr& endpoint, const boost::system::error_code& error) {
    if (posix::OutOfDescriptors(error)) {
        // The reserve lets the waiting connection in, to take the place of
        // the one idle longest; the descriptor that frees is the new reserve.
        release_reserve();
        auto connection = new_connection(endpoint);
        boost::system::error_code accept_error;
        endpoint->acceptor->accept(connection->socket(), accept_error);  // non-blocking
        if (!accept_error) {
            on_accepted(connection, true);
        } else if (posix::OutOfDescriptors(accept_error)) {
            // An outgoing connection took the reserve: the one idle longest gives it back.
            Tcp_connection_ptr idlest;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_admission.EvictIdlest(idlest_evictor_locked(idlest));
            }
            if (idlest) {
                close_connection(idlest, "idle longest, closed for a new connection", false);
            }
        }
        keep_reserve();
    }
    refuse(Peer{m_unicast.to_uint(), endpoint->port}, "accept: " + error.message());
    endpoint->accept_delay->expires_after(Someip_bounds::accept_backoff);
    endpoint->accept_delay->async_wait([this, endpoint](const boost::system::error_code& wait_error) {
        if (!wait_error) {
            accept_tcp(endpoint);
        }
    });
}

void Someip_transport::Impl::on_accepted(const Tcp_connection_ptr& connection, bool at_descriptor_limit) {
    const Time accepted = now();
    connection->accepted(accepted);
    Deferred deferred;
    Tcp_connection_ptr idlest;
    bool admitted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        admitted = m_admission
                       .Admit(connection, Idle_since{Time::min(), accepted}, at_descriptor_limit,
                              idlest_evictor_locked(idlest))
                       .admitted;
        if (admitted) {
            m_accepted[connection->remote()] = connection;
            deliver_initial_values_locked(connection, deferred);
        }
    }
    if (idlest) {
        close_connection(idlest, "idle longest, closed for a new connection", false);
    }
    // With the one it took the place of gone: near capacity means m_tcp_filling
    // open besides it.
    const bool filling = admitted && m_admission.NearCapacity();
    if (!admitted) {
        refuse(connection->remote(), (at_descriptor_limit ? std::string("no file descriptor left")
                                                          : "TCP connection beyond " + std::to_string(m_max_accepted)) +
                                         ", and no connection to close that no subscription names");
        boost::system::error_code ignored;
        connection->socket().close(ignored);
        return;
    }
    if (filling) {
        connection->expect_first_byte(accepted + Someip_bounds::tcp_first_byte_timeout,
                                      "nothing sent within " + in_ms(Someip_bounds::tcp_first_byte_timeout) +
                                          " while " + std::to_string(m_tcp_filling) + " connections or more were open");
    }
    run(deferred);
    connection->read();
}

std::function<bool(const Tcp_connection_ptr&)> Someip_transport::Impl::idlest_evictor_locked(
    Tcp_connection_ptr& idlest) {
    return
        [this, &idlest, subscribers = m_server_subscriptions.tcp_subscribers()](const Tcp_connection_ptr& candidate) {
            if (subscribers.count(candidate->remote()) != 0) {
                return false;
            }
            // Out of m_accepted now: it is closed only once the lock is let go.
            const auto found = m_accepted.find(candidate->remote());
            if (found != m_accepted.end() && found->second == candidate) {
                m_accepted.erase(found);
            }
            idlest = candidate;
            return true;
        };
}

void Someip_transport::Impl::keep_reserve() {
    if (!m_reserve.Valid()) {
        m_reserve.Reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
}

void Someip_transport::Impl::release_reserve() {
    m_reserve.Reset();
}

}  // namespace someip
}  // namespace com
}  // namespace ac
