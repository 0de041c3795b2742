#include "com/someip/someip_transport_impl.h"

namespace ac {
namespace com {
namespace someip {

namespace {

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
    read_message(connection);
}

bool Someip_transport::Impl::send_tcp(const Connection_ptr& connection, std::shared_ptr<const Bytes> bytes) {
    bool start = false;
    bool watch = false;
    const std::size_t cost = bytes->size() + k_tcp_queued_overhead;
    {
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        if (connection->closed || connection->queued + cost > k_max_tcp_queued) {
            return false;
        }
        connection->queued += cost;
        connection->queue.push_back(std::move(bytes));
        if (connection->served && connection->queued > k_tcp_unsent_bound && connection->unsent_since == Time::max()) {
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
    connection->drain_deadline.expires_after(since + k_tcp_drain_timeout - now());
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
        if (now() < over + k_tcp_drain_timeout) {
            watch_drain(connection);  // over again since, or the clock behind the wait
            return;
        }
        close_connection(connection, "replies and events not read within " + in_ms(k_tcp_drain_timeout));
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
    read_message(connection);
    if (start) {
        write_next(connection);
    }
}

void Someip_transport::Impl::read_message(const Connection_ptr& connection) {
    if (connection->served) {
        std::lock_guard<std::mutex> lock(connection->write_mutex);
        if (connection->queued > k_tcp_unsent_bound) {
            connection->reading_paused = true;
            return;
        }
    }
    connection->socket.async_wait(tcp::socket::wait_read, [this, connection](const boost::system::error_code& error) {
        if (error) {
            close_connection(connection, error.message());
            return;
        }
        set_read_deadline(connection, now() + k_tcp_message_timeout);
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
        close_connection(connection, "message not whole within " + in_ms(k_tcp_message_timeout));
    });
}

void Someip_transport::Impl::cancel_read_deadline(const Connection_ptr& connection) {
    connection->read_due = Time::max();
    connection->read_deadline.cancel();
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
                const std::size_t budget = k_tcp_partial_messages * m_deployment.tcp_max_message_size;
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
                              if (connection->queued <= k_tcp_unsent_bound) {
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
            erase_where(m_server_subscriptions, [&](const Server_subscription& s) {
                return s.protocol == Protocol::tcp && s.subscriber == connection->remote;
            });
        }
    }
    boost::system::error_code ignored;
    connection->socket.close(ignored);
    cancel_read_deadline(connection);
    connection->drain_deadline.cancel();
    if (reason != "End of file") {
        refuse(connection->remote, "TCP connection closed: " + reason);
    }
    run(deferred);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
