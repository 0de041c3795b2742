#ifndef PLOM_NARO_REST_SERVER_H
#define PLOM_NARO_REST_SERVER_H

#include "Adapter/naro/naro_server.h"
#include "Adapter/seams.h"
#include "ara/rest/allocator.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace plom {

/// The REST data-bus server of service S, as the environment drives it.
template <typename S>
class NaroRestServer final : public RestServer {
public:
    /// Throws when the REST platform has no allocator or it gives nothing:
    /// the process cannot go on without its server.
    NaroRestServer(const std::string& name, const std::string& config)
        : m_server(ara::rest::MakeSharedPointer<::adapter::naro::Server<S>>(name, config)) {
        if (!m_server) {
            throw std::bad_alloc();
        }
    }
    void Start(bool wait) override { m_server->Start(wait); }
    void Stop(bool wait) override { m_server->Stop(wait); }
    void Withdraw(bool wait) override { m_server->Withdraw(wait); }
    void InitServices() override {
        m_server->m_services_active = true;
        m_server->InitServices();
    }
    void RemoveServices() override { m_server->RemoveServices(); }
    /// The port it listens on, once listening.
    std::uint16_t Port() const { return m_server->GetPort(); }

private:
    std::shared_ptr<::adapter::naro::Server<S>> m_server;
};

}  // namespace plom

#endif  // PLOM_NARO_REST_SERVER_H
