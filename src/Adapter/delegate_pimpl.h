#ifndef PLOM_DELEGATE_PIMPL_H
#define PLOM_DELEGATE_PIMPL_H

#include "Adapter/charging_model_lifecycle.h"
#include "Adapter/environment.h"
#include "Adapter/persistency_manager/persistency_manager.h"
#include "Adapter/seams.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "ara/exec/application_client.h"
#include "ara/phm/phm.h"
#include "ara/stm/component_client.h"
#include "async/held_across_sync.h"
#include "option_parser.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plom {

namespace phm {

/// Asks the channel for the global supervision status of the application; the
/// answer is not used, an exception is reported on standard error.
void PrintGlobalSupervisionStatusToDLT(ara::phm::HealthChannel& channel, const std::string& application_id);

}  // namespace phm

/// The environment of the application: owns and wires every part of it.
class Delegate_Pimpl final : public Environment {
public:
    using SeedingMutex = async::HeldAcrossSync<std::timed_mutex>;
    using ServerMutex = async::HeldAcrossSync<std::mutex>;

    /// Longest wait of the orderly stop for the seeding object when a job of
    /// the queue holds it.
    static constexpr std::chrono::milliseconds kStopWait{3000};
    /// Longest wait at exit for the queue's running job before the recorder goes.
    static constexpr std::chrono::milliseconds kExitQueueWait{6000};
    /// Longest wait of kPrepSD for the queue that a rebuild of the charging
    /// model keeps paused: one job's time limit, past which the queue is
    /// unhealthy anyway. Resets asked for one after another may take longer.
    static constexpr std::chrono::milliseconds kPrepareShutdownWait{5000};

    Delegate_Pimpl(yorn::Options options, Seams seams);
    ~Delegate_Pimpl() override;
    Delegate_Pimpl(const Delegate_Pimpl&) = delete;
    Delegate_Pimpl& operator=(const Delegate_Pimpl&) = delete;

    // Environment
    PersistencyManager& GetPersistencyManager() override;
    bool ResetChargingManagementExtended() override;
    void ResetSmartChargingStatistic() override;

    // Life-cycle, in the order the application calls them.
    void will_start();
    void did_start();
    void monitoring_loop_will_start();
    void monitoring_loop_callback();
    void will_terminate_ara();

    void SetAllDtcsPassed();
    /// The current session recorder, without the recorder mutex: on the
    /// worker, between whose jobs the recorder is replaced.
    basic_functions::ecs::ECS* GetECS() const {
        assert(async::OnSharedQueueWorker() && "the session recorder read off the queue's worker");
        return m_session_recorder ? m_session_recorder->GetECS() : nullptr;
    }

    /// The state-management callback.
    void ChangeState(const ara::stm::ComponentClient& client, unsigned int id, const std::string& state);
    /// The coding-data-set callback.
    void HandleCodingDataSet(const std::vector<std::uint8_t>& bytes);
    /// True when `parameter` may replace the set in force; logs why not. Seeding mutex held.
    bool CheckMajorMinorVersion(const basic_functions::ltpv::Parameter& parameter);

    /// The digest stored beside a charging model made under `set`.
    static std::string DataSetDigest(const basic_functions::ltpv::Parameter& set);

