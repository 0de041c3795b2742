#ifndef ARA_STM_COMPONENT_CLIENT_H
#define ARA_STM_COMPONENT_CLIENT_H

#include "posix/descriptor_budget.h"
#include "posix/named_thread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ara {
namespace stm {

/// Environment variable naming the state-request socket.
constexpr char kStateSocketVariable[] = "ZUL_STM_SOCKET";
/// Used when the variable is unset or empty.
constexpr char kDefaultStateSocket[] = "/run/zul/state_request.sock";
/// Longest request line, without its line end.
constexpr std::size_t kMaxRequestLength = 255;
/// Connections served at once, unless the process's descriptor limit leaves
/// room for fewer (posix::CappedConnections); a further one takes the place
/// of the one idle longest.
constexpr std::size_t kMaxConnections = 16;
/// A connection that has not sent a whole line for this long is closed, so
/// that silent peers cannot keep state management out.
constexpr std::chrono::milliseconds kLineTimeout{2000};
/// Accepting that failed for want of a resource (descriptors, memory) is
/// tried again after this, meanwhile the connections open are served.
constexpr std::chrono::milliseconds kAcceptBackoff{100};
/// Closed and refused connections are logged at most this often.
constexpr std::chrono::milliseconds kReportInterval{1000};

enum class ComponentClientReturnType : std::uint8_t { kSuccess = 0, kGeneralError = 1 };

/// The answer line of a confirmation: "kSuccess" or "kGeneralError".
const char* AnswerText(ComponentClientReturnType result);

/// The socket path: ZUL_STM_SOCKET, else kDefaultStateSocket.
std::string StateSocketPath();

/// State management's client in the process. State requests come from outside
/// on a local stream socket (mode 0600, in a folder made 0700 when missing;
/// peers must run as this user or root): one requested state per line. Each
/// request gets an id and is handed to the callback on the client's own
/// thread, one at a time; its confirmation is written back on the connection
/// that asked, as one answer line. At most kMaxConnections are served; one
/// that sends no whole line within `line_timeout` (after it connected or after
/// its last line was handled) is closed, and when all are taken the one idle
/// longest makes room for a new one. Accepting that fails (no descriptor
/// left) is tried again after kAcceptBackoff. Closings, refusals and failures
/// are logged as warnings, at most once per kReportInterval.
class ComponentClient {
public:
    using StateCallback = std::function<void(const ComponentClient&, unsigned int, const std::string&)>;

    /// Listens on `socket_path`, making its folder and any missing parent
    /// (mode 0700). Throws std::system_error, naming the path, when the folder
    /// or the socket cannot be made, and when another process is listening on
    /// the path.
    ComponentClient(std::string application_id, StateCallback callback, std::string socket_path,
                    std::chrono::milliseconds line_timeout = kLineTimeout);
    /// Stops the client's thread (after a callback in progress has returned)
    /// and removes the socket.
    ~ComponentClient();
    ComponentClient(const ComponentClient&) = delete;
    ComponentClient& operator=(const ComponentClient&) = delete;

    /// Answers request `id`; an id whose connection has gone is ignored.
    void ConfirmComponentState(unsigned int id, const std::string& state, ComponentClientReturnType result) const;

    const std::string& SocketPath() const noexcept { return m_socket_path; }

private:
    struct Connection;
    struct Closings;
    void Serve();
    /// False when accepting failed for want of a resource: to be tried again
    /// after kAcceptBackoff.
    bool Accept(std::vector<Connection>& connections, Closings& closings);
    static void ResourceShort(Closings& closings, int error_number);
    /// False when the connection is to be closed: the peer has gone or sent
    /// a line too long for a state.
    bool ReadFrom(Connection& connection);
    void Close(Connection& connection);
    /// Logs what was closed or refused since the last report, once the report
    /// interval has passed; the time when the next report is due, else max.
    std::chrono::steady_clock::time_point Report(Closings& closings);

    std::string m_application_id;
    StateCallback m_callback;
    std::string m_socket_path;
    std::chrono::milliseconds m_line_timeout;
    std::size_t m_max_connections{posix::CappedConnections(kMaxConnections)};
    int m_listen_fd{-1};
    int m_wake_fds[2]{-1, -1};
    mutable std::mutex m_mutex;
    mutable std::map<unsigned int, int> m_pending;  // request id -> connection fd
    unsigned int m_next_id{0};
    posix::NamedThread m_thread;
};

/// Makes the client on the socket of StateSocketPath().
std::unique_ptr<ComponentClient> createComponentClient(const std::string& application_id,
                                                       ComponentClient::StateCallback callback);

/// The requesting side: connects to the socket, sends `state` as one line and
/// returns the answer line. Throws std::runtime_error with the reason when the
/// socket cannot be reached, the state holds a line end or is too long, or no
/// answer comes within `timeout`.
std::string SendStateRequest(const std::string& socket_path, const std::string& state,
                             std::chrono::milliseconds timeout);

}  // namespace stm
}  // namespace ara

#endif  // ARA_STM_COMPONENT_CLIENT_H
