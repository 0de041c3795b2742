/*
 * Drives one SOME/IP connection over TCP on the transport's I/O thread. An accepted connection
 * (`m_served` set) starts open; one this process opens binds, connects under a deadline and waits
 * for the owner to call `open`. Reading waits until the socket is readable, then reads the header
 * and the payload chunks into `m_reader`, hands the whole message to the owner and loops. Writing
 * takes one message at a time from `m_queue` under `m_mutex`, so `send` can be called from any
 * thread while only one `async_write` runs. One timer serves the connect, first-byte and message
 * deadlines, and a second one resets an accepted connection whose peer does not read.
 */
#include "com/someip/tcp_connection.h"

#include "com/someip/local_endpoint.h"
#include "com/someip/someip_bounds.h"
#include "posix/connection_admission.h"

#include <utility>

namespace ac {
namespace com {
namespace someip {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// `m_queue` is built from the member `m_served`, which is declared earlier and so already holds
// the moved value; the `served` parameter is empty by then. Accepted connections start open,
// outgoing ones start connecting.
Tcp_connection::Tcp_connection(asio::io_context& io, Owner& owner, Partial_message_budget& budget,
                               std::size_t max_message, std::shared_ptr<Local_endpoint> served, const Peer& remote)
    : m_owner(owner),
      m_socket(io),
      m_served(std::move(served)),
      m_remote(remote),
      m_reader(budget, max_message),
      m_deadline_timer(io),
      m_drain_timer(io),
      m_queue(m_served != nullptr) {}

Peer Tcp_connection::local() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_local;
}

bool Tcp_connection::is_open() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.state() == Tcp_send_queue::State::open;
}

// The message is queued under the lock, but the work is posted to the I/O thread after the lock is
// released. The queue sets `start_write` only when no write is under way, so at most one write
// chain runs. A message sent while the connection is still connecting stays queued until `open`.
bool Tcp_connection::send(std::shared_ptr<const Bytes> message) {
    Tcp_send_queue::Queued queued;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queued = m_queue.push(std::move(message), m_owner.now());
    }
    if (queued.watch_drain) {
        // Capturing `shared_from_this` keeps the connection alive until the posted handler runs,
        // so the connection must be owned by a `shared_ptr`.
        asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->watch_drain(); });
    }
    if (queued.start_write) {
        asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->write_next(); });
    }
    return queued.accepted;
}

// `m_remote` is written without the lock because it is set before other threads see the
// connection. `m_local` is written under the lock because `local()` may be called from any thread.
void Tcp_connection::accepted(Time now) {
    boost::system::error_code ignored;
    m_socket.set_option(tcp::no_delay(true), ignored);
    m_remote = peer_of(m_socket.remote_endpoint(ignored));
    m_accepted = now;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_local = peer_of(m_socket.local_endpoint(ignored));
}

// When the socket becomes readable, `read` arms the message deadline, which replaces this one.
// `expires_after` cancels the earlier wait, and that wait's handler then returns on
// `operation_aborted`.
void Tcp_connection::expect_first_byte(Time deadline, std::string reason) {
    m_first_byte_reason = std::move(reason);
    arm(Deadline::first_byte, deadline);
}

void Tcp_connection::connect(asio::ip::address_v4 from, Clock::duration timeout) {
    asio::post(m_socket.get_executor(), [self = shared_from_this(), from, timeout] {
        // From the process's own address, which the subscriptions name.
        boost::system::error_code error;
        self->m_socket.open(tcp::v4(), error);
        // If descriptors ran out, the owner frees its reserved descriptor and the open is retried
        // once.
        if (posix::OutOfDescriptors(error)) {
            self->m_owner.release_descriptor_reserve();
            self->m_socket.open(tcp::v4(), error);
        }
        if (!error) {
            // Port 0 lets the kernel choose the source port.
            self->m_socket.bind(tcp::endpoint(from, 0), error);
        }
        if (error) {
            self->close("bind: " + error.message());
            return;
        }
        self->m_connect_timeout = timeout;
        self->arm(Deadline::connect, self->m_owner.now() + timeout);
        self->m_socket.async_connect(
            tcp_endpoint(self->m_remote), [self](const boost::system::error_code& connect_error) {
                // `operation_aborted` comes from `shut` closing the socket, so no failure is
                // reported then.
                if (connect_error == asio::error::operation_aborted) {
                    return;  // closed
                }
                if (connect_error) {
                    self->m_owner.on_tcp_connect_failed(self, "connect: " + connect_error.message());
                } else {
                    self->on_connected();
                }
            });
    });
}

