/*
 * Serves a local stream socket on which other processes ask for states, one line per request, and
 * writes one answer line back per confirmation. The constructor prepares the path and the
 * listener, then starts Serve on its own thread. Serve polls a wake pipe, the listener and the
 * open connections, and ReadFrom turns each complete line into an id recorded in m_pending before
 * passing it to the callback. ConfirmComponentState looks up the descriptor by id under m_mutex,
 * and Close drops a connection's ids under the same mutex before closing it. Closings gathers what
 * was dropped so that Report can log it in batches, and SendStateRequest is the asking side.
 */
#include "ara/stm/component_client.h"

#include "ara/log/logging.h"
#include "posix/make_folders.h"
#include "posix/setting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace ara {
namespace stm {

namespace {

using Clock = std::chrono::steady_clock;

ara::log::Logger& ClientLogger() {
    static ara::log::Logger& logger = ara::log::CreateLogger("ASTM", "State management client");
    return logger;
}

[[noreturn]] void ThrowSystemError(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The path must leave room for the terminating NUL, which the zeroed address already holds, so a
// path as long as sun_path is refused; an empty path is refused too.
sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        throw std::system_error(ENAMETOOLONG, std::generic_category(), "state socket path \"" + path + "\"");
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

int Connect(const std::string& path) {
    const sockaddr_un address = AddressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // errno is saved across close so that the caller's message reports why connect failed.
        const int error_number = errno;
        ::close(fd);
        errno = error_number;
        return -1;
    }
    return fd;
}

void MakeSocketFolder(const std::string& path) {
    // A path with no slash, or with only the leading one as in "/x.sock", names no folder to make.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return;
    }
    std::string const folder = path.substr(0, slash);
    const posix::FolderFailure failure = posix::MakeFolders(folder, 0700);
    if (failure.error_number != 0) {
        // For ENOTDIR the message names the path component that is not a folder; otherwise it
        // names the failed operation and its path.
        throw std::system_error(failure.error_number, std::generic_category(),
                                "state socket folder " + folder + " cannot be made: " +
                                    (failure.error_number == ENOTDIR ? failure.path + " is no folder"
                                                                     : failure.operation + (" " + failure.path)));
    }
}

// A socket file left by a process that is gone is removed; one that still
// answers belongs to a live process.
void RemoveStaleSocket(const std::string& path) {
    struct stat status {};
    // When lstat fails there is nothing to examine, so nothing is removed here.
    if (::lstat(path.c_str(), &status) != 0) {
        return;
    }
    if (!S_ISSOCK(status.st_mode)) {
        errno = EEXIST;
        ThrowSystemError("state socket path " + path + " is taken by a file that is no socket");
    }
    // A connect that succeeds means a listener still owns the socket. Only a socket file that does
    // not answer is unlinked, so a second client cannot take over a live one's path.
    const int fd = Connect(path);
    if (fd >= 0) {
        ::close(fd);
        errno = EADDRINUSE;
        ThrowSystemError("state socket " + path + " is in use by another process");
    }
    ::unlink(path.c_str());
}

bool PeerMayAsk(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // Credentials that cannot be read count as a refusal. Otherwise only peers running as this
    // process's effective user or as root may ask.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::geteuid() || credentials.uid == 0;
}

// `flags` MSG_DONTWAIT: a peer that does not read loses its answer instead
// of stalling the sender.
void SendAll(int fd, const std::string& text, int flags) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        // A partial send continues from the offset it reached.
        const ssize_t count = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | flags);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;  // the asking side has gone or does not read; nothing to do about it
        }
        sent += static_cast<std::size_t>(count);
    }
}

}  // namespace

const char* AnswerText(ComponentClientReturnType result) {
    return result == ComponentClientReturnType::kSuccess ? "kSuccess" : "kGeneralError";
}

std::string StateSocketPath() {
    const char* path = posix::Setting(kStateSocketVariable);
    return path != nullptr ? path : kDefaultStateSocket;
}

struct ComponentClient::Connection {
    int fd;
    std::string buffer;
    Clock::time_point deadline;  // for the next whole line
};

/// What was closed or refused since the last report.
struct ComponentClient::Closings {
    std::size_t timed_out{0};
    std::size_t made_room{0};
    std::size_t overlong{0};
    std::size_t refused{0};
    std::size_t failed{0};            // accept or poll, for want of a resource
    int failure{0};                   // the last one's errno
    Clock::time_point last_report{};  // long ago: the first report goes out at once
};

