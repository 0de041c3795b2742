#include "naro/endpoint.h"

#include "naro/library_log.h"

#include <algorithm>
#include <map>
#include <utility>

namespace naro {
namespace detail {

namespace {

std::mutex g_registry_mutex;
std::map<std::string, std::weak_ptr<Endpoint>> g_registry;  // "address|port" of the request

}  // namespace

Endpoint::Endpoint(std::chrono::milliseconds stop_timeout, std::shared_ptr<Routes> routes)
    : m_stop_timeout(stop_timeout), m_routes(std::move(routes)) {}

std::shared_ptr<Endpoint> Endpoint::Acquire(const Settings& settings, const std::string& address, std::uint16_t port) {
    const std::string key = address + "|" + std::to_string(port);
    const std::lock_guard<std::mutex> lock(g_registry_mutex);
    if (auto existing = g_registry[key].lock()) {
        return existing;
    }
    auto routes = std::make_shared<Routes>();
    std::shared_ptr<Endpoint> endpoint(new Endpoint(settings.stop_timeout, routes));
    endpoint->m_transport = OpenHttpTransport(settings, address, port, [routes](const HttpRequest& request) {
        std::vector<Route> list;
        {
            const std::lock_guard<std::mutex> guard(routes->mutex);
            list = routes->list;
        }
        return Dispatch(request, list);
    });
    LogLibrary(ara::log::LogLevel::kInfo,
               "Listening on [" + address + "]:" + std::to_string(endpoint->m_transport->GetPort()));
    g_registry[key] = endpoint;
    return endpoint;
}

Endpoint::~Endpoint() {
    if (m_transport) {
        const auto port = m_transport->GetPort();
        m_transport->Shutdown(m_stop_timeout);
        LogLibrary(ara::log::LogLevel::kInfo, "Stopped listening on port " + std::to_string(port));
    }
}

void Endpoint::AddRoute(Route route) {
    const std::lock_guard<std::mutex> lock(m_routes->mutex);
    m_routes->list.push_back(std::move(route));
}

void Endpoint::RemoveRoutes(const ServerCore* core) {
    const std::lock_guard<std::mutex> lock(m_routes->mutex);
    auto& list = m_routes->list;
    list.erase(
        std::remove_if(list.begin(), list.end(), [core](const Route& route) { return route.core.get() == core; }),
        list.end());
}

}  // namespace detail
}  // namespace naro
