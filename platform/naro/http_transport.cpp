// The only translation unit that includes Boost.Beast and Boost.Asio.
#include "naro/http_transport.h"

#include "naro/library_log.h"
#include "posix/connection_admission.h"
#include "posix/descriptor_budget.h"
#include "posix/named_thread.h"
#include "posix/thread_name.h"

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <csignal>
#include <optional>
#include <sstream>
#include <sys/ioctl.h>
#include <system_error>
#include <utility>
#include <vector>

namespace naro {
namespace detail {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

using Parser = http::request_parser<http::string_body>;
using Response = http::response<http::string_body>;
using Clock = std::chrono::steady_clock;

// The most bytes read while waiting for a request's first.
constexpr std::size_t kFirstRead = 4096;

/// A fresh parser per request: limits are per parser.
void MakeParser(std::optional<Parser>& parser, const Bounds& bounds) {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(bounds.header_limit));
    parser->body_limit(static_cast<std::uint64_t>(bounds.body_limit));
}

/// The answer to a read error, or nothing when the connection just closes
/// (peer gone, deadline passed, shutting down).
std::optional<HttpResponse> ReadErrorAnswer(const beast::error_code& error) {
    if (error == http::error::header_limit) {
        return TextResponse(431, "Request header fields too large");
    }
    if (error == http::error::body_limit) {
        return TextResponse(413, "Payload too large");
    }
    if (error.category() == http::make_error_code(http::error::end_of_stream).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message &&
        error != http::error::need_more) {
        return TextResponse(400, "Bad request");
    }
    return std::nullopt;
}

HttpRequest ToRequest(const http::request<http::string_body>& message) {
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
        request.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = message.body();
    return request;
}

/// How long a kept-alive connection may stay idle before its next request:
/// the head's deadline, or the first byte's when near capacity (see Read).
std::chrono::milliseconds IdleTime(const Bounds& bounds, bool near) {
    return near ? std::min(bounds.header_timeout, bounds.first_byte_timeout) : bounds.header_timeout;
}

// Takes the body over: collections run to tens of kilobytes. An answer that
// keeps the connection says for how long it may stay idle in Keep-Alive,
// whole seconds rounded down, so that a client gives the connection up
// before it closes under a request; an HTTP/1.1 one names that field in
// Connection as well, as a connection's own fields are. The answer to a HEAD
// request has no body, whatever its status: a client reads the next answer
// right after its head. Nor has it a Content-Length, which could only be
// that of a GET's answer.
Response ToResponse(HttpResponse answer, unsigned version, bool keep_alive, std::chrono::milliseconds idle,
                    bool to_head) {
    if (to_head) {
        answer.body.clear();
    }
    Response response{static_cast<http::status>(answer.status), version};
    response.set(http::field::server, "naro");
    if (!answer.content_type.empty()) {
        response.set(http::field::content_type, answer.content_type);
    }
    for (const auto& field : answer.fields) {
        response.insert(field.first, field.second);
    }
    response.body() = std::move(answer.body);
    response.keep_alive(keep_alive);
    if (keep_alive) {
        response.set(http::field::connection, "keep-alive");
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idle).count();
        response.set(http::field::keep_alive, "timeout=" + std::to_string(seconds));
    }
    if (!to_head) {
        response.prepare_payload();
    }
    return response;
}

bool IsHead(const http::request<http::string_body>& message) {
    return message.method() == http::verb::head;
}

class Session;

/// Takes the idle connections offered, under the admission's lock; the
/// sessions it holds are let go once that is released, where the last
/// reference ends a session, which leaves the admission.
struct Evictor {
    bool operator()(Session* session);
    std::vector<std::shared_ptr<Session>> held;
};