ComponentClient::ComponentClient(std::string application_id, StateCallback callback, std::string socket_path,
                                 std::chrono::milliseconds line_timeout)
    : m_application_id(std::move(application_id)),
      m_callback(std::move(callback)),
      m_socket_path(std::move(socket_path)),
      m_line_timeout(line_timeout) {
    // The address is checked before any folder is made or a stale socket removed, so a path that
    // is too long changes nothing on disk.
    const sockaddr_un address = AddressOf(m_socket_path);
    MakeSocketFolder(m_socket_path);
    RemoveStaleSocket(m_socket_path);
    m_listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen_fd < 0) {
        ThrowSystemError("state socket");
    }
    // Mode 0600 is set right after bind, so only the owner can connect. On any failure the
    // listener is closed and the socket file unlinked, and the failing call's errno is kept for
    // the exception.
    if (::bind(m_listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(m_socket_path.c_str(), 0600) != 0 || ::listen(m_listen_fd, 8) != 0 ||
        ::pipe2(m_wake_fds, O_CLOEXEC) != 0) {
        const int error_number = errno;
        ::close(m_listen_fd);
        ::unlink(m_socket_path.c_str());
        errno = error_number;
        ThrowSystemError("state socket " + m_socket_path);
    }
    // The thread starts last, once the listener and the wake pipe exist, because Serve uses both
    // from its first iteration.
    m_thread = posix::NamedThread("state-socket", [this] { Serve(); });
}

ComponentClient::~ComponentClient() {
    // Any byte on the wake pipe makes Serve's poll return and its loop end. The join then waits
    // for that, so no descriptor is closed while Serve still uses it.
    const char byte = 1;
    (void)!::write(m_wake_fds[1], &byte, 1);
    m_thread.join();
    ::close(m_listen_fd);
    ::close(m_wake_fds[0]);
    ::close(m_wake_fds[1]);
    ::unlink(m_socket_path.c_str());
}

void ComponentClient::ConfirmComponentState(unsigned int id, const std::string& /*state*/,
                                            ComponentClientReturnType result) const {
    // The send happens under m_mutex. Close drops the pending entry under the same lock before it
    // closes the descriptor, so the descriptor cannot be closed in between. Erasing the entry
    // makes a second confirmation of the same id do nothing.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto pending = m_pending.find(id);
    if (pending == m_pending.end()) {
        return;
    }
    SendAll(pending->second, std::string(AnswerText(result)) + "\n", MSG_DONTWAIT);
    m_pending.erase(pending);
}

