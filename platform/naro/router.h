#ifndef NARO_ROUTER_H
#define NARO_ROUTER_H

#include "naro/http_message.h"
#include "naro/server_reply.h"
#include "naro/server_request.h"
#include "naro/server_service.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace naro {
namespace detail {

/// How a server stops serving, and so how its paths answer from then on.
enum class Ending {
    kStop,        // the process stops: 503 until the socket closes, never 404 for what exists
    kWithdrawal,  // its services are turned off: 404, as paths never served
};

/// The services of one server and its requests in flight; shared with the
/// listener, so that a request that outlives Stop still finds them.
class ServerCore {
public:
    void Add(const std::shared_ptr<ServerService>& service);
    std::vector<std::shared_ptr<ServerService>> GetServices() const;
    std::shared_ptr<ServerService> FindService(const std::string& segment) const;
    /// The path segment of each service, in the order added.
    std::vector<std::string> GetServiceSegments() const;

    /// Runs the request on the calling thread; segments are the path
    /// segments below the base URI (the first names a service of this core).
    void Handle(const std::vector<std::string>& segments, const ServerRequest& request, ServerReply& reply);

    /// From now on requests get 503, or 404 for a withdrawal.
    void BeginStop(Ending ending) noexcept;
    void Resume() noexcept;
    /// Waits until no request runs, at most bound; false on timeout.
    bool WaitIdle(std::chrono::milliseconds bound);

private:
    void Route(const std::vector<std::string>& segments, const ServerRequest& request, ServerReply& reply);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::vector<std::shared_ptr<ServerService>> m_services;
    bool m_stopping{false};
    Ending m_ending{Ending::kStop};
    std::size_t m_in_flight{0};
};

/// A base path and the server served under it.
struct Route {
    std::vector<std::string> base;
    std::shared_ptr<ServerCore> core;
};

/// A service of a server that stopped while its socket still serves others.
struct StoppedService {
    std::vector<std::string> base;
    std::string segment;
};

/// Checks a request, finds the server whose base and service match its
/// path and runs it there. Answers 400 for a bad target or a body that is
/// no JSON object (saying when it is too deep or holds a number out of
/// range), 503 for a stopped service that no route serves, 404 for another
/// unknown path, 405 with the target's Allow for other methods than GET,
/// POST, PUT and DELETE, 500 when a handler throws or answers nothing.
HttpResponse Dispatch(const HttpRequest& request, const std::vector<Route>& routes,
                      const std::vector<StoppedService>& stopped = {});

}  // namespace detail
}  // namespace naro

#endif  // NARO_ROUTER_H
