#include "vehicle_peer/peer_network.h"

#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "com/runtime/binding_types.h"
#include "com/runtime/number_setting.h"
#include "com/someip/deployment.h"
#include "com/someip/someip_transport.h"
#include "posix/setting.h"
#include "vehicle_peer/vehicle_fields.h"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace zul {
namespace vehicle_peer {

namespace {

namespace someip = ac::com::someip;

/// Every interface the peer offers or calls, with its events and methods.
std::vector<std::pair<std::string, std::uint32_t>> PeerInterfaces() {
    std::vector<std::pair<std::string, std::uint32_t>> interfaces;
    for (const auto& service : VehicleServices()) {
        interfaces.emplace_back(service.interface_name, service.description_word);
    }
    using Sync = qel::services::chargingmanagementextendedsync::ChargingManagementExtendedSync;
    interfaces.emplace_back(Sync::interface_name(), Sync::k_interface_description);
#define ZUL_PEER_DIAGNOSTIC_INTERFACE(ns, Interface)                              \
    interfaces.emplace_back(qel::services::diag::ns::Interface::interface_name(), \
                            qel::services::diag::ns::Interface::k_interface_description);
    QEL_DIAG_ROUTINES(ZUL_PEER_DIAGNOSTIC_INTERFACE)
    QEL_DIAG_DATA_IDENTIFIERS(ZUL_PEER_DIAGNOSTIC_INTERFACE)
#undef ZUL_PEER_DIAGNOSTIC_INTERFACE
    return interfaces;
}

}  // namespace

std::shared_ptr<ac::com::runtime::Transport> StartPeerNetwork(const std::string& shipped, std::ostream& errors) {
    if (!ac::com::runtime::check_settings(
            {ac::com::runtime::k_trace_level_setting, ac::com::runtime::k_pool_threads_setting}, errors)) {
        return nullptr;
    }
    const char* configured = posix::Setting("ZUL_COM_CONFIG");
    const std::string path = configured != nullptr ? configured : shipped;
    const std::string setting = configured != nullptr ? "ZUL_COM_CONFIG=" + path : path + " (or ZUL_COM_CONFIG)";
    try {
        someip::Deployment deployment = someip::load_deployment(path);
        // Beside the application on one host: another address, ports of its
        // own and requests of another client.
        deployment.unicast = k_peer_unicast;
        deployment.udp_port = 0;
        deployment.tcp_port = 0;
        deployment.client_id =
            static_cast<std::uint16_t>(deployment.client_id == 0xFFFF ? 1 : deployment.client_id + 1);
        someip::apply_environment(deployment);
        for (const auto& interface : PeerInterfaces()) {
            const auto counts = ac::com::cpp_binding::Interface_description::from_word(interface.second);
            someip::require_interface(deployment, interface.first, counts.events, counts.methods);
        }
        return std::make_shared<someip::Someip_transport>(std::move(deployment));
    } catch (const someip::Setting_error& e) {
        errors << e.what() << std::endl;
    } catch (const someip::Deployment_error& e) {
        errors << "SOME/IP configuration refused (" << setting << "): " << e.what() << std::endl;
    } catch (const someip::Start_error& e) {
        errors << "SOME/IP cannot start (" << setting
               << "; ZUL_COM_UNICAST and ZUL_COM_SD_PORT set the peer's address and SD port): " << e.what()
               << std::endl;
    }
    return nullptr;
}

}  // namespace vehicle_peer
}  // namespace zul