void ComponentClient::Serve() {
    std::vector<Connection> connections;
    Closings closings;
    // While accepting or polling fails for want of a resource (descriptors,
    // memory), the listener is left alone until then: the connection waiting
    // keeps it readable, and accepting again at once would spin.
    Clock::time_point paused_until{};
    for (;;) {
        const auto now = Clock::now();
        // Walking backwards lets erase remove entry i without skipping the one that follows it.
        for (std::size_t i = connections.size(); i-- > 0;) {
            if (connections[i].deadline <= now) {
                ++closings.timed_out;
                Close(connections[i]);
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // wake becomes the earliest of the next report, every line deadline and the end of a
        // pause; max means nothing is due, so poll waits without a limit.
        auto wake = Report(closings);
        for (const auto& connection : connections) {
            wake = std::min(wake, connection.deadline);
        }
        const bool paused = now < paused_until;
        if (paused) {
            wake = std::min(wake, paused_until);
        }
        int timeout_ms = -1;
        if (wake != Clock::time_point::max()) {
            // ceil rounds up so that poll does not return just before the deadline and loop
            // without work: 1.2 ms left gives 2 ms. The clamp turns a time already past into 0 and
            // caps any wait at 60 s.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
            timeout_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left, 0, 60000));
        }

        // Index 0 is the wake pipe, 1 the listener, and connection i sits at i + 2. poll ignores a
        // negative descriptor, so a paused listener goes unwatched.
        std::vector<pollfd> watched{{m_wake_fds[0], POLLIN, 0}, {paused ? -1 : m_listen_fd, POLLIN, 0}};
        for (const auto& connection : connections) {
            watched.push_back({connection.fd, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), timeout_ms) < 0) {
            if (errno != EINTR) {
                // A failing poll counts as a resource failure and the thread sleeps for
                // kAcceptBackoff, so a lasting error does not spin; EINTR just polls again.
                ResourceShort(closings, errno);
                std::this_thread::sleep_for(kAcceptBackoff);
            }
            continue;
        }
        // An event on the wake pipe, which the destructor writes, ends serving.
        if (watched[0].revents != 0) {
            break;
        }
        // Connections first: the list may grow below.
        for (std::size_t i = connections.size(); i-- > 0;) {
            if (watched[i + 2].revents == 0) {
                continue;
            }
            const bool peer_gone = !ReadFrom(connections[i]);
            // The limit allows one byte past kMaxRequestLength for a "\r". For example, 255 bytes
            // plus "\r" (256 bytes) still wait for "\n", while 257 bytes without a line end are
            // closed. A line that ReadFrom found too long also stays whole in the buffer and is
            // caught here.
            if (peer_gone || connections[i].buffer.size() > kMaxRequestLength + 1) {
                // A line too long for a state: closed without an answer.
                closings.overlong += peer_gone ? 0 : 1;
                Close(connections[i]);
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // A false result pauses the listener for kAcceptBackoff while the open connections go on
        // being served.
        if (watched[1].revents != 0 && !Accept(connections, closings)) {
            paused_until = Clock::now() + kAcceptBackoff;
        }
    }
    for (auto& connection : connections) {
        ::close(connection.fd);
    }
}

bool ComponentClient::Accept(std::vector<Connection>& connections, Closings& closings) {
    // Bounded, so that a flood of connections cannot starve the open ones.
    for (std::size_t accepted = 0; accepted < m_max_connections; ++accepted) {
        const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // The listener is non-blocking, so EAGAIN means the backlog is empty; ECONNABORTED is
            // a peer that left before it was accepted. Neither pauses accepting.
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) {
                return true;
            }
            ResourceShort(closings, errno);
            return false;
        }
        // A refused peer is closed at once and never takes one of the connection places.
        if (!PeerMayAsk(fd)) {
            ++closings.refused;
            ::close(fd);
            continue;
        }
        if (connections.size() >= m_max_connections) {
            // The earliest deadline is the one idle longest.
            const auto idlest =
                std::min_element(connections.begin(), connections.end(),
                                 [](const Connection& a, const Connection& b) { return a.deadline < b.deadline; });
            ++closings.made_room;
            Close(*idlest);
            connections.erase(idlest);
        }
        // The first line deadline counts from acceptance.
        connections.push_back(Connection{fd, {}, Clock::now() + m_line_timeout});
    }
    return true;
}

bool ComponentClient::ReadFrom(Connection& connection) {
    char chunk[512];
    // There is one recv per readiness, and poll reports any bytes left on the next round. A return
    // of 0 is the end of the stream, and any other error also counts as closed, but lines already
    // complete are still handled below.
    const ssize_t count = ::recv(connection.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    const bool closed = count <= 0;
    if (!closed) {
        connection.buffer.append(chunk, static_cast<std::size_t>(count));
    }
    std::string::size_type end;
    // Complete lines are handled in the order received, and a "\r" before the "\n" is dropped, so
    // "on\r\n" asks for "on".
    while ((end = connection.buffer.find('\n')) != std::string::npos) {
        std::string state = connection.buffer.substr(0, end);
        if (!state.empty() && state.back() == '\r') {
            state.pop_back();
        }
        if (state.size() > kMaxRequestLength) {
            return true;  // the whole buffer is left, too long: the caller closes
        }
        connection.buffer.erase(0, end + 1);
        // The id is taken and its descriptor recorded under the lock, and the lock is released
        // before the callback. The callback may call ConfirmComponentState, which locks the same
        // non-recursive mutex. Ids count up from 1.
        unsigned int id = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            id = ++m_next_id;
            m_pending[id] = connection.fd;
        }
        m_callback(*this, id, state);
        // The time for the next line starts once this one is handled.
        connection.deadline = Clock::now() + m_line_timeout;
    }
    return !closed;
}