// Ends the connect deadline before the owner opens the connection, then starts reading replies.
void Tcp_connection::on_connected() {
    disarm();
    boost::system::error_code ignored;
    m_socket.set_option(tcp::no_delay(true), ignored);
    m_owner.on_tcp_connected(shared_from_this());
    read();
}

// The local endpoint is read from the socket before the lock is taken. `m_queue.open` is true only
// on the first call, and only when messages queued while connecting are waiting.
void Tcp_connection::open() {
    boost::system::error_code ignored;
    const Peer local = peer_of(m_socket.local_endpoint(ignored));
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_local = local;
        start = m_queue.open();
    }
    if (start) {
        asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->write_next(); });
    }
}

// The reader's `finish` returns the bytes a half-read message holds in the shared budget. It runs
// only on the first close.
bool Tcp_connection::mark_closed() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_queue.close()) {
            return false;
        }
    }
    m_reader.finish();
    return true;
}

// Closing the socket makes pending reads, writes and connects complete with `operation_aborted`.
void Tcp_connection::shut() {
    boost::system::error_code ignored;
    m_socket.close(ignored);
    disarm();
    m_drain_timer.cancel();
}

// ---- Reading

void Tcp_connection::read() {
    // Only accepted connections pause. When this returns early, no wait is pending; `written`
    // later returns true and the write handler calls `read` again.
    if (m_served) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.pause_reading()) {
            return;  // until what waits drains
        }
    }
    // Waiting for readability before arming means an idle connection has no message deadline. The
    // deadline then covers both the header and the payload.
    m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const boost::system::error_code& error) {
        if (error) {
            self->fail(error);
            return;
        }
        self->arm(Deadline::message, self->m_owner.now() + Someip_bounds::tcp_message_timeout);
        self->read_header();
    });
}

void Tcp_connection::read_header() {
    asio::async_read(m_socket, asio::buffer(m_reader.header()),
                     [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                         if (error) {
                             self->fail(error);
                             return;
                         }
                         std::string refusal;
                         if (!self->m_reader.begin(refusal)) {
                             // The stream cannot be followed past a length it cannot trust.
                             self->close(refusal);
                             return;
                         }
                         self->read_payload();
                     });
}

// Whether the message is whole is checked before reading, so a zero-length payload is delivered
// without a read. The message view is valid only until `finish`, so `on_tcp_message` must use or
// copy it before returning.
void Tcp_connection::read_payload() {
    if (m_reader.whole()) {
        m_owner.on_tcp_message(shared_from_this(), m_reader.message());
        m_reader.finish();
        disarm();
        read();
        return;
    }
    // Each read asks for at most `k_chunk` bytes and never more than the message still lacks, so
    // no bytes of the next message are taken.
    m_socket.async_read_some(asio::buffer(m_reader.chunk(), m_reader.wanted()),
                             [self = shared_from_this()](const boost::system::error_code& error, std::size_t size) {
                                 if (error) {
                                     self->fail(error);
                                     return;
                                 }
                                 std::string refusal;
                                 if (!self->m_reader.append(size, refusal)) {
                                     self->close(refusal);
                                     return;
                                 }
                                 self->read_payload();
                             });
}

// ---- Writing

