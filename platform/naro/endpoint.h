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
    /// The endpoint for address and port with route added, opened on first
    /// use unless a hold is on (then by the last Release). Throws
    /// std::system_error when it cannot be opened.
    static std::shared_ptr<Endpoint> Acquire(const Settings& settings, const std::string& address, std::uint16_t port,
                                             Route route);
    /// Holds back the opening of endpoints acquired from now on.
    static void Hold();
    /// Ends one Hold; the last opens the endpoints acquired meanwhile. Throws
    /// (after trying every one) what the first that cannot be opened threw;
    /// such an endpoint is forgotten, so that the next Acquire opens anew.
    static void Release();
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    /// Takes the routes of core away. After a stop its services answer 503
    /// until the socket closes or another server serves them there; after a
    /// withdrawal 404, as services never served there.
    void RemoveRoutes(const ServerCore* core, Ending ending);
    /// 0 until open.
    std::uint16_t GetPort() const;

private:
    struct Routes {
        mutable std::mutex mutex;
        std::vector<Route> list;
        std::vector<StoppedService> stopped;  // one entry per base and service at most
    };
    Endpoint(const Settings& settings, std::string address, std::uint16_t port);
    void AddRoute(Route route);
    /// Listens; the registry's mutex held.
    void Open();

    Settings m_settings;
    std::string m_address;
    std::uint16_t m_port;
    std::shared_ptr<Routes> m_routes;
    std::unique_ptr<Transport> m_transport;  // set once open, under the registry's mutex
};

}  // namespace detail
}  // namespace naro

#endif  // NARO_ENDPOINT_H