    const ara::exec::ApplicationClient& ExecutionClient() const { return m_execution_client; }
    std::string CurrentState() const;

private:
    void will_start_ara();
    /// The stored coding data set; none when nothing is stored or what is
    /// stored is too short (then kept aside).
    std::optional<basic_functions::ltpv::Parameter> ReadStoredDataSet();
    /// How a seeding takes the stored charging model.
    enum class Seeding {
        /// Imported; judged only when it was made under another set than the
        /// one seeded (its digest says so). One without a digest, stored by
        /// an earlier build beside the set it was made under, is not judged.
        kStart,
        /// Imported; judged unless its digest says it was made under the set
        /// taken over, which stands in for one that could not be read.
        kTakenOver,
        /// Imported, not judged: the set seeded stands in for one that could
        /// not be read, and the vehicle's set judges the model.
        kStandIn,
        /// Not read: the set's defaults, the rebuild dropping the stored model.
        kDropped,
    };
    /// What a seeding did with a stored model it judged.
    enum class Judged {
        kKept,       ///< fits the set, or was not judged
        kKeptAside,  ///< breaks the set: moved aside, the set's defaults seeded
        kAsideOwed,  ///< breaks the set: the set's defaults seeded, the move
                     ///< refused by the storage and owed (ChargingModelLifecycle::Owe)
    };
    /// Seeds the charging model with `parameter` (none: the current set)
    /// unless it is seeded with that set already. A stored model judged
    /// (see Seeding) that breaks a limit or rule of the set is kept aside, the
    /// reason logged, and the set's defaults are seeded in its place before
    /// the REST services serve it.
    Judged init_ltpv(const basic_functions::ltpv::Parameter* parameter, Seeding seeding = Seeding::kStart);
    /// The storage steps that settle what the lifecycle owes it.
    ChargingModelLifecycle::StorageSteps StorageSteps();
    /// Keeps the stored model aside for `reason`, or owes it (kAsideOwed).
    Judged KeepModelAside(const std::string& reason);
    /// Stores the model in memory, the digest of the set it was made under
    /// first. On the worker.
    bool StoreModel();
    void StartNaroServerCME();
    void StartNaroServerECS();
    void StopNaroServerCME();
    void StopNaroServerECS();
    /// A REST server as the delegate keeps it: its mutex, its pointer, its names.
    struct ServerSlot;
    ServerSlot CmeServer();
    ServerSlot ScsServer();
    /// Makes and starts the slot's server, then installs its services when
    /// `install`; what the two starts share.
    void StartServer(const ServerSlot& slot, bool install);
    /// Why a REST server stops, which decides how its paths answer while the
    /// other server keeps the socket open: 503 for the process's stop, 404
    /// for a service that the coding data set turned off.
    enum class ServerEnd { kProcessStop, kTurnedOff };
    /// Stops the server, takes its services down and hands it over; what the
    /// two stops share.
    static std::shared_ptr<RestServer> StopAndTake(const ServerSlot& slot, ServerEnd end);
    /// Installs the slot's services when `wanted` and not yet installed.
    static void Install(const ServerSlot& slot, bool wanted);
    /// Withdraws the slot's services when installed.
    static void Withdraw(const ServerSlot& slot);
    /// Lets the REST servers take connections; once, when start-up has
    /// given them every service they serve.
    void OpenRestServices();
    void PostResetJob();
    /// Applies every reset request waiting when it takes them, in one rebuild.
    void ResetJob();
    /// Before a rebuild that reads the stored model again: stores the model
    /// in memory when it changed since. Seeding mutex held, on the worker.
    void SaveBeforeRebuild();
    /// After a rebuild that kept the stored model: says whether it stayed
    /// or, breaking the set taken over, was kept aside.
    void ReportModelKept(Judged judged);
    /// Runs `job` on the shared queue. A job the queue refuses because a reset
    /// pauses it is tried again, with `held` (when it holds the seeding mutex)
    /// let go meanwhile, until it runs, the queue is found unhealthy, a stop is
    /// asked for or `deadline` passes; false then.
    bool RunOnWorker(std::unique_lock<SeedingMutex>& held, const std::function<void()>& job,
                     std::chrono::steady_clock::time_point deadline);
    /// False, with an error message, when the recorder could not save.
    bool SaveStatistic();
    void QuiesceSharedQueue();

    Seams m_seams;
    ara::exec::ApplicationClient m_execution_client;
    yorn::Options m_options;
    std::unique_ptr<Diagnostics> m_diagnostics;
    std::unique_ptr<VehicleServices> m_vehicle_services;

    // Lock order: seeding, then a server mutex, then the lifecycle's own
    // lock; the recorder mutex stands alone. The seeding and server mutexes
    // are held across Sync (kPrepSD, a seeding, the services' install): a
    // job takes them only once it has paused the queue (ResetJob).
    SeedingMutex m_seeding_mutex;
    std::unique_ptr<SeedingObject> m_seeding_object;
    ChargingModelLifecycle m_lifecycle;
    std::optional<basic_functions::ltpv::Parameter> m_stored_parameter;  // read in will_start, seeded in did_start
    // The digest of the set the model in memory was made under, stored beside
    // it; none while it is unknown (a model of an earlier build imported under
    // a set that stands in). On the worker.
    std::optional<std::string> m_model_made_under;
    std::atomic<bool> m_stopping{false};  // the orderly stop has begun
    std::atomic<bool> m_started{false};   // did_start has run

    std::mutex m_recorder_mutex;
    std::unique_ptr<SessionRecorder> m_session_recorder;
    ServerMutex m_cme_server_mutex;
    std::shared_ptr<RestServer> m_cme_server;
    ServerMutex m_scs_server_mutex;
    std::shared_ptr<RestServer> m_scs_server;
    std::unique_ptr<adapter::persistency::PersistencyManager> m_persistency_manager;
    std::unique_ptr<RestListenHold> m_rest_hold;  // from will_start until did_start has seeded the model
    std::unique_ptr<ara::phm::SupervisionEntity> m_supervision_entity;
    std::unique_ptr<ara::phm::HealthChannel> m_health_channel;
    std::unique_ptr<ara::stm::ComponentClient> m_state_client;
    mutable std::mutex m_state_mutex;
    std::string m_current_state{"kInit"};
};

}  // namespace plom

#endif  // PLOM_DELEGATE_PIMPL_H