void Tcp_connection::write_next() {
    // `next` does not remove the front message. The lambda's copy of the pointer keeps the buffer
    // alive even if a close clears the queue while the write is under way.
    std::shared_ptr<const Bytes> next;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        next = m_queue.next();
    }
    if (!next) {
        return;
    }
    asio::async_write(m_socket, asio::buffer(*next),
                      [self = shared_from_this(), next](const boost::system::error_code& error, std::size_t) {
                          if (error) {
                              self->fail(error);
                              return;
                          }
                          bool resume = false;
                          {
                              std::lock_guard<std::mutex> lock(self->m_mutex);
                              // `written` is true only when reading was paused and the queue has
                              // fallen to `tcp_unsent` or below. The loop ends when `next` returns
                              // null, which clears the write-in-progress flag.
                              resume = self->m_queue.written();
                          }
                          if (resume) {
                              self->read();
                          }
                          self->write_next();
                      });
}

// `since` is when the queue first went over `tcp_unsent`. For example, if that was 3 s ago and the
// drain timeout is 5 s, the timer waits 2 s. A call from `clock_moved` cancels the earlier wait,
// whose handler then returns.
void Tcp_connection::watch_drain() {
    Time since;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        since = m_queue.unsent_since();
    }
    if (since == Time::max()) {
        return;  // drained meanwhile
    }
    m_drain_timer.expires_after(since + Someip_bounds::tcp_drain_timeout - m_owner.now());
    m_drain_timer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (error) {
            return;
        }
        Time over;
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            over = self->m_queue.unsent_since();
        }
        if (over == Time::max()) {
            return;  // drained
        }
        if (self->m_owner.now() < over + Someip_bounds::tcp_drain_timeout) {
            self->watch_drain();  // over again since, or the clock behind the wait
            return;
        }
        // A FIN would wait behind what the kernel holds for the peer, which
        // it does not read: it would never learn of the close, and the kernel
        // would keep the bytes. A reset drops them and tells it at once.
        boost::system::error_code ignored;
        self->m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
        self->close("replies and events not read within " + in_ms(Someip_bounds::tcp_drain_timeout));
    });
}

// ---- Deadlines

void Tcp_connection::arm(Deadline kind, Time when) {
    m_deadline = kind;
    m_due = when;
    m_deadline_timer.expires_after(when - m_owner.now());
    m_deadline_timer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (error || self->m_due == Time::max()) {
            return;  // cancelled
        }
        if (self->m_owner.now() < self->m_due) {
            self->arm(self->m_deadline, self->m_due);  // moved, or the clock behind the wait
            return;
        }
        self->on_deadline();
    });
}

// Re-arming with the same `m_due` computes the wait again from the new `now`. `watch_drain`
// returns at once when nothing is over the limit.
void Tcp_connection::clock_moved() {
    if (m_deadline != Deadline::none) {
        arm(m_deadline, m_due);
    }
    watch_drain();
}

void Tcp_connection::disarm() {
    m_deadline = Deadline::none;
    m_due = Time::max();
    m_deadline_timer.cancel();
}

// On a connect timeout the owner decides what follows. A first-byte timeout leaves the connection
// open when a subscription names the peer.
void Tcp_connection::on_deadline() {
    switch (m_deadline) {
        case Deadline::connect:
            m_owner.on_tcp_connect_failed(shared_from_this(),
                                          "connection not accepted within " + in_ms(m_connect_timeout));
            return;
        case Deadline::message:
            close("message not whole within " + in_ms(Someip_bounds::tcp_message_timeout));
            return;
        case Deadline::first_byte:
            if (!m_owner.tcp_named(m_remote)) {
                close(m_first_byte_reason);
            }
            return;
        case Deadline::none:
            return;
    }
}

// End of file counts as ended by the peer, so the owner does not log the reason.
void Tcp_connection::fail(const boost::system::error_code& error) {
    m_owner.close_connection(shared_from_this(), error.message(), error == asio::error::eof);
}

void Tcp_connection::close(const std::string& reason) {
    m_owner.close_connection(shared_from_this(), reason, false);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
