/*
 * Keeps one Endpoint per listening address and port for the whole process, found through a
 * registry of weak references, so the socket closes when the last server lets go of it. Acquire
 * adds a route to a live endpoint or makes and opens a new one. Between Hold and the last Release,
 * new endpoints wait in a list and open together. Each endpoint's handler reads a copy of its
 * routes and stopped services, which RemoveRoutes changes when a server stops or withdraws.
 */
#include "naro/endpoint.h"

#include "naro/library_log.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

namespace naro {
namespace detail {

namespace {

std::mutex g_registry_mutex;                                // guards the three below and every m_transport
std::map<std::string, std::weak_ptr<Endpoint>> g_registry;  // "address|port" of the request
unsigned g_holds = 0;
std::vector<std::weak_ptr<Endpoint>> g_held;  // acquired under a hold, not open yet

// Address "::" and port 8080 give "::|8080"; the port stays after the last bar even when an IPv6
// address holds colons.
std::string KeyOf(const std::string& address, std::uint16_t port) {
    return address + "|" + std::to_string(port);
}

}  // namespace

Endpoint::Endpoint(const Settings& settings, std::string address, std::uint16_t port)
    : m_settings(settings), m_address(std::move(address)), m_port(port), m_routes(std::make_shared<Routes>()) {}

std::shared_ptr<Endpoint> Endpoint::Acquire(const Settings& settings, const std::string& address, std::uint16_t port,
                                            Route route) {
    const std::string key = KeyOf(address, port);
    const std::lock_guard<std::mutex> lock(g_registry_mutex);
    // operator[] inserts an empty entry for a new key; an empty or expired entry fails the lock
    // and leads to a new endpoint.
    if (auto existing = g_registry[key].lock()) {
        existing->AddRoute(std::move(route));
        return existing;
    }
    std::shared_ptr<Endpoint> endpoint(new Endpoint(settings, address, port));
    // Before the socket opens: its first request finds the route.
    endpoint->AddRoute(std::move(route));
    if (g_holds > 0) {
        g_held.push_back(endpoint);
    } else {
        // If Open throws, the exception leaves before registration, so the endpoint is dropped and
        // the next Acquire tries again.
        endpoint->Open();
    }
    g_registry[key] = endpoint;
    return endpoint;
}

void Endpoint::Hold() {
    const std::lock_guard<std::mutex> lock(g_registry_mutex);
    ++g_holds;
}

void Endpoint::Release() {
    std::vector<std::shared_ptr<Endpoint>> opened;  // let go outside the mutex: a last one shuts its transport
    std::exception_ptr first_failure;
    {
        const std::lock_guard<std::mutex> lock(g_registry_mutex);
        // A Release without a Hold does nothing; only the one that brings the count to zero opens
        // the held endpoints.
        if (g_holds == 0 || --g_holds > 0) {
            return;
        }
        for (const auto& held : g_held) {
            auto endpoint = held.lock();
            if (!endpoint) {
                continue;
            }
            try {
                endpoint->Open();
            } catch (const std::exception& error) {
                // Forgotten so that a later Acquire for this address makes a fresh endpoint
                // instead of joining one that never listened.
                g_registry.erase(KeyOf(endpoint->m_address, endpoint->m_port));
                if (first_failure) {
                    LogLibrary(ara::log::LogLevel::kError, error.what());
                } else {
                    first_failure = std::current_exception();
                }
            }
            // A failed endpoint goes into the list as well; with no transport, its destructor does
            // nothing.
            opened.push_back(std::move(endpoint));
        }
        g_held.clear();
    }
    opened.clear();
    if (first_failure) {
        std::rethrow_exception(first_failure);
    }
}

void Endpoint::Open() {
    // The handler holds the routes rather than the endpoint and copies them under their own mutex,
    // so Dispatch runs unlocked while routes change.
    auto routes = m_routes;
    m_transport = OpenHttpTransport(m_settings, m_address, m_port, [routes](const HttpRequest& request) {
        std::vector<Route> list;
        std::vector<StoppedService> stopped;
        {
            const std::lock_guard<std::mutex> guard(routes->mutex);
            list = routes->list;
            stopped = routes->stopped;
        }
        return Dispatch(request, list, stopped);
    });
    // In the form NARO_LISTEN takes, for a port that was picked (0) too.
    LogLibrary(ara::log::LogLevel::kInfo, "Listening on " + Settings::FormatListen(m_address, m_transport->GetPort()));
}

Endpoint::~Endpoint() {
    // No lock: Release and Acquire reach an endpoint only while it is held.
    if (m_transport) {
        const auto port = m_transport->GetPort();
        m_transport->Shutdown(m_settings.bounds.stop_timeout);
        LogLibrary(ara::log::LogLevel::kInfo, "Stopped listening on port " + std::to_string(port));
    }
}

std::uint16_t Endpoint::GetPort() const {
    // Open sets m_transport under this mutex, so reading it here needs the mutex too.
    const std::lock_guard<std::mutex> lock(g_registry_mutex);
    return m_transport ? m_transport->GetPort() : 0;
}

void Endpoint::AddRoute(Route route) {
    const std::lock_guard<std::mutex> lock(m_routes->mutex);
    m_routes->list.push_back(std::move(route));
}

void Endpoint::RemoveRoutes(const ServerCore* core, Ending ending) {
    const std::vector<std::string> segments = core->GetServiceSegments();
    const std::lock_guard<std::mutex> lock(m_routes->mutex);
    auto& list = m_routes->list;
    auto& stopped = m_routes->stopped;
    for (const Route& route : list) {
        if (route.core.get() != core) {
            continue;
        }
        // For a core with segments a and b at base /x, a stop records (/x,a) and (/x,b) once, even
        // over several routes with that base; a withdrawal erases them.
        for (const std::string& segment : segments) {
            const auto known = std::find_if(stopped.begin(), stopped.end(), [&](const StoppedService& service) {
                return service.base == route.base && service.segment == segment;
            });
            // A withdrawal also ends the 503 of an earlier stop of the service.
            if (ending == Ending::kWithdrawal && known != stopped.end()) {
                stopped.erase(known);
            } else if (ending == Ending::kStop && known == stopped.end()) {
                stopped.push_back(StoppedService{route.base, segment});
            }
        }
    }
    // This runs under the same lock as the stopped-list update, so a request's copy sees both
    // changes or neither.
    list.erase(
        std::remove_if(list.begin(), list.end(), [core](const Route& route) { return route.core.get() == core; }),
        list.end());
}

}  // namespace detail
}  // namespace naro