void ComponentClient::Close(Connection& connection) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Dropping every pending id of this descriptor keeps a later confirmation from writing to
        // whatever next reuses the descriptor number.
        for (auto pending = m_pending.begin(); pending != m_pending.end();) {
            pending = pending->second == connection.fd ? m_pending.erase(pending) : std::next(pending);
        }
    }
    ::close(connection.fd);
    connection.fd = -1;
}

void ComponentClient::ResourceShort(Closings& closings, int error_number) {
    ++closings.failed;
    closings.failure = error_number;
}

Clock::time_point ComponentClient::Report(Closings& closings) {
    // With nothing to report, no wake-up is needed for a report.
    if (closings.timed_out + closings.made_room + closings.overlong + closings.refused + closings.failed == 0) {
        return Clock::time_point::max();
    }
    const auto now = Clock::now();
    // Within the interval the counts keep growing, and the due time is returned, so Serve's poll
    // wakes for the report even when nothing else happens.
    if (now < closings.last_report + kReportInterval) {
        return closings.last_report + kReportInterval;
    }
    std::string closed;
    // add joins the non-zero counts as " closed 2 …, 1 …". Refusals and failures follow after ";
    // ", and when nothing was closed they come straight after the colon.
    auto add = [&closed](std::size_t count, const std::string& what) {
        if (count > 0) {
            closed += (closed.empty() ? " closed " : ", ") + std::to_string(count) + " " + what;
        }
    };
    add(closings.timed_out,
        "connection(s) without a whole line within " + std::to_string(m_line_timeout.count()) + " ms");
    add(closings.made_room,
        "idle connection(s) to make room (at most " + std::to_string(m_max_connections) + " served)");
    add(closings.overlong, "connection(s) with a line too long for a state");
    std::string text = "State socket " + m_socket_path + ":" + closed;
    if (closings.refused > 0) {
        text += (closed.empty() ? " refused " : "; refused ") + std::to_string(closings.refused) +
                " connection(s) of another user";
    }
    if (closings.failed > 0) {
        text += (text.back() == ':' ? " " : "; ") + std::string("accepting failed ") + std::to_string(closings.failed) +
                " time(s), tried again after " + std::to_string(kAcceptBackoff.count()) + " ms (" +
                std::strerror(closings.failure) + ")";
    }
    ClientLogger().Emit(ara::log::LogLevel::kWarn, text);
    // The counters restart from zero, and the interval counts from this report.
    closings = Closings{};
    closings.last_report = now;
    return Clock::time_point::max();
}

std::unique_ptr<ComponentClient> createComponentClient(const std::string& application_id,
                                                       ComponentClient::StateCallback callback) {
    // The line timeout is left at kLineTimeout.
    return std::make_unique<ComponentClient>(application_id, std::move(callback), StateSocketPath());
}

std::string SendStateRequest(const std::string& socket_path, const std::string& state,
                             std::chrono::milliseconds timeout) {
    // Checked before connecting, so a bad state opens no connection; the serving side would close
    // such a line without an answer.
    if (state.find('\n') != std::string::npos || state.size() > kMaxRequestLength) {
        throw std::runtime_error("a state is one line of at most " + std::to_string(kMaxRequestLength) + " bytes");
    }
    const int fd = Connect(socket_path);
    if (fd < 0) {
        throw std::runtime_error("cannot reach " + socket_path + ": " + std::strerror(errno));
    }
    // A failed send is not reported here; it shows up below as a closed connection or as no
    // answer.
    SendAll(fd, state + "\n", 0);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // duration_cast truncates, so with 0.7 ms left, left is 0 and the request ends as a
        // time-out instead of polling for zero milliseconds.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watched{fd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&watched, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char chunk[256];
        // When there is no readiness, count stays -1 without a recv. ready == 0 then selects the
        // time-out message, and any other outcome selects the closed-connection one.
        const ssize_t count = ready > 0 ? ::recv(fd, chunk, sizeof(chunk), 0) : -1;
        if (count <= 0) {
            ::close(fd);
            throw std::runtime_error(ready == 0 ? "no answer from " + socket_path + " in time"
                                                : "connection to " + socket_path + " closed without an answer");
        }
        answer.append(chunk, static_cast<std::size_t>(count));
        // The answer is returned without its "\n", and any bytes after the first line end are
        // discarded.
        const auto end = answer.find('\n');
        if (end != std::string::npos) {
            ::close(fd);
            return answer.substr(0, end);
        }
    }
}

}  // namespace stm
}  // namespace ara
