#include "Adapter/delegate_pimpl.h"
#include "Adapter/delegate_pimpl_private.h"
#include "logger.h"
#include "verbatim_texts.h"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <utility>

// The delegate's REST server slots: each server's making, start, stop and the
// install and withdrawal of its services.

namespace plom {

using basic_functions::ltpv::CurrentParameter;
using log::LogLevel;

namespace {

// Makes a server and starts it; on a failed start logs and gives nothing.
std::shared_ptr<RestServer> MakeAndStart(const RestServerFactory& factory, const char* name, const std::string& config,
                                         const char* failure_text) {
    std::shared_ptr<RestServer> server;
    try {
        server = factory(name, config);
    } catch (const std::invalid_argument& e) {
        // Its settings, checked at the start, were changed since.
        PLOM_LOG(LogLevel::kError) << failure_text << " " << e.what();
        return server;
    }
    try {
        server->Start(false);
    } catch (const std::exception& e) {
        PLOM_LOG(LogLevel::kError) << failure_text << "\n" << e.what();
        server.reset();
    }
    return server;
}

void RemoveServices(RestServer* server) {
    if (server != nullptr && server->m_services_active) {
        server->m_services_active = false;
        server->RemoveServices();
    }
}

// A failed install leaves the flag clear, so the next start, takeover or
// reset tries again; the server finishes what the failed call began.
void InstallServices(RestServer* server, bool wanted, const char* service_name) {
    if (server != nullptr && wanted && !server->m_services_active) {
        server->m_services_active = true;
        try {
            server->InitServices();
        } catch (const std::exception& e) {
            server->m_services_active = false;
            PLOM_LOG(LogLevel::kError) << service_name << " InitServices failed with exception:\n" << e.what();
        }
    }
}

}  // namespace

Delegate_Pimpl::ServerSlot Delegate_Pimpl::CmeServer() {
    return {m_cme_server_mutex, m_cme_server, "charging_management_extended", "ChargingManagementExtended",
            "ChargingManagementExtended NARO Server Start failed with exception:"};
}

Delegate_Pimpl::ServerSlot Delegate_Pimpl::ScsServer() {
    return {m_scs_server_mutex, m_scs_server, "smart_charging_statistic", "SmartChargingStatistic",
            "SmartChargingStatistic NARO Server Start failed with exception:"};
}

void Delegate_Pimpl::StartServer(const ServerSlot& slot, bool install) {
    const std::lock_guard<ServerMutex> lock(slot.mutex);
    slot.server =
        MakeAndStart(m_seams.make_rest_server, slot.server_name, m_options.naro_config_file, slot.start_failure);
    InstallServices(slot.server.get(), install, slot.service_name);
}

// Stopped before its services are taken down, the server answers 503 from
// then on at a stop: taken down while it still answered, they would read as
// deleted elements (404) and empty collections. A service turned off is not
// found (404) from then on, as at a start under the set that turns it off.
// The server's resources end their subscriptions on the queue's worker when
// it goes, which a reset job holds paused until it gets the seeding and
// server mutexes: the caller releases it with no lock held.
std::shared_ptr<RestServer> Delegate_Pimpl::StopAndTake(const ServerSlot& slot, ServerEnd end) {
    const std::lock_guard<ServerMutex> lock(slot.mutex);
    std::shared_ptr<RestServer> server = std::move(slot.server);
    slot.server.reset();
    if (!server) {
        return server;
    }
    try {
        if (end == ServerEnd::kTurnedOff) {
            server->Withdraw(true);
        } else {
            server->Stop(true);
        }
    } catch (const std::system_error& e) {
        std::cout << text::kStopThrowed << std::endl
                  << "Caught system_error with code " << e.code() << " meaning " << e.what() << std::endl;
    }
    RemoveServices(server.get());
    return server;
}

void Delegate_Pimpl::Install(const ServerSlot& slot, bool wanted) {
    const std::lock_guard<ServerMutex> lock(slot.mutex);
    InstallServices(slot.server.get(), wanted, slot.service_name);
}

void Delegate_Pimpl::Withdraw(const ServerSlot& slot) {
    const std::lock_guard<ServerMutex> lock(slot.mutex);
    RemoveServices(slot.server.get());
}

void Delegate_Pimpl::StartNaroServerCME() {
    // The seeding mutex first (lock order): a server started after the model is
    // seeded gets its services here, one started before gets them from init_ltpv.
    std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
    StartServer(CmeServer(),
                m_seeding_object && !m_lifecycle.ServicesAwaitReset() && CurrentParameter().p_blStartCmeServer);
}

void Delegate_Pimpl::StartNaroServerECS() {
    StartServer(ScsServer(), true);
}

void Delegate_Pimpl::OpenRestServices() {
    const std::unique_ptr<RestListenHold> hold = std::move(m_rest_hold);
    if (!hold) {
        return;
    }
    try {
        hold->Release();
    } catch (const std::exception& e) {
        // The process goes on without them, as without a server that does not
        // start. On standard error too: in a console log it is one line among
        // many, and a client only sees its connections refused.
        std::string const text = std::string("REST services not served, the process goes on without them: ") +
                                 e.what() + "; set NARO_LISTEN to use another address";
        PLOM_LOG(LogLevel::kError) << text;
        std::cerr << text << std::endl;
    }
}

void Delegate_Pimpl::StopNaroServerCME() {
    StopAndTake(CmeServer(), ServerEnd::kTurnedOff).reset();
}

void Delegate_Pimpl::StopNaroServerECS() {
    StopAndTake(ScsServer(), ServerEnd::kTurnedOff).reset();
}

}  // namespace plom