struct State {
    State(const Settings& settings, RequestHandler h)
        : bounds(settings.bounds),
          handler(std::move(h)),
          admission(posix::CappedConnections(settings.bounds.max_connections)),
          acceptor(accept_context) {
        for (unsigned i = 0; i < std::max(1u, settings.threads); ++i) {
            contexts.push_back(std::make_unique<net::io_context>(1));
            idle_guards.push_back(net::make_work_guard(*contexts.back()));
            // A context makes its reactor (three descriptors) for its first
            // socket: now, not for a connection that comes once none is left.
            const tcp::socket reactor_made(*contexts.back());
        }
    }

    /// Closes the connection idle longest (none in a request) to make room;
    /// false when every connection is in a request.
    bool EvictIdlest() {
        Evictor evictor;
        return admission.EvictIdlest(evictor);
    }

    const Bounds bounds;
    RequestHandler handler;
    // Every session from its admission to its end; at max_connections as the
    // descriptor limit leaves it.
    posix::ConnectionAdmission<Session*> admission;
    std::mutex mutex;  // guards running
    std::condition_variable finished;
    unsigned running{0};
    std::atomic<bool> stopping{false};
    // One context per server thread: a connection stays on its thread, so its
    // handlers need no strand and threads never hand work to each other. The
    // acceptor has a context and a thread of its own: a thread busy in a
    // request holds up neither new connections nor the shutdown.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> idle_guards;  // until the shutdown
    std::size_t next_context{0};  // round robin; on the acceptor's thread only
    net::io_context accept_context{1};
    tcp::acceptor acceptor;
    net::steady_timer accept_delay{accept_context};
};

class Session : public std::enable_shared_from_this<Session> {
public:
    // The state outlives every handler: the io_context inside it destroys them.
    Session(tcp::socket socket, State* state)
        : m_descriptor(socket.native_handle()), m_stream(std::move(socket)), m_state(state) {}
    ~Session() { m_state->admission.Remove(this); }

    /// Serves the connection once admitted: accepted at accepted, idle from
    /// then on unless its first bytes were there (sent), with the server
    /// near capacity as the admission found it.
    void Start(Clock::time_point accepted, bool sent, bool near) {
        m_accepted_idle = sent ? std::nullopt : std::optional(accepted);
        m_accepted_near = near;
        net::post(m_stream.get_executor(), [self = shared_from_this()] { self->Read(); });
    }

    /// Ends the connection at shutdown; one that is answering a request
    /// closes once its answer is written.
    void Drain() {
        net::post(m_stream.get_executor(), [self = shared_from_this()] {
            if (!self->m_busy) {
                self->Close();
            }
        });
    }

    /// Under the admission's lock, on any thread: takes the connection, idle,
    /// for closing; its own thread closes it unless a request has begun to
    /// arrive by then (see Keep). False when its first bytes are there and
    /// its thread has not seen them yet (a client that sent at once while
    /// that thread was busy).
    bool Evict(std::vector<std::shared_ptr<Session>>& held) {
        held.push_back(weak_from_this().lock());
        if (!held.back()) {
            return true;  // one on its way out makes room as well
        }
        int unread = 0;
        // The descriptor, not the socket object, which belongs to the
        // connection's thread; a descriptor closed meanwhile just fails.
        if (::ioctl(m_descriptor, FIONREAD, &unread) == 0 && unread > 0) {
            return false;
        }
        // The wait for the first byte then ends, and OnFirstBytes decides.
        // Until Read has started that wait, Read decides.
        net::post(m_stream.get_executor(), [self = held.back()] {
            if (self->m_state->admission.Taken(self.get())) {
                self->m_stream.cancel();
            }
        });
        return true;
    }

private:
    /// Waits for the next request: its first byte, then its head. The head is
    /// due header_timeout after the wait began; near capacity the first byte
    /// is due sooner. The first wait is as the acceptor found it.
    void Read() {
        MakeParser(m_parser, m_state->bounds);
        const Clock::time_point now = Clock::now();
        m_head_deadline = now + m_state->bounds.header_timeout;
        const bool first = std::exchange(m_first_wait, false);
        const bool near = first ? m_accepted_near : m_state->admission.NearCapacity();
        bool in_request = Arrived();
        const Clock::time_point idle_since = first && m_accepted_idle ? *m_accepted_idle : now;
        if (!(in_request ? m_state->admission.Begin(this) : m_state->admission.Wait(this, idle_since))) {
            if (!Keep()) {
                return Close();
            }
            in_request = true;
        }
        if (in_request) {
            return ReadHeader();
        }
        Clock::time_point first_byte = m_head_deadline;
        if (near) {
            first_byte = std::min(first_byte, now + m_state->bounds.first_byte_timeout);
        }
        m_stream.expires_at(first_byte);
        m_stream.async_read_some(m_buffer.prepare(kFirstRead),
                                 [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                                     self->OnFirstBytes(error, bytes);
                                 });
    }

