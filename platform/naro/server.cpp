/*
 * Runs one named server: its services live in a shared ServerCore, its base URIs in m_bases, and
 * its listening endpoints in m_endpoints. RegisterServices and Start both lead to Bind, which
 * acquires one endpoint per base with a route to the core, but only once the server is started and
 * has bases. Stop and Withdraw share End, which marks the core as stopping, optionally waits for
 * requests in flight, removes the routes and drops the endpoints. Handle builds the same routes
 * without any socket.
 */
#include "naro/server.h"

#include "naro/endpoint.h"
#include "naro/library_log.h"
#include "naro/router.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

namespace naro {

namespace {

std::vector<std::string> BaseSegments(const ara::rest::Uri& base) {
    return base.GetPath().GetSegments();
}

}  // namespace

Server::Server(std::string name, std::string config_path)
    : m_name(std::move(name)),
      m_config_path(std::move(config_path)),
      m_settings(Settings::Load(m_config_path)),
      m_core(std::make_shared<detail::ServerCore>()) {}

Server::~Server() {
    // Stopping with a wait lets requests in flight finish, for at most the stop timeout, before
    // the members are destroyed.
    Stop(true);
}

void Server::Start(bool block) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
        // Clears a stop left by an earlier End, so a restarted server answers again.
        m_core->Resume();
        // After End, m_endpoints is empty, so a restart binds anew; a second Start while bound
        // does not rebind.
        if (!m_bases.empty() && m_endpoints.empty()) {
            Bind();
        }
    }
    if (block) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopped.wait(lock, [this] { return !m_started; });
    }
}

void Server::Stop(bool wait) {
    End(wait, detail::Ending::kStop);
}

void Server::Withdraw(bool wait) {
    End(wait, detail::Ending::kWithdrawal);
}

void Server::End(bool wait, detail::Ending ending) {
    std::vector<std::shared_ptr<detail::Endpoint>> endpoints;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A second Stop, or a Stop before any Start, does nothing.
        if (!m_started) {
            return;
        }
        m_started = false;
        // The endpoints are taken under the lock but released outside it.
        endpoints.swap(m_endpoints);
    }
    // BeginStop comes before the wait, so no new request enters while the wait runs.
    m_core->BeginStop(ending);
    if (wait && !m_core->WaitIdle(m_settings.bounds.stop_timeout)) {
        LogLibrary(ara::log::LogLevel::kWarn, "Server " + m_name + " stopped with requests still running after " +
                                                  std::to_string(m_settings.bounds.stop_timeout.count()) + " ms");
    }
    for (const auto& endpoint : endpoints) {
        // Routes are removed only after the wait, so requests still running keep their route.
        endpoint->RemoveRoutes(m_core.get(), ending);
    }
    endpoints.clear();  // the last server of an address closes its socket
    m_stopped.notify_all();
}

void Server::Add(const std::shared_ptr<ServerService>& service) {
    m_core->Add(service);
}

std::vector<std::shared_ptr<ServerService>> Server::GetServices() const {
    return m_core->GetServices();
}

void Server::RegisterServices(const std::vector<ara::rest::Uri>& bases) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& base : bases) {
        // A base registered before is not added again (one route each); a
        // call whose bind failed is repeated by registering the same base.
        if (std::find(m_bases.begin(), m_bases.end(), base) == m_bases.end()) {
            m_bases.push_back(base);
        }
    }
    if (m_started) {
        Bind();
    }
}

// Callers hold m_mutex.
void Server::Bind() {
    // The old endpoints stay held until the new ones are acquired, so a
    // shared socket does not close in between.
    auto previous = std::move(m_endpoints);
    for (const auto& endpoint : previous) {
        endpoint->RemoveRoutes(m_core.get(), detail::Ending::kStop);
    }
    m_endpoints.clear();
    for (const auto& base : m_bases) {
        // Settings override the base URI's host and port. An empty host listens on "::", and a
        // base without a port uses 80.
        const std::string address = m_settings.address ? *m_settings.address : base.GetHost();
        const std::uint16_t port = m_settings.port ? *m_settings.port : base.GetPort().value_or(80);
        m_endpoints.push_back(detail::Endpoint::Acquire(m_settings, address.empty() ? "::" : address, port,
                                                        detail::Route{BaseSegments(base), m_core}));
    }
}

std::uint16_t Server::GetPort() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Returns the port of the first base's endpoint.
    return m_endpoints.empty() ? 0 : m_endpoints.front()->GetPort();
}

ListenHold::ListenHold() {
    detail::Endpoint::Hold();
}

ListenHold::~ListenHold() {
    // Release already ran, so there is nothing left to undo.
    if (!m_held) {
        return;
    }
    try {
        Release();
    } catch (const std::exception& error) {
        LogLibrary(ara::log::LogLevel::kError, error.what());
    }
}

void ListenHold::Release() {
    if (m_held) {
        m_held = false;
        detail::Endpoint::Release();
    }
}

detail::HttpResponse Server::Handle(const detail::HttpRequest& request) const {
    // Routes are built for every registered base, whether or not the server is started. A stopped
    // core still refuses through Handle, and since no stopped list is passed, an unmatched path
    // gets a 404.
    std::vector<detail::Route> routes;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& base : m_bases) {
            routes.push_back(detail::Route{BaseSegments(base), m_core});
        }
    }
    return detail::Dispatch(request, routes);
}

}  // namespace naro
