#include "com/someip/someip_transport_impl.h"

#include <fcntl.h>

namespace ac {
namespace com {
namespace someip {

namespace {

bool out_of_descriptors(const boost::system::error_code& error) {
    return error == asio::error::no_descriptors ||
           error == boost::system::error_code(ENFILE, boost::system::system_category());
}

std::string in_ms(Clock::duration time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count()) + " ms";
}

}  // namespace

void Someip_transport::Impl::accept_tcp(const Endpoint_ptr& endpoint) {
    auto connection = std::make_shared<Connection>(m_io);
    endpoint->acceptor->async_accept(connection->socket,
                                     [this, endpoint, connection](const boost::system::error_code& error) {
                                         if (error == asio::error::operation_aborted) {
                                             return;
                                         }
                                         if (error) {
                                             on_accept_failed(endpoint, error);
                                             return;
                                         }
                                         on_accepted(endpoint, connection, false);
                                         accept_tcp(endpoint);
                                     });
}

void Someip_transport::Impl::on_accept_failed(const Endpoint_ptr& endpoint, const boost::system::error_code& error) {
    if (out_of_descriptors(error)) {
        // The reserve lets the waiting connection in, to take the place of
        // the one idle longest; the descriptor that frees is the new reserve.
        release_reserve();
        auto connection = std::make_shared<Connection>(m_io);
        boost::system::error_code accept_error;
        endpoint->acceptor->accept(connection->socket, accept_error);  // non-blocking
        if (!accept_error) {
            on_accepted(endpoint, connection, true);
        } else if (out_of_descriptors(accept_error)) {
            // An outgoing connection took the reserve: the one idle longest gives it back.
            Connection_ptr idlest;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                idlest = idlest_locked();
            }
            if (idlest) {
                close_connection(idlest, "idle longest, closed for a new connection");
            }
        }
        keep_reserve();
    }
    refuse(Peer{m_unicast.to_uint(), endpoint->port}, "accept: " + error.message());
    // The connection waiting stays readable: accepting again at once would spin.
    endpoint->accept_delay->expires_after(Someip_bounds::accept_backoff);
    endpoint->accept_delay->async_wait([this, endpoint](const boost::system::error_code& wait_error) {
        if (!wait_error) {
            accept_tcp(endpoint);
        }
    });
}

void Someip_transport::Impl::on_accepted(const Endpoint_ptr& endpoint, const Connection_ptr& connection,
                                         bool at_descriptor_limit) {
    boost::system::error_code ignored;
    connection->socket.set_option(tcp::no_delay(true), ignored);
    connection->remote = peer_of(connection->socket.remote_endpoint(ignored));
    connection->local = peer_of(connection->socket.local_endpoint(ignored));
    connection->served = endpoint;
    connection->connected = true;
    connection->accepted = now();
    Deferred deferred;
    Connection_ptr idlest;
    bool admitted = true;
    bool filling = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (at_descriptor_limit || m_accepted.size() >= m_max_accepted) {
            idlest = idlest_locked();
            admitted = idlest != nullptr;
        }
        if (admitted) {
            filling = m_accepted.size() >= m_tcp_filling;
            m_accepted[connection->remote] = connection;
            deliver_initial_values_locked(connection, deferred);
        }
    }
    if (idlest) {
        close_connection(idlest, "idle longest, closed for a new connection");
    }
    if (!admitted) {
        refuse(connection->remote, (at_descriptor_limit ? std::string("no file descriptor left")
                                                        : "TCP connection beyond " + std::to_string(m_max_accepted)) +
                                       ", and no connection to close that no subscription names");
        connection->socket.close(ignored);
        return;
    }
    if (filling) {
        set_read_deadline(connection, connection->accepted + Someip_bounds::tcp_first_byte_timeout);
    }
    run(deferred);
    read_message(connection);
}

Someip_transport::Impl::Connection_ptr Someip_transport::Impl::idlest_locked() {
    const std::set<Peer> subscribers = m_server_subscriptions.tcp_subscribers();
    Connection_ptr idlest;
    for (const auto& accepted : m_accepted) {
        const Connection_ptr& candidate = accepted.second;
        if (subscribers.count(accepted.first) == 0 &&
            (!idlest || std::tie(candidate->last_message, candidate->accepted) <
                            std::tie(idlest->last_message, idlest->accepted))) {
            idlest = candidate;
        }
    }
    if (idlest) {
        m_accepted.erase(idlest->remote);
    }
    return idlest;
}

