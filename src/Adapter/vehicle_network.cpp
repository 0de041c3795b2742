/*
 * Lists the service interfaces the process consumes and offers, checks a SOME/IP deployment
 * against that list, and sets the runtime's transport. StartVehicleNetwork checks the
 * communication settings first. Only when ZUL_COM_CONFIG names a file does it load the deployment,
 * apply the environment overrides, run CheckDeployment (which walks VehicleInterfaces) and install
 * a SOME/IP transport in Component_singleton. StopVehicleNetwork puts a fresh in-process transport
 * in its place, so both functions act on the one process-wide transport.
 */
#include "Adapter/vehicle_network.h"

#include "Adapter/diag/mapping.h"
#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/generated/interfaces/displayspeed/description.h"
#include "Adapter/someip/generated/interfaces/positioning/description.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/description.h"
#include "Adapter/someip/generated/interfaces/time/description.h"
#include "Adapter/someip/generated/interfaces/unitmaster/description.h"
#include "Adapter/someip/usercode/Proxy/proxy_diagnostic_data_distribution_user_code.h"
#include "com/dm/diagnostic_monitor_skeleton.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/number_setting.h"
#include "com/someip/someip_transport.h"
#include "posix/setting.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace plom {

namespace {

// The instance name the deployment must list for the offered sync service; CheckDeployment refuses
// a configuration that lacks it.
const char* const kSyncInstance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";
// The one instance name that every offered diagnostic routine and data identifier interface is
// looked up under.
const char* const kDiagnosticInstance = "1";

// An entry with an empty instance list, which marks the interface as consumed; its name and
// description word come from the generated service type.
template <typename Service>
VehicleInterface Consumed() {
    return VehicleInterface{Service::interface_name(), Service::k_interface_description, {}};
}

// An entry offered under the given instance names; CheckDeployment looks up each name in the
// deployment's service.
template <typename Service>
VehicleInterface Offered(std::vector<std::string> instances) {
    return VehicleInterface{Service::interface_name(), Service::k_interface_description, std::move(instances)};
}

}  // namespace

// Builds a new list on each call. The consumed services and the sync service come first, then one
// entry per diagnostic routine and data identifier from the generated X-macro lists, and last the
// diagnostic monitor interface.
std::vector<VehicleInterface> VehicleInterfaces() {
    namespace s = qel::services;
    std::vector<VehicleInterface> interfaces = {
        Consumed<s::chargingmanagementcore::ChargingManagementCore>(),
        Consumed<s::diagnosticdatadistribution::DiagnosticDataDistribution>(),
        Consumed<s::displayspeed::DisplaySpeed>(),
        Consumed<s::positioning::Positioning>(),
        Consumed<s::smartchargingstatisticsync::SmartChargingStatisticSync>(),
        Consumed<s::time::Time>(),
        Consumed<s::unitmaster::UnitMaster>(),
        Offered<s::chargingmanagementextendedsync::ChargingManagementExtendedSync>({kSyncInstance}),
    };
// Expanded once for each namespace and interface pair that the QEL_DIAG_* lists pass, appending
// that interface offered under kDiagnosticInstance; it is undefined right after so the name stays
// local.
#define PLOM_OFFERED_DIAGNOSTIC(ns, Interface) \
    interfaces.push_back(Offered<s::diag::ns::Interface>({kDiagnosticInstance}));
    QEL_DIAG_ROUTINES(PLOM_OFFERED_DIAGNOSTIC)
    QEL_DIAG_DATA_IDENTIFIERS(PLOM_OFFERED_DIAGNOSTIC)
#undef PLOM_OFFERED_DIAGNOSTIC
    std::vector<std::string> monitors;
    // The monitor interface is offered under one instance per row of the default diagnostic
    // mapping, named by the row's dec_code, so a code used by two rows is listed twice.
    for (const auto& row : ::adapter::diag::Mapping::DefaultMapping()) {
        monitors.push_back(row.second.dec_code);
    }
    // The monitor type names its packed counts k_description_word, not k_interface_description, so
    // it is built here instead of through Offered.
    interfaces.push_back(VehicleInterface{ac::dm::dem::DiagnosticMonitor::interface_name(),
                                          ac::dm::dem::DiagnosticMonitor::k_description_word, monitors});
    return interfaces;
}

// Throws on the first interface that fails, so the interfaces after it are not checked.
void CheckDeployment(const ac::com::someip::Deployment& deployment) {
    for (const auto& interface : VehicleInterfaces()) {
        // Unpacks the description word into the event and method counts that require_interface
        // checks the deployment's ids against.
        const auto counts = ac::com::cpp_binding::Interface_description::from_word(interface.description_word);
        ac::com::someip::require_interface(deployment, interface.name, counts.events, counts.methods);
        const auto* service = deployment.service(interface.name);
        // Consumed entries have no instances, so only offered interfaces get this lookup.
        for (const auto& instance : interface.offered_instances) {
            if (service->instance_named(instance) == nullptr) {
                throw ac::com::someip::Deployment_error(interface.name, "instances",
                                                        "no instance \"" + instance + "\", which this process offers");
            }
        }
    }
}

// Returns true and leaves the transport as it is when ZUL_COM_CONFIG is unset.
bool StartVehicleNetwork(std::ostream& errors) {
    // The settings are checked before the configuration, so a bad value is refused even when the
    // services stay in-process; check_settings writes the reason to errors.
    if (!ac::com::runtime::check_settings(
            {ac::com::runtime::k_trace_level_setting, ac::com::runtime::k_pool_threads_setting,
             services::DiagnosticDataDistribution::kReplyTimeoutSetting},
            errors)) {
        return false;
    }
    const char* path = posix::Setting("ZUL_COM_CONFIG");
    if (path == nullptr) {
        return true;
    }
    // Put into the error lines so that each one names the configuration that failed.
    const std::string setting = std::string("ZUL_COM_CONFIG=") + path;
    try {
        ac::com::someip::Deployment deployment = ac::com::someip::load_deployment(path);
        // The overrides are applied before the check, so the deployment that passes is exactly the
        // one the transport receives.
        ac::com::someip::apply_environment(deployment);
        CheckDeployment(deployment);
        // Reached only after the check has passed, so an exception thrown above leaves the current
        // transport in place.
        ac::com::runtime::Component_singleton::set_transport(
            std::make_shared<ac::com::someip::Someip_transport>(std::move(deployment)));
        return true;
    } catch (const ac::com::someip::Setting_error& e) {
        // A setting error carries its full message and is written without the configuration
        // prefix.
        errors << e.what() << std::endl;
    } catch (const ac::com::someip::Deployment_error& e) {
        errors << "SOME/IP configuration refused (" << setting << "): " << e.what() << std::endl;
    } catch (const ac::com::someip::Start_error& e) {
        errors << "SOME/IP cannot start (" << setting
               << "; ZUL_COM_UNICAST and ZUL_COM_SD_PORT override its address and SD port): " << e.what() << std::endl;
    }
    // Reached only through one of the three caught errors; any other exception goes on to the
    // caller.
    return false;
}

void StopVehicleNetwork() {
    ac::com::runtime::Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
}

}  // namespace plom