    /// True when bytes of a request are here, read or still in the socket.
    bool Arrived() {
        beast::error_code ignored;
        return m_buffer.size() != 0 || m_stream.socket().available(ignored) != 0;
    }

    /// Taken for closing: a connection whose request has begun to arrive is
    /// no longer idle and keeps its place, so that the request is answered.
    /// The room it was to make is taken from the connection idle longest now,
    /// or from this one once it has answered. False when nothing has arrived:
    /// the connection is to close.
    bool Keep() {
        if (!Arrived()) {
            return false;
        }
        Evictor evictor;
        if (!m_state->admission.Keep(this, evictor)) {
            m_leaving = true;
        }
        return true;
    }

    void OnFirstBytes(const beast::error_code& error, std::size_t bytes) {
        m_buffer.commit(bytes);
        if (m_state->admission.Begin(this)) {
            if (error) {
                return Fail(error);
            }
        } else if (!Keep()) {
            return Close();  // nothing came: closed for the new connection
        }
        ReadHeader();
    }

    void ReadHeader() {
        m_stream.expires_at(m_head_deadline);
        http::async_read_header(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
    }

    void OnHeader(const beast::error_code& error) {
        if (error) {
            return Fail(error);
        }
        m_busy = true;
        if (m_parser->is_done()) {
            return Answer();
        }
        if (beast::iequals(m_parser->get()[http::field::expect], "100-continue")) {
            http::response<http::empty_body> proceed{http::status::continue_, m_parser->get().version()};
            beast::error_code ignored;
            http::write(m_stream, proceed, ignored);
        }
        m_busy = false;  // a body still on its way is not waited for at shutdown
        m_stream.expires_after(m_state->bounds.body_timeout);
        http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code e, std::size_t) {
            if (e) {
                return self->Fail(e);
            }
            self->m_busy = true;
            self->Answer();
        });
    }

    void Answer() {
        const auto& message = m_parser->get();
        const bool keep_alive = message.keep_alive() && !m_leaving;
        HttpResponse answer;
        try {
            answer = m_state->handler(ToRequest(message));
        } catch (...) {
            answer = TextResponse(500, "Internal server error");
        }
        Write(ToResponse(std::move(answer), message.version(), keep_alive,
                         IdleTime(m_state->bounds, m_state->admission.NearCapacity()), IsHead(message)));
    }

    void Fail(const beast::error_code& error) {
        if (const auto answer = ReadErrorAnswer(error)) {
            // The head may have been read whole (a body too long).
            return Write(ToResponse(*answer, 11, false, {}, m_parser && IsHead(m_parser->get())));
        }
        Close();
    }

    void Write(Response response) {
        m_response = std::move(response);
        m_stream.expires_after(m_state->bounds.body_timeout);
        m_busy = true;
        http::async_write(m_stream, m_response, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->m_busy = false;
            if (error || !self->m_response.keep_alive() || self->m_state->stopping) {
                return self->Close();
            }
            self->Read();
        });
    }

    void Close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

    const int m_descriptor;
    beast::tcp_stream m_stream;
    State* m_state;
    beast::flat_buffer m_buffer;
    std::optional<Parser> m_parser;
    Response m_response;
    bool m_busy{false};     // between a whole head and the written answer; used on the strand only
    bool m_leaving{false};  // closes after this answer: the room for a new connection
    Clock::time_point m_head_deadline;
    bool m_first_wait{true};
    std::optional<Clock::time_point> m_accepted_idle;  // idle since the accept: no bytes were there
    bool m_accepted_near{false};
};

