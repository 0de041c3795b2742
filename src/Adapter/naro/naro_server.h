#ifndef ADAPTER_NARO_NARO_SERVER_H
#define ADAPTER_NARO_NARO_SERVER_H

#include "Adapter/naro/naro_server_service.h"
#include "ara/rest/uri.h"
#include "naro/server.h"

#include <memory>
#include <string>
#include <vector>

namespace adapter {
namespace naro {

/// The REST data-bus server of one service S (made by S::Make()). The
/// delegate sets m_services_active before InitServices and only while it
/// is false; RemoveServices clears it.
template <typename S>
class Server : public ::naro::Server {
public:
    Server(const std::string& name, const std::string& config_path) : ::naro::Server(name, config_path) {}
    ~Server() override = default;

    /// First call: makes S, adds it and registers it under "http://[::]:80/".
    /// Later calls reload every service's resources from the model. A call
    /// that failed part-way is finished by the next one: S is made and added
    /// once, its base registered once.
    void InitServices() {
        if (m_services_created) {
            ReloadAll();
            return;
        }
        if (!m_service_added) {
            ::naro::Server::Add(S::Make());
            m_service_added = true;
        } else {
            // Made by a call whose registration failed: show the current model.
            RemoveAll();
            ReloadAll();
        }
        RegisterServices({ara::rest::Uri::Builder("http://[::]:80/", ara::rest::GetDefaultAllocator()).ToUri()});
        m_services_created = true;
    }

    /// Withdraws every element of every resource of every service.
    void RemoveServices() {
        RemoveAll();
        m_services_active = false;
    }

    bool m_services_active{false};
    /// Set once the service is made, added and registered.
    bool m_services_created{false};

private:
    void ReloadAll() {
        for (const auto& service : GetServices()) {
            static_cast<ServerService&>(*service).ReloadResources();
        }
    }

    void RemoveAll() {
        for (const auto& service : GetServices()) {
            WithdrawElements(*service);
        }
    }

    bool m_service_added{false};
};

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SERVER_H
