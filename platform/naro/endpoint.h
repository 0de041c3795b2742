#ifndef NARO_ENDPOINT_H
#define NARO_ENDPOINT_H

#include "naro/http_transport.h"
#include "naro/router.h"
#include "naro/settings.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace naro {
namespace detail {

/// One listening address of the process, shared by every server that
/// listens there, with the routes of those servers.
class Endpoint {
public:
    /// The endpoint for address and port, opened on first use.
    static std::shared_ptr<Endpoint> Acquire(const Settings& settings, const std::string& address, std::uint16_t port);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    void AddRoute(Route route);
    void RemoveRoutes(const ServerCore* core);
    std::uint16_t GetPort() const noexcept { return m_transport ? m_transport->GetPort() : 0; }

private:
    struct Routes {
        mutable std::mutex mutex;
        std::vector<Route> list;
    };
    Endpoint(std::chrono::milliseconds stop_timeout, std::shared_ptr<Routes> routes);

    std::chrono::milliseconds m_stop_timeout;
    std::shared_ptr<Routes> m_routes;
    std::unique_ptr<Transport> m_transport;
};

}  // namespace detail
}  // namespace naro

#endif  // NARO_ENDPOINT_H