bool Evictor::operator()(Session* session) {
    return session->Evict(held);
}

void Admit(State* state, tcp::socket socket) {
    try {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const bool sent = socket.available(ignored) != 0;
        const Clock::time_point accepted = Clock::now();
        auto session = std::make_shared<Session>(std::move(socket), state);
        // A connection past the limit takes the place of the one idle
        // longest; when all are in a request, it is closed unanswered.
        Evictor evictor;
        const auto admitted =
            state->admission.Admit(session.get(), sent ? std::nullopt : std::optional(accepted), false, evictor);
        if (admitted.admitted) {
            session->Start(accepted, sent, admitted.near_capacity);
        }
    } catch (const std::exception& exception) {
        LogLibrary(ara::log::LogLevel::kError, std::string("Connection not served: ") + exception.what());
    }
}

void Accept(State* state) {
    net::io_context& context = *state->contexts[state->next_context++ % state->contexts.size()];
    state->acceptor.async_accept(context, [state](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || !state->acceptor.is_open() || state->stopping) {
            return;
        }
        if (!error) {
            state->admission.Accepted();
            Admit(state, std::move(socket));
            return Accept(state);
        }
        const auto failure = state->admission.AcceptFailed(error);
        if (failure.make_room) {
            // The connection waiting takes the place of the one idle longest,
            // whose descriptor it then gets.
            state->EvictIdlest();
        }
        if (failure.first) {
            LogLibrary(ara::log::LogLevel::kWarn, "Accepting failed, tried again every " +
                                                      std::to_string(Bounds::accept_backoff.count()) +
                                                      " ms: " + error.message());
        }
        state->accept_delay.expires_after(Bounds::accept_backoff);
        state->accept_delay.async_wait([state](const beast::error_code& wait_error) {
            if (!wait_error && !state->stopping) {
                Accept(state);
            }
        });
    });
}

class HttpTransport final : public Transport {
public:
    HttpTransport(const Settings& settings, const std::string& address, std::uint16_t port, RequestHandler handler)
        : m_state(std::make_shared<State>(settings, std::move(handler))) {
        std::signal(SIGPIPE, SIG_IGN);  // a closed console or pipe must not end the process
        beast::error_code error;
        const auto ip = net::ip::make_address(address, error);
        if (error) {
            throw std::system_error(error, "naro: no address: " + address);
        }
        const tcp::endpoint endpoint(ip, port);
        auto& acceptor = m_state->acceptor;
        acceptor.open(endpoint.protocol(), error);
        if (!error && ip.is_v6() && ip.is_unspecified()) {
            acceptor.set_option(net::ip::v6_only(false), error);  // "::" serves IPv4 too
        }
        if (!error) {
            acceptor.set_option(net::socket_base::reuse_address(true), error);
        }
        if (!error) {
            acceptor.bind(endpoint, error);
        }
        if (!error) {
            acceptor.listen(net::socket_base::max_listen_connections, error);
        }
        if (error) {
            // In the form of the start's "Listening on" line and NARO_LISTEN.
            throw std::system_error(error, "naro: cannot listen on " + Settings::FormatListen(address, port));
        }
        m_port = acceptor.local_endpoint().port();
        Accept(m_state.get());
        m_state->running = static_cast<unsigned>(m_state->contexts.size()) + 1;
        Run(m_state, m_state->accept_context, "rest-accept");
        for (std::size_t i = 0; i < m_state->contexts.size(); ++i) {
            Run(m_state, *m_state->contexts[i], posix::NumberedThreadName("rest-io-", i));
        }
    }

