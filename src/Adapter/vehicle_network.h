#ifndef PLOM_VEHICLE_NETWORK_H
#define PLOM_VEHICLE_NETWORK_H

#include "com/someip/deployment.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace plom {

/// A service interface the process offers or consumes: its numbers of
/// events and methods, and the instances it offers (none: consumed).
struct VehicleInterface {
    std::string name;
    std::uint32_t description_word;
    std::vector<std::string> offered_instances;
};

/// The seven consumed services, the offered sync service, the nine
/// diagnostic services and the diagnostic monitors.
std::vector<VehicleInterface> VehicleInterfaces();

/// Refuses (`ac::com::someip::Deployment_error`) a configuration that lacks
/// an id of one of them or an instance the process offers.
void CheckDeployment(const ac::com::someip::Deployment& deployment);

/// Refuses a communication setting (ZUL_COM_TRACE_LEVEL, ZUL_COM_POOL_THREADS,
/// ZUL_DDD_REPLY_TIMEOUT_MS) set to a value it does not take. With ZUL_COM_CONFIG set, puts SOME/IP on the wire in
/// place of the in-process transport, as that configuration says (ZUL_COM_UNICAST, ZUL_COM_SD_PORT and
/// ZUL_COM_SD_MULTICAST override it); unset, the vehicle services stay inside the process. Must run before anything
/// offers or searches. A refused setting or configuration, or an endpoint that cannot be bound, writes one line to
/// `errors` and gives false.
bool StartVehicleNetwork(std::ostream& errors);

/// Withdraws the process's offers and subscriptions from the wire; after
/// the last service adapter is gone.
void StopVehicleNetwork();

}  // namespace plom

#endif  // PLOM_VEHICLE_NETWORK_H