void Someip_transport::Impl::keep_reserve() {
    if (!m_reserve.Valid()) {
        m_reserve.Reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
}

void Someip_transport::Impl::release_reserve() {
    m_reserve.Reset();
}

bool Someip_transport::Impl::send_tcp(const Connection_ptr& connection, std::shared_ptr<const Bytes> bytes) {
    bool start = false;
    bool watch = false;
    const std::size_t cost = bytes->size() + k_tcp_queued_overhead;
    {
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        if (connection->closed || connection->queued + cost > Someip_bounds::tcp_queued) {
            return false;
        }
        connection->queued += cost;
        connection->queue.push_back(std::move(bytes));
        if (connection->served && connection->queued > Someip_bounds::tcp_unsent &&
            connection->unsent_since == Time::max()) {
            connection->unsent_since = now();
            watch = true;
        }
        if (connection->connected && !connection->writing) {
            connection->writing = true;
            start = true;
        }
    }
    if (watch) {
        asio::post(m_io, [this, connection] { watch_drain(connection); });
    }
    if (start) {
        asio::post(m_io, [this, connection] { write_next(connection); });
    }
    return true;
}

void Someip_transport::Impl::watch_drain(const Connection_ptr& connection) {
    Time since;
    {
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        since = connection->unsent_since;
    }
    if (since == Time::max()) {
        return;  // drained meanwhile
    }
    connection->drain_deadline.expires_after(since + Someip_bounds::tcp_drain_timeout - now());
    connection->drain_deadline.async_wait([this, connection](const boost::system::error_code& error) {
        if (error) {
            return;
        }
        Time over;
        {
            std::lock_guard<std::mutex> lock(connection->write_mutex);
            over = connection->unsent_since;
        }
        if (over == Time::max()) {
            return;  // drained
        }
        if (now() < over + Someip_bounds::tcp_drain_timeout) {
            watch_drain(connection);  // over again since, or the clock behind the wait
            return;
        }
        // A FIN would wait behind what the kernel holds for the peer, which
        // it does not read: it would never learn of the close, and the kernel
        // would keep the bytes. A reset drops them and tells it at once.
        boost::system::error_code ignored;
        connection->socket.set_option(asio::socket_base::linger(true, 0), ignored);
        close_connection(connection, "replies and events not read within " + in_ms(Someip_bounds::tcp_drain_timeout));
    });
}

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
        if (out_of_descriptors(bind_error)) {
            release_reserve();  // kept for this: the process's own connections
            connection->socket.open(tcp::v4(), bind_error);
        }
        if (!bind_error) {
            connection->socket.bind(tcp::endpoint(m_unicast, 0), bind_error);
        }
        if (bind_error) {
            close_connection(connection, "bind: " + bind_error.message());
            return;
        }
        set_read_deadline(connection, now() + answer_time());
        connection->socket.async_connect(tcp_endpoint(connection->remote),
                                         [this, connection](const boost::system::error_code& error) {
                                             if (error == asio::error::operation_aborted) {
                                                 return;  // closed
                                             }
                                             if (error) {
                                                 on_connect_failed(connection, "connect: " + error.message());
                                             } else {
                                                 on_connected(connection);
                                             }
                                         });
    });
    return connection;
}

void Someip_transport::Impl::on_connect_failed(const Connection_ptr& connection, const std::string& reason) {
    close_connection(connection, reason);
    Deferred deferred;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            return;
        }
        remove_remote_offers([&](const Remote_offer& o) { return o.endpoint == connection->remote; },
                             ("not reachable: " + reason).c_str(), true, deferred);
        rearm_locked();  // for the search
    }
    run(deferred);
}

void Someip_transport::Impl::on_connected(const Connection_ptr& connection) {
    cancel_read_deadline(connection);
    boost::system::error_code ignored;
    connection->socket.set_option(tcp::no_delay(true), ignored);
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        {
            std::lock_guard<std::mutex> write_lock(connection->write_mutex);
            connection->local = peer_of(connection->socket.local_endpoint(ignored));
            connection->connected = true;
            start = !connection->queue.empty() && !connection->writing;
            connection->writing = connection->writing || start;
        }
        for (auto& offer : m_remote_offers) {
            if (offer.config->protocol == Protocol::tcp && offer.endpoint == connection->remote) {
                subscribe_offer_locked(offer);
            }
        }
    }
    read_message(connection);
    if (start) {
        write_next(connection);
    }
}

