#ifndef NARO_SERVER_H
#define NARO_SERVER_H

#include "ara/rest/uri.h"
#include "naro/http_message.h"
#include "naro/server_service.h"
#include "naro/settings.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace naro {

namespace detail {
class ServerCore;
class Endpoint;
enum class Ending;
}  // namespace detail

/// An HTTP/1.1 server of services. Registered under a base URI
/// ("http://[::]:80/"), a service with URI "/S" is served at "<base>S":
/// "/S" describes the service, "/S/R" is the collection of resource R,
/// "/S/R/<uuid>" its element. Every server of the process that listens on
/// one address and port shares one socket; it closes when the last stops.
/// Each request runs wholly on one of the listener's threads.
class Server {
public:
    /// Settings come from config_path when it exists (see Settings).
    Server(std::string name, std::string config_path);
    virtual ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Serves the registered services; true blocks until Stop. Throws
    /// std::system_error when the address cannot be listened on (while a
    /// ListenHold is held, its Release throws instead).
    void Start(bool block);
    /// Withdraws the routes. true first waits for requests in flight, at
    /// most the stop timeout; meanwhile new requests get 503, and so do the
    /// server's paths afterwards while another server keeps the socket open.
    void Stop(bool wait);
    /// Stops as Stop does, for services that are turned off while the
    /// process runs: their paths answer 404 from now on, as paths never
    /// served, where an earlier stop left 503 too.
    void Withdraw(bool wait);

    void Add(const std::shared_ptr<ServerService>& service);
    /// In the order added.
    std::vector<std::shared_ptr<ServerService>> GetServices() const;
    /// Serves the services under each base URI (once started).
    void RegisterServices(const std::vector<ara::rest::Uri>& bases);

    const std::string& GetName() const noexcept { return m_name; }
    const Settings& GetSettings() const noexcept { return m_settings; }
    /// The port listened on, 0 when not listening.
    std::uint16_t GetPort() const;

    /// Answers one request as the listener would, without a socket.
    detail::HttpResponse Handle(const detail::HttpRequest& request) const;

private:
    void Bind();
    void End(bool wait, detail::Ending ending);

    std::string m_name;
    std::string m_config_path;
    Settings m_settings;
    std::shared_ptr<detail::ServerCore> m_core;
    mutable std::mutex m_mutex;  // guards the members below
    std::vector<ara::rest::Uri> m_bases;
    std::vector<std::shared_ptr<detail::Endpoint>> m_endpoints;
    bool m_started{false};
    std::condition_variable m_stopped;
};

/// While a hold is held, an address that a server starts to serve is not
/// listened on yet: the release of the last hold opens every such address,
/// with the services registered there by then, so that a first client finds
/// all of them rather than "Not found" for one still being set up.
class ListenHold {
public:
    ListenHold();
    /// Releases the hold unless Release did; a failure is logged.
    ~ListenHold();
    ListenHold(const ListenHold&) = delete;
    ListenHold& operator=(const ListenHold&) = delete;

    /// Ends the hold; the last one to end opens the addresses. Throws
    /// std::system_error for the first address that cannot be listened on,
    /// after trying every one; its servers serve nothing until they are
    /// stopped and started again.
    void Release();

private:
    bool m_held{true};
};

}  // namespace naro

#endif  // NARO_SERVER_H