    ~HttpTransport() override { Shutdown(m_state->bounds.stop_timeout); }

    std::uint16_t GetPort() const noexcept override { return m_port; }

    /// A thread named `name` that runs context until it runs out of work.
    static void Run(const std::shared_ptr<State>& shared, net::io_context& context, const std::string& name) {
        posix::NamedThread(name, [state = shared, &context] {
            for (;;) {
                try {
                    context.run();
                    break;
                } catch (const std::exception& exception) {
                    LogLibrary(ara::log::LogLevel::kError, std::string("Server thread: ") + exception.what());
                }
            }
            const std::lock_guard<std::mutex> lock(state->mutex);
            --state->running;
            state->finished.notify_all();
        }).detach();
    }

    void Shutdown(std::chrono::milliseconds bound) override {
        if (m_shut) {
            return;
        }
        m_shut = true;
        auto* state = m_state.get();
        state->stopping = true;
        net::post(state->acceptor.get_executor(), [state] {
            beast::error_code ignored;
            state->acceptor.close(ignored);
            state->accept_delay.cancel();
        });
        std::vector<std::shared_ptr<Session>> alive;
        state->admission.ForEach([&alive](Session* session) {
            if (auto held = session->weak_from_this().lock()) {
                alive.push_back(std::move(held));
            }
        });
        for (const auto& session : alive) {
            session->Drain();
        }
        alive.clear();  // a last reference ends its session outside the admission's lock
        for (auto& guard : state->idle_guards) {
            guard.reset();
        }
        // Without connections and acceptor the threads run out of work.
        std::unique_lock<std::mutex> lock(state->mutex);
        if (!state->finished.wait_for(lock, bound, [state] { return state->running == 0; })) {
            LogLibrary(ara::log::LogLevel::kWarn,
                       "Server threads still busy after " + std::to_string(bound.count()) + " ms; left to finish");
            state->accept_context.stop();
            for (const auto& context : state->contexts) {
                context->stop();
            }
            // Answers still being written are cut off; a thread inside a
            // request keeps the state alive until it returns.
        }
    }

private:
    std::shared_ptr<State> m_state;
    std::uint16_t m_port{0};
    bool m_shut{false};
};

}  // namespace

std::unique_ptr<Transport> OpenHttpTransport(const Settings& settings, const std::string& address, std::uint16_t port,
                                             RequestHandler handler) {
    return std::make_unique<HttpTransport>(settings, address, port, std::move(handler));
}

std::string ServeBytes(const std::string& bytes, const Settings& settings, const RequestHandler& handler) {
    std::ostringstream out;
    std::size_t used = 0;
    while (used < bytes.size()) {
        std::optional<Parser> parser;
        MakeParser(parser, settings.bounds);
        parser->eager(true);
        beast::error_code error;
        while (!parser->is_done()) {
            const std::size_t taken =
                used == bytes.size() ? 0 : parser->put(net::buffer(bytes.data() + used, bytes.size() - used), error);
            used += taken;
            if (error == http::error::need_more || (!error && taken == 0)) {
                error = {};
                parser->put_eof(error);  // every byte was offered: the message ends here
                used = bytes.size();
                break;
            }
            if (error) {
                break;
            }
        }
        if (error || !parser->is_done()) {
            if (const auto answer = ReadErrorAnswer(error)) {
                out << ToResponse(*answer, 11, false, {}, IsHead(parser->get()));
            }
            break;
        }
        const auto& message = parser->get();
        HttpResponse answer = handler(ToRequest(message));
        out << ToResponse(std::move(answer), message.version(), message.keep_alive(), IdleTime(settings.bounds, false),
                          IsHead(message));
        if (!message.keep_alive()) {
            break;
        }
    }
    return out.str();
}

}  // namespace detail
}  // namespace naro
