#ifndef PLOM_SEAMS_H
#define PLOM_SEAMS_H

#include "BasicFunctions/ltpv/parameter.h"
#include "com/someip/served_providers.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace basic_functions {
namespace ecs {
class ECS;
}  // namespace ecs
}  // namespace basic_functions

namespace plom {

class Environment;

/// The REST server of one service as the environment drives it: made not
/// started, started, given its service and resources, stripped of them,
/// stopped or withdrawn. `m_services_active` is set and cleared by the environment, under
/// the server's mutex, around InitServices and RemoveServices.
class RestServer {
public:
    virtual ~RestServer() = default;
    /// A std::exception means the server did not start.
    virtual void Start(bool wait) = 0;
    /// May throw std::system_error.
    virtual void Stop(bool wait) = 0;
    /// Stops for a service that the coding data set turns off: its paths are
    /// not found from then on, as at a start without it. May throw
    /// std::system_error.
    virtual void Withdraw(bool wait) = 0;
    virtual void InitServices() = 0;
    virtual void RemoveServices() = 0;

    bool m_services_active{false};
};

/// Makes the server of a service ("charging_management_extended" or
/// "smart_charging_statistic") with the REST configuration path.
using RestServerFactory =
    std::function<std::shared_ptr<RestServer>(const std::string& name, const std::string& config)>;

/// Keeps the REST servers started meanwhile from taking connections until
/// Release, so that their shared socket opens with every service in place.
class RestListenHold {
public:
    virtual ~RestListenHold() = default;
    /// Opens the servers' socket. A std::exception means it cannot be
    /// opened: the REST services are not served.
    virtual void Release() = 0;
};

/// The seven consumed vehicle services and the offered sync service, built
/// with the environment (nothing searched or offered yet).
class VehicleServices {
public:
    using CodingDataSetCallback = std::function<void(const std::vector<std::uint8_t>&)>;
    virtual ~VehicleServices() = default;
    /// Replaces the process-wide coding-data-set callback.
    virtual void SetParameterCallback(const CodingDataSetCallback& callback) = 0;
    /// Starts the search for each consumed service, in the environment's order.
    virtual void InitProxies() = 0;
    /// Offers the sync service and connects it to the sync model.
    virtual void InitSkeleton() = 0;
    /// From here on no received sample reaches the models or the recorder.
    virtual void StopDeliveries() = 0;
    /// The shared queue runs jobs again after a reset of the charging model
    /// (on its worker, before any other job): the position's choice follows
    /// the new model's profiles, and the samples it refused or dropped
    /// meanwhile are applied now.
    virtual void QueueResumed() {}
    /// Keeps the providers that served the consumed services in `store`
    /// across the process's stop and start, from before the first search;
    /// null: stores no more, once a store running has ended. Nothing without
    /// SOME/IP on the wire.
    virtual void KeepServedProviders(const std::shared_ptr<ac::com::someip::Served_providers_store>& store) {
        (void)store;
    }
    /// A factory reset: the providers that served and the places kept for
    /// them are forgotten, in memory and in the store.
    virtual void ForgetServedProviders() {}
};

/// Diagnostic routines, data identifiers and monitors.
class Diagnostics {
public:
    virtual ~Diagnostics() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SetAllDtcsPassed() = 0;
};

/// The charging-management seeding object of one life of the charging model.
class SeedingObject {
public:
    virtual ~SeedingObject() = default;
    /// Without `import_stored` the stored charging model is not read: the
    /// parameter set's defaults are seeded.
    virtual void Init(bool import_stored) = 0;
    /// Init imported the stored charging model.
    virtual bool Imported() const = 0;
    /// Exports the charging model and stores it; true when stored.
    virtual bool SaveModelData() = 0;
    /// The charging model changed since it was seeded or imported and no save stored it since.
    virtual bool ChangedSinceSave() const = 0;
    /// The last save failed on the storage, which has written what it was
    /// given since all the same, and the model has not changed since.
    virtual bool SavedLater() const = 0;
    /// The profiles in the charging model.
    virtual std::size_t ProfileCount() const = 0;
    /// Why the charging model breaks a limit or rule of its parameter set, or none.
    virtual std::optional<std::string> BreachOfParameterSet() const = 0;
};

/// Makes a seeding object, which makes `parameter` the current parameter set.
using SeedingFactory = std::function<std::unique_ptr<SeedingObject>(const basic_functions::ltpv::Parameter& parameter,
                                                                    Environment* environment)>;

/// The charging-session recorder; its destruction saves the statistic.
class SessionRecorder {
public:
    virtual ~SessionRecorder() = default;
    /// Exports the statistic and stores it; true when stored.
    virtual bool SaveModelData() = 0;
    /// The recorder itself, for the vehicle-service user code.
    virtual basic_functions::ecs::ECS* GetECS() = 0;
};

using RecorderFactory = std::function<std::unique_ptr<SessionRecorder>(Environment* environment)>;

/// Everything the environment builds of other parts of the system.
struct Seams {
    RestServerFactory make_rest_server;
    std::function<std::unique_ptr<RestListenHold>()> hold_rest_listening;
    std::function<std::unique_ptr<VehicleServices>()> make_vehicle_services;
    std::function<std::unique_ptr<Diagnostics>()> make_diagnostics;
    SeedingFactory make_seeding_object;
    RecorderFactory make_session_recorder;
    /// Asks for the orderly stop from a monitoring pass (raises SIGTERM).
    std::function<void()> request_stop;
};

/// The seams of the running process.
Seams ProcessSeams();

}  // namespace plom

#endif  // PLOM_SEAMS_H
