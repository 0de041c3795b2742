#ifndef AC_COM_SOMEIP_TCP_CONNECTION_H
#define AC_COM_SOMEIP_TCP_CONNECTION_H

#include "com/someip/message.h"
#include "com/someip/peer.h"
#include "com/someip/tcp_message_reader.h"
#include "com/someip/tcp_send_queue.h"
#include "com/someip/transport_types.h"

#include <boost/asio.hpp>
#include <memory>
#include <mutex>
#include <string>

namespace ac {
namespace com {
namespace someip {

struct Local_endpoint;
class Tcp_connection;

using Tcp_connection_ptr = std::shared_ptr<Tcp_connection>;

/// One SOME/IP connection over TCP, accepted by the transport or opened to a
/// provider: its socket, the message being read, what waits to be written,
/// and its deadlines. Reading, deadlines and closing run on the transport's
/// I/O thread, whose handlers hold the connection; `send`, `local` and
/// `is_open` may be called from any thread.
class Tcp_connection : public std::enable_shared_from_this<Tcp_connection> {
public:
    /// The transport that owns the connection, called on the I/O thread. It
    /// outlives the handlers that call it: the thread that runs them holds it.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual Time now() const = 0;
        /// A whole message arrived.
        virtual void on_tcp_message(const Tcp_connection_ptr& connection, const Message_view& message) = 0;
        /// The connection to a provider is made: the owner calls `open` under
        /// the lock that guards its table of connections.
        virtual void on_tcp_connected(const Tcp_connection_ptr& connection) = 0;
        /// The connection to a provider cannot be made.
        virtual void on_tcp_connect_failed(const Tcp_connection_ptr& connection, const std::string& reason) = 0;
        /// Closes the connection, with `reason` logged unless the peer ended it.
        virtual void close_connection(const Tcp_connection_ptr& connection, const std::string& reason,
                                      bool ended_by_peer) = 0;
        /// Whether a subscription names the connection's remote endpoint.
        virtual bool tcp_named(const Peer& remote) = 0;
        /// Frees the descriptor held back, for a connection of the process's own.
        virtual void release_descriptor_reserve() = 0;
    };

    /// `served`: the endpoint that accepts it (`accepted` follows), or null
    /// for one to `remote` that this process opens (`connect` follows).
    Tcp_connection(boost::asio::io_context& io, Owner& owner, Partial_message_budget& budget, std::size_t max_message,
                   std::shared_ptr<Local_endpoint> served, const Peer& remote = Peer{});
    Tcp_connection(const Tcp_connection&) = delete;
    Tcp_connection& operator=(const Tcp_connection&) = delete;

    /// Where a connection is accepted into.
    boost::asio::ip::tcp::socket& socket() { return m_socket; }
    const std::shared_ptr<Local_endpoint>& served() const { return m_served; }
    /// Set before the connection is shared with other threads.
    const Peer& remote() const { return m_remote; }
    /// The process's end of it (no port before it is connected).
    Peer local() const;
    bool is_open() const;
    /// Queues a message; false when it is closed, or when more waits than
    /// `Someip_bounds::tcp_queued`.
    bool send(std::shared_ptr<const Bytes> message);

    // On the I/O thread:

    /// Accepted into `socket()` at `now`: takes its endpoints.
    void accepted(Time now);
    /// Closed with `reason` unless a byte comes by `deadline` or a subscription names it.
    void expect_first_byte(Time deadline, std::string reason);
    /// Reads message after message, while little waits to be written.
    void read();
    /// Opens the connection from `from`, with `timeout` for the provider to accept it.
    void connect(boost::asio::ip::address_v4 from, Clock::duration timeout);
    /// Connected: what waits goes out (see `Owner::on_tcp_connected`).
    void open();
    Time accepted_at() const { return m_accepted; }
    /// Marks it closed and lets what waits go; false when it was closed already.
    bool mark_closed();
    /// Closes the socket and stops its deadlines.
    void shut();
    /// The owner's clock moved on: the deadlines are looked at again.
    void clock_moved();

private:
    enum class Deadline : std::uint8_t { none, connect, first_byte, message };

    void on_connected();
    void read_header();
    void read_payload();
    void write_next();
    void watch_drain();
    void arm(Deadline kind, Time when);
    void disarm();
    void on_deadline();
    void fail(const boost::system::error_code& error);
    void close(const std::string& reason);

    Owner& m_owner;
    boost::asio::ip::tcp::socket m_socket;
    const std::shared_ptr<Local_endpoint> m_served;
    Peer m_remote;
    // On the I/O thread only.
    Tcp_message_reader m_reader;
    Deadline m_deadline{Deadline::none};
    Time m_due{Time::max()};                     // of the deadline
    boost::asio::steady_timer m_deadline_timer;  // wakes the I/O thread then
    std::string m_first_byte_reason;
    Clock::duration m_connect_timeout{};
    Time m_accepted{};
    boost::asio::steady_timer m_drain_timer;
    // Guarded by `m_mutex`.
    mutable std::mutex m_mutex;
    Tcp_send_queue m_queue;
    Peer m_local;
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_TCP_CONNECTION_H