void Someip_transport::Impl::read_message(const Connection_ptr& connection) {
    if (connection->served) {
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        if (connection->queued > Someip_bounds::tcp_unsent) {
            connection->reading_paused = true;
            return;
        }
    }
    connection->socket.async_wait(tcp::socket::wait_read, [this, connection](const boost::system::error_code& error) {
        if (error) {
            close_connection(connection, error.message());
            return;
        }
        connection->spoke = true;
        set_read_deadline(connection, now() + Someip_bounds::tcp_message_timeout);
        read_header(connection);
    });
}

void Someip_transport::Impl::set_read_deadline(const Connection_ptr& connection, Time when) {
    connection->read_due = when;
    connection->read_deadline.expires_after(when - now());
    connection->read_deadline.async_wait([this, connection](const boost::system::error_code& error) {
        if (error || connection->read_due == Time::max()) {
            return;  // cancelled
        }
        if (now() < connection->read_due) {
            set_read_deadline(connection, connection->read_due);  // moved, or the clock behind the wait
            return;
        }
        on_read_deadline(connection);
    });
}

void Someip_transport::Impl::cancel_read_deadline(const Connection_ptr& connection) {
    connection->read_due = Time::max();
    connection->read_deadline.cancel();
}

void Someip_transport::Impl::on_read_deadline(const Connection_ptr& connection) {
    if (!connection->served) {
        bool connected = false;
        {
            std::lock_guard<std::mutex> lock(connection->write_mutex);
            connected = connection->connected;
        }
        if (!connected) {
            on_connect_failed(connection, "connection not accepted within " + in_ms(answer_time()));
            return;
        }
    }
    if (connection->spoke) {
        close_connection(connection, "message not whole within " + in_ms(Someip_bounds::tcp_message_timeout));
        return;
    }
    bool named = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        named = m_server_subscriptions.tcp_subscribers().count(connection->remote) != 0;
    }
    if (!named) {
        close_connection(connection, "nothing sent within " + in_ms(Someip_bounds::tcp_first_byte_timeout) + " while " +
                                         std::to_string(m_tcp_filling) + " connections or more were open");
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
        m_partial_bytes -= connection->held;
        connection->held = 0;
        Bytes().swap(connection->payload);
        connection->last_message = now();
        cancel_read_deadline(connection);
        read_message(connection);
        return;
    }
    // The message grows by what arrives, never by what its length claims.
    const std::size_t wanted = std::min(k_tcp_read_chunk, connection->expected - have);
    connection->socket.async_read_some(
        asio::buffer(connection->chunk.data(), wanted),
        [this, connection](const boost::system::error_code& error, std::size_t size) {
            if (error) {
                close_connection(connection, error.message());
                return;
            }
            auto& payload = connection->payload;
            if (payload.size() + size > payload.capacity()) {
                // Doubling, so that a long message is not copied at every chunk.
                const std::size_t capacity =
                    std::min(connection->expected, std::max(payload.size() + size, 2 * payload.capacity()));
                const std::size_t budget = Someip_bounds::tcp_partial_messages * m_deployment.tcp_max_message_size;
                if (m_partial_bytes - connection->held + capacity > budget) {
                    close_connection(connection,
                                     "partial messages of all connections over " + std::to_string(budget) + " bytes");
                    return;
                }
                payload.reserve(capacity);
                m_partial_bytes += payload.capacity() - connection->held;
                connection->held = payload.capacity();
            }
            payload.insert(payload.end(), connection->chunk.begin(),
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
                          bool resume = false;
                          {
                              std::lock_guard<std::mutex> lock(connection->write_mutex);
                              // A close read before this completion emptied the queue already.
                              if (connection->closed) {
                                  connection->writing = false;
                                  return;
                              }
                              connection->queued -= next->size() + k_tcp_queued_overhead;
                              connection->queue.pop_front();
                              if (connection->queued <= Someip_bounds::tcp_unsent) {
                                  connection->unsent_since = Time::max();
                                  resume = std::exchange(connection->reading_paused, false);
                              }
                          }
                          if (resume) {
                              read_message(connection);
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
        m_partial_bytes -= connection->held;
        connection->held = 0;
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
            m_server_subscriptions.drop_if([&](const Server_subscription& s) {
                return s.protocol == Protocol::tcp && s.subscriber == connection->remote;
            });
        }
    }
    boost::system::error_code ignored;
    connection->socket.close(ignored);
    cancel_read_deadline(connection);
    connection->drain_deadline.cancel();
    keep_reserve();
    if (reason != "End of file") {
        refuse(connection->remote, "TCP connection closed: " + reason);
    }
    run(deferred);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
