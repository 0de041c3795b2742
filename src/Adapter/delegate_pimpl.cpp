#include "Adapter/delegate_pimpl.h"

#include "Adapter/stored_providers.h"
#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "BasicFunctions/model/murmur_hash.h"
#include "application.h"
#include "async/dispatch_queue.h"
#include "logger.h"
#include "posix/descriptor_budget.h"
#include "verbatim_texts.h"

#include <cassert>
#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <system_error>
#include <thread>
#include <utility>

namespace plom {

using basic_functions::ltpv::CurrentParameter;
using basic_functions::ltpv::Parameter;
using log::LogLevel;

namespace {

constexpr std::uint16_t kSupervisionId = 6001;
constexpr std::uint16_t kCheckpointId = 12;
// A seeding object a stuck job may still use; kept reachable until the process ends.
SeedingObject* g_left_behind = nullptr;

// Between two tries of a seeding job that a paused queue refused.
constexpr std::chrono::milliseconds kRetryInterval{10};

// An expected refusal at start-up is one error line that says what is wrong
// and what to do. Unless the log goes to the console the line goes to
// standard error as well: with no DLT daemon to take it, whoever started the
// process would learn nothing.
void ReportRefusal(const yorn::Options& options, const std::string& text) {
    PLOM_LOG(LogLevel::kError) << text;
    if (!ara::log::HasMode(static_cast<ara::log::LogMode>(options.log_mode), ara::log::LogMode::kConsole)) {
        std::cerr << text << std::endl;
    }
}

// The line names the setting that changes it; exit status 1, no stack trace.
[[noreturn]] void RefuseStart(const yorn::Options& options, const char* what, const char* setting, const char* other) {
    ReportRefusal(options, std::string("Cannot start: ") + what + "; set " + setting + " to use " + other);
    std::exit(1);
}

async::IDispatchQueue& Queue() {
    return *async::IDispatchQueue::SharedQueue();
}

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

struct Delegate_Pimpl::ServerSlot {
    ServerMutex& mutex;
    std::shared_ptr<RestServer>& server;
    const char* server_name;   // as the factory knows it
    const char* service_name;  // in its log lines
    const char* start_failure;
};

namespace phm {

void PrintGlobalSupervisionStatusToDLT(ara::phm::HealthChannel& channel, const std::string& application_id) {
    try {
        (void)channel.GetGlobalSupervisionStatus(application_id);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    }
}

}  // namespace phm

Delegate_Pimpl::Delegate_Pimpl(yorn::Options options, Seams seams)
    : m_seams(std::move(seams)),
      m_options(std::move(options)),
      m_diagnostics(m_seams.make_diagnostics()),
      m_vehicle_services(m_seams.make_vehicle_services()) {}

Delegate_Pimpl::~Delegate_Pimpl() {
    // The transport may outlive the persistency manager.
    m_vehicle_services->KeepServedProviders(nullptr);
    // Servers that no stop released end their resources' subscriptions while
    // the queue still runs jobs.
    StopAndTake(CmeServer(), ServerEnd::kProcessStop).reset();
    StopAndTake(ScsServer(), ServerEnd::kProcessStop).reset();
    // Nothing may reach the recorder or the models once they go: no more
    // samples, no more jobs, and the running one finished (or given up on).
    m_vehicle_services->StopDeliveries();
    QuiesceSharedQueue();
    {
        std::lock_guard<std::mutex> lock(m_recorder_mutex);
        m_session_recorder.reset();  // saves the statistic while the persistency manager exists
    }
    auto* queue = async::IDispatchQueue::SharedQueue();
    if (queue != nullptr && !queue->GetStatus()) {
        // A job that never returned may still be inside the charging model:
        // the object stays for it until the process ends.
        g_left_behind = m_seeding_object.release();
    }
    m_seeding_object.reset();
}

void Delegate_Pimpl::QuiesceSharedQueue() {
    auto* queue = async::IDispatchQueue::SharedQueue();
    if (queue == nullptr) {
        return;
    }
    // The last job pauses the queue from the worker, so nothing runs after it;
    // a reset job pausing the queue meanwhile only delays it.
    const auto deadline = std::chrono::steady_clock::now() + kExitQueueWait;
    while (std::chrono::steady_clock::now() < deadline && queue->GetStatus()) {
        auto done = std::make_shared<std::promise<bool>>();
        auto finished = done->get_future();
        queue->Async(
            __FILE__, __LINE__,
            [queue, done] {
                queue->SetPause(true, true);
                done->set_value(true);
            },
            [done] { done->set_value(false); });
        if (finished.wait_until(deadline) == std::future_status::ready && finished.get()) {
            return;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    queue->SetPause(true, true);
}

std::string Delegate_Pimpl::DataSetDigest(const Parameter& set) {
    const auto bytes = basic_functions::ltpv::ToCodingDataSet(set);
    return basic_functions::model::serialize::HashTrailerOf(std::string(bytes.begin(), bytes.end()));
}

Environment::PersistencyManager& Delegate_Pimpl::GetPersistencyManager() {
    return Environment::RequirePersistencyManager(m_persistency_manager.get());
}

void Delegate_Pimpl::will_start() {
    will_start_ara();
    // Before the first search: the vehicle's places are kept from the start.
    m_vehicle_services->KeepServedProviders(std::make_shared<StoredProviders>(*m_persistency_manager));
    m_diagnostics->Start();
    m_vehicle_services->SetParameterCallback(
        [this](const std::vector<std::uint8_t>& bytes) { HandleCodingDataSet(bytes); });
    {
        std::lock_guard<std::mutex> lock(m_recorder_mutex);
        m_session_recorder = m_seams.make_session_recorder(this);
    }
    m_vehicle_services->InitProxies();
    m_vehicle_services->InitSkeleton();
    // Read before the servers start, seeded in did_start: its server flags
    // decide from the start which services run, where the built-in set's
    // would have started one that it turns off.
    m_stored_parameter = ReadStoredDataSet();
    bool start_cme = false;
    bool start_ecs = false;
    {
        std::lock_guard<SeedingMutex> lock(m_seeding_mutex);
        const Parameter& wanted = m_stored_parameter ? *m_stored_parameter : CurrentParameter();
        start_cme = wanted.p_blStartCmeServer;
        start_ecs = wanted.p_blStartEcsServer;
    }
    // The charging service gets its resources only once did_start has
    // seeded the model: until then the shared socket stays closed, so that
    // no client reads "Not found" for a stored element.
    m_rest_hold = m_seams.hold_rest_listening();
    if (start_cme) {
        StartNaroServerCME();
    }
    if (start_ecs) {
        StartNaroServerECS();
    }
}

void Delegate_Pimpl::will_start_ara() {
    m_execution_client.ReportApplicationState(ara::exec::ApplicationState::kRunning);
    log::Logger::Instance().Init(kApplicationId, static_cast<ara::log::LogLevel>(m_options.log_level),
                                 static_cast<ara::log::LogMode>(m_options.log_mode), m_options.test);
    // Logged here, not in a helper: the function name is part of every line's prefix.
    std::string const rule(84, '#');
    PLOM_LOG(LogLevel::kInfo) << rule;
    PLOM_LOG(LogLevel::kInfo) << kApplicationId << text::kJumpedInMain;
    PLOM_LOG(LogLevel::kInfo) << "Version: " << kApplicationVersion;
    PLOM_LOG(LogLevel::kInfo) << "BuildInfo: " << BuildTimestamp();
    PLOM_LOG(LogLevel::kInfo) << rule;
    PLOM_LOG(LogLevel::kInfo) << "options.log_level: " << static_cast<unsigned long>(m_options.log_level);
    PLOM_LOG(LogLevel::kInfo) << "options.naro_config_file: " << m_options.naro_config_file;
    {
        // The state a first state request changes from; no request comes before the state client exists.
        std::lock_guard<std::mutex> lock(m_state_mutex);
        m_current_state = "kRunning";
    }
    const std::string shortage = posix::DescriptorShortage();
    if (!shortage.empty()) {
        PLOM_LOG(LogLevel::kWarn) << shortage;
    }
    PLOM_LOG(LogLevel::kInfo) << text::kStartInitializeStateManager;
    try {
        m_persistency_manager =
            std::make_unique<adapter::persistency::PersistencyManager>([this](const std::string& line) {
                ReportRefusal(m_options, (m_started ? "Cannot go on: " : "Cannot start: ") + line);
            });
    } catch (const ara::per::ExceptionPhysicalStorageError& e) {
        // Another folder would not help a process short of descriptors or memory.
        if (std::string const advice = adapter::persistency::ResourceAdvice(e.ErrorNumber()); !advice.empty()) {
            ReportRefusal(m_options, std::string("Cannot start: ") + e.what() + "; " + advice);
            std::exit(1);
        }
        RefuseStart(m_options, e.what(), ara::per::kStorageRootVariable, "another storage folder");
    }
    try {
        m_state_client = ara::stm::createComponentClient(
            kApplicationId, [this](const ara::stm::ComponentClient& client, unsigned int id, const std::string& state) {
                ChangeState(client, id, state);
            });
    } catch (const std::system_error& e) {
        RefuseStart(m_options, e.what(), ara::stm::kStateSocketVariable, "another socket path");
    }
    // Only once neither the storage folder nor the state socket refused the start.
    PLOM_LOG(LogLevel::kInfo) << kApplicationId << " - ApplicationState::kRunning";
    PLOM_LOG(LogLevel::kInfo) << text::kEndInitializeStateManager;
}

std::optional<Parameter> Delegate_Pimpl::ReadStoredDataSet() {
    const bool present = m_persistency_manager->HasLTPVDatensatzData();
    const auto stored = m_persistency_manager->GetLTPVDatensatzData();  // keeps aside what is no file
    std::optional<Parameter> parameter;
    if (stored.second) {
        const auto created =
            basic_functions::ltpv::CreateParameter(std::vector<std::uint8_t>(stored.first.begin(), stored.first.end()));
        if (created.second) {
            parameter = created.first;
        } else {
            m_persistency_manager->KeepAsideLTPVDatensatzData(
                std::to_string(stored.first.size()) + " bytes, fewer than the " +
                std::to_string(basic_functions::ltpv::kCodingDataSetSize) + " of a coding data set");
        }
    }
    // The model stored beside it was made under a set this start does not
    // know: the vehicle's set, when it comes, is taken for it. So too when an
    // earlier start kept the set aside and ended before the vehicle's set took
    // its place (killed, or its store failed): without a model there is
    // nothing to keep, and without a copy kept aside the set is missing as on
    // a first start.
    if (present ? !parameter
                : m_persistency_manager->HasChargingManagementExtended() &&
                      m_persistency_manager->LTPVDatensatzDataKeptAside()) {
        m_lifecycle.StandIn();
    }
    return parameter;
}

void Delegate_Pimpl::did_start() {
    // A stored model made under another set than the one in force (a kill
    // before a takeover's rebuild judged it) is judged by it; against the set
    // standing in for one that could not be read it is not: the vehicle's
    // set decides.
    init_ltpv(m_stored_parameter ? &*m_stored_parameter : nullptr,
              m_lifecycle.StandsIn() ? Seeding::kStandIn : Seeding::kStart);
    // Seeded or not, and whichever services the parameter set turns on.
    OpenRestServices();
    // A data set that came before the first seeding is compared with what was
    // seeded, not with the built-in default.
    std::optional<std::vector<std::uint8_t>> deferred;
    {
        std::lock_guard<SeedingMutex> lock(m_seeding_mutex);
        deferred = m_lifecycle.TakeDeferred();
    }
    if (deferred) {
        HandleCodingDataSet(*deferred);
    }
    m_started = true;
}

bool Delegate_Pimpl::RunOnWorker(std::unique_lock<SeedingMutex>& held, const std::function<void()>& job,
                                 std::chrono::steady_clock::time_point deadline) {
    const bool holds = held.owns_lock();
    for (bool first = true;; first = false) {
        bool ran = false;
        Queue().Sync(
            [&] {
                job();
                ran = true;
            },
            __FILE__, __LINE__, {});
        if (ran) {
            return true;
        }
        if (first) {
            PLOM_LOG(LogLevel::kDebug) << "Refused by the queue, which a rebuild of the charging model keeps paused: "
                                          "tried again until it runs";
        }
        // Refused: a reset job holds the queue (and wants this mutex), or the queue is stuck.
        if (holds) {
            held.unlock();
        }
        const bool give_up =
            !Queue().GetStatus() || stop_requested.load() || std::chrono::steady_clock::now() >= deadline;
        if (!give_up) {
            std::this_thread::sleep_for(kRetryInterval);
        }
        if (holds) {
            held.lock();
        }
        if (give_up) {
            return false;
        }
    }
}

Delegate_Pimpl::Judged Delegate_Pimpl::init_ltpv(const Parameter* parameter, Seeding seeding) {
    std::unique_lock<SeedingMutex> seeding_lock(m_seeding_mutex);
    const Parameter wanted = parameter != nullptr ? *parameter : CurrentParameter();
    Judged judged = Judged::kKept;
    if (!m_seeding_object || wanted != CurrentParameter()) {
        const bool seeded = RunOnWorker(
            seeding_lock,
            [this, &wanted, seeding, &judged] {
                // On the worker, so that no job touches the models meanwhile.
                m_seeding_object.reset();
                auto seeding_object = m_seams.make_seeding_object(wanted, this);
                seeding_object->Init(seeding != Seeding::kDropped);
                std::optional<std::string> made_under = DataSetDigest(wanted);
                if (seeding_object->Imported()) {
                    const std::optional<std::string> stored =
                        m_persistency_manager->GetChargingManagementExtendedDataSet();
                    if (seeding == Seeding::kStandIn) {
                        // Made under the set that could not be read, whatever stands in.
                        made_under = stored && !stored->empty() ? stored : std::nullopt;
                    } else if (stored ? *stored != *made_under : seeding == Seeding::kTakenOver) {
                        // One pass over at most the set's limits of each kind.
                        if (const auto breach = seeding_object->BreachOfParameterSet()) {
                            seeding_object.reset();
                            judged = KeepModelAside(std::string("does not fit the coding data set ") +
                                                    (seeding == Seeding::kStart ? "in force" : "taken over") + ": " +
                                                    *breach);
                            // Nothing of it read: the set's defaults, also
                            // while the storage still holds it.
                            seeding_object = m_seams.make_seeding_object(wanted, this);
                            seeding_object->Init(false);
                        } else {
                            PLOM_LOG(LogLevel::kInfo) << "Stored charging model made under another coding data set "
                                                         "than the one seeded: it fits it, and is kept";
                        }
                    }
                } else if (seeding != Seeding::kDropped && m_persistency_manager->HasChargingManagementExtended()) {
                    // Not readable, and still in the way of the next save: its
                    // move aside failed (logged), and is owed.
                    KeepModelAside("no readable charging model");
                }
                m_model_made_under = made_under;
                m_seeding_object = std::move(seeding_object);
            },
            std::chrono::steady_clock::time_point::max());
        if (!seeded) {
            PLOM_LOG(LogLevel::kError) << "Charging model not seeded: the queue does not run jobs";
            return judged;
        }
        m_lifecycle.MarkSeeded();
    }
    // A reset on its way installs the services once it has rebuilt the model;
    // installing here would wait for its paused queue while holding the
    // seeding mutex that it needs.
    Install(CmeServer(), CurrentParameter().p_blStartCmeServer && !m_lifecycle.ServicesAwaitReset());
    return judged;
}

ChargingModelLifecycle::StorageSteps Delegate_Pimpl::StorageSteps() {
    ChargingModelLifecycle::StorageSteps steps;
    steps.remove_model = [this] { return m_persistency_manager->ClearChargingManagementExtended(); };
    steps.keep_model_aside = [this](const std::string& reason) {
        // Nothing left to move (a reset removed it since): done.
        return !m_persistency_manager->HasChargingManagementExtended() ||
               m_persistency_manager->KeepAside(adapter::persistency::kKeyChargingManagementExtended, reason);
    };
    steps.store_data_set = [this](const std::vector<std::uint8_t>& bytes) {
        return m_persistency_manager->SaveLTPVDatensatzData(std::string(bytes.begin(), bytes.end()));
    };
    return steps;
}

Delegate_Pimpl::Judged Delegate_Pimpl::KeepModelAside(const std::string& reason) {
    m_lifecycle.Owe(ChargingModelLifecycle::StoredModel::kKeptAside, reason);
    m_lifecycle.Settle(StorageSteps());
    if (m_lifecycle.ModelOwed() == ChargingModelLifecycle::StoredModel::kStays) {
        return Judged::kKeptAside;
    }
    PLOM_LOG(LogLevel::kError) << "Stored charging model not kept aside: the storage refused the move (see above). "
                                  "The coding data set's defaults are in force; the stored model is kept aside "
                                  "before the charging model is next stored, and kPrepSD fails until then";
    return Judged::kAsideOwed;
}

bool Delegate_Pimpl::StoreModel() {
    // The digest first: a model beside the digest of another set than the
    // one it was made under would be judged by the set in force at the next
    // start, and might be kept aside.
    if (!m_persistency_manager->SaveChargingManagementExtendedDataSet(m_model_made_under)) {
        PLOM_LOG(LogLevel::kError) << "Charging model not stored: the digest of its coding data set, stored before "
                                      "it, is refused by the storage";
        return false;
    }
    return m_seeding_object->SaveModelData();
}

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

void Delegate_Pimpl::will_terminate_ara() {
    auto& queue = Queue();
    if (!queue.GetStatus()) {
        // Callers waiting in Sync behind a stuck job would hold what the stop needs.
        queue.Clear();
    }
    // Nothing received from here on may build again what the stop takes down.
    m_stopping = true;
    m_vehicle_services->StopDeliveries();
    std::shared_ptr<RestServer> cme;
    std::shared_ptr<RestServer> scs;
    {
        std::unique_lock<SeedingMutex> seeding(m_seeding_mutex, std::defer_lock);
        const auto deadline = std::chrono::steady_clock::now() + kStopWait;
        if (seeding.try_lock_until(deadline)) {
            cme = StopAndTake(CmeServer(), ServerEnd::kProcessStop);
            scs = StopAndTake(ScsServer(), ServerEnd::kProcessStop);
            const auto drop = [this] {
                // A stop that comes without the kPrepSD before it loses what changed.
                if (m_seeding_object && m_seeding_object->ChangedSinceSave()) {
                    PLOM_LOG(LogLevel::kWarn)
                        << "Charging model changes since the last kPrepSD are lost at this stop: "
                           "ask for kPrepSD (zul_state_request kPrepSD) before the stop to keep them";
                }
                m_seeding_object.reset();
            };
            if (m_seeding_object && !RunOnWorker(seeding, drop, deadline)) {
                PLOM_LOG(LogLevel::kError) << "Seeding object left: the queue does not run jobs";
            }
        } else {
            PLOM_LOG(LogLevel::kError) << "Seeding object busy in a job that does not return; stopping without it";
            cme = StopAndTake(CmeServer(), ServerEnd::kProcessStop);
            scs = StopAndTake(ScsServer(), ServerEnd::kProcessStop);
        }
    }
    // Released with no lock held (see StopAndTake).
    cme.reset();
    scs.reset();
    m_diagnostics->Stop();
    PLOM_LOG(LogLevel::kInfo) << m_options.program_name << " exiting.";
    m_execution_client.ReportApplicationState(ara::exec::ApplicationState::kTerminating);
}

void Delegate_Pimpl::monitoring_loop_will_start() {
    ara::phm::Phm_client client(kApplicationId);
    m_supervision_entity = std::make_unique<ara::phm::SupervisionEntity>(client);
    m_health_channel = std::make_unique<ara::phm::HealthChannel>(client);
}

void Delegate_Pimpl::monitoring_loop_callback() {
    auto& queue = Queue();
    if (queue.GetStatus()) {
        if (m_health_channel && m_supervision_entity) {
            try {
                m_supervision_entity->CheckpointReached(kSupervisionId, kCheckpointId);
            } catch (const std::exception& e) {
                std::cerr << e.what() << std::endl;
            }
        }
    } else {
        // The orderly stop runs on the main thread; a monitoring hook may only ask for it.
        m_seams.request_stop();
        queue.SetStatus(true);
    }
    if (m_health_channel) {
        phm::PrintGlobalSupervisionStatusToDLT(*m_health_channel, kApplicationId);
    }
}

void Delegate_Pimpl::SetAllDtcsPassed() {
    m_diagnostics->SetAllDtcsPassed();
}

std::string Delegate_Pimpl::CurrentState() const {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    return m_current_state;
}

bool Delegate_Pimpl::SaveStatistic() {
    std::lock_guard<std::mutex> lock(m_recorder_mutex);
    if (m_session_recorder && !m_session_recorder->SaveModelData()) {
        PLOM_LOG(LogLevel::kError) << "Saving the charging statistic failed";
        return false;
    }
    return true;
}

void Delegate_Pimpl::ChangeState(const ara::stm::ComponentClient& client, unsigned int id, const std::string& state) {
    PLOM_LOG(LogLevel::kInfo) << "Change of state requested from: " << CurrentState() << " to: " << state;
    auto confirm = [&](ara::stm::ComponentClientReturnType result) {
        {
            std::lock_guard<std::mutex> lock(m_state_mutex);
            m_current_state = state;
        }
        client.ConfirmComponentState(id, state, result);
    };
    if (state == "kPrepSD") {
        PLOM_LOG(LogLevel::kInfo) << "state == kPrepSD";
        bool saved = false;
        bool seeded = false;
        bool ran = false;
        {
            std::unique_lock<SeedingMutex> seeding(m_seeding_mutex);
            seeded = m_seeding_object != nullptr;
            // A rebuild of the charging model (a factory reset, a coding data
            // set taken over) pauses the queue and drops this job: it is tried
            // again, the seeding mutex let go meanwhile for the rebuild, and
            // stores what the rebuild made. The vehicle may cut the power
            // after the answer: the statistic goes too.
            ran = RunOnWorker(
                seeding,
                [this, &saved, &seeded] {
                    seeded = m_seeding_object != nullptr;
                    // What a takeover asked of the storage comes first: a
                    // model stored before it would be judged by the set
                    // before at the next start, or be found where the model
                    // that breaks the set in force still is.
                    const bool settled = m_lifecycle.Settle(StorageSteps());
                    if (m_seeding_object && !settled) {
                        PLOM_LOG(LogLevel::kError)
                            << "Charging model not saved: the storage still refuses what the coding data set "
                               "taken over asks of it (see above)";
                    } else if (m_seeding_object) {
                        // A reset on its way (a factory reset, a coding data
                        // set taken over) drops the model and has removed
                        // its stored copy, which the next start takes for
                        // what the reset makes. Saved, the model would come
                        // back after a reset answered as done, or under a
                        // set that refuses it.
                        const std::optional<bool> model =
                            m_lifecycle.SaveModel(CurrentParameter(), [this] { return StoreModel(); });
                        if (!model) {
                            PLOM_LOG(LogLevel::kInfo) << "Charging model not saved: the reset on its way drops it";
                        }
                        saved = model.value_or(true);
                    }
                    // Confirmed only when both reached the storage.
                    const bool statistic = SaveStatistic();
                    // A model that failed on the storage stays pending there,
                    // and the statistic's sync writes it again: the answer is
                    // what the storage holds now.
                    if (!saved && settled && m_seeding_object && m_seeding_object->SavedLater()) {
                        PLOM_LOG(LogLevel::kInfo)
                            << "Charging model on the storage after all: the sync of the statistic's save wrote it";
                        saved = true;
                    }
                    saved = statistic && saved;
                },
                std::chrono::steady_clock::now() + kPrepareShutdownWait);
        }
        if (!ran) {
            PLOM_LOG(LogLevel::kError) << "kPrepSD stored nothing: the queue ran no job within "
                                       << kPrepareShutdownWait.count()
                                       << " ms (a rebuild of the charging model kept it paused, or a job does not "
                                          "return)";
        }
        if (saved) {
            PLOM_LOG(LogLevel::kInfo) << text::kSyncToStorageSucceeded;
            confirm(ara::stm::ComponentClientReturnType::kSuccess);
            PLOM_LOG(LogLevel::kInfo) << "Sent kSuccess to ConfirmComponentState";
            return;
        }
        if (seeded) {  // without a seeding object no save was tried
            PLOM_LOG(LogLevel::kError) << text::kSyncToStorageFailed;
        }
    } else if (state == "kOn") {
        PLOM_LOG(LogLevel::kInfo) << "state == kOn";
        confirm(ara::stm::ComponentClientReturnType::kSuccess);
        PLOM_LOG(LogLevel::kInfo) << "Sent kSuccess to ConfirmComponentState";
        return;
    } else {
        PLOM_LOG(LogLevel::kInfo) << "state is not handled.";
    }
    confirm(ara::stm::ComponentClientReturnType::kGeneralError);
    PLOM_LOG(LogLevel::kInfo) << "Sent kGeneralError to ConfirmComponentState";
}

bool Delegate_Pimpl::CheckMajorMinorVersion(const Parameter& parameter) {
    const Parameter current = m_lifecycle.InForce(CurrentParameter());
    if (parameter.p_u8MajorVersion != current.p_u8MajorVersion) {
        PLOM_LOG(LogLevel::kError) << "Major Version has Changed - Initialize LTPV with last DS";
        return false;
    }
    if (parameter.p_u8MinorVersion < current.p_u8MinorVersion) {
        PLOM_LOG(LogLevel::kError) << "Minor Version has Changed - Initialize LTPV with last DS";
        return false;
    }
    // Taken over: the reset job says so, once it knows what the reset dropped.
    return true;
}

void Delegate_Pimpl::HandleCodingDataSet(const std::vector<std::uint8_t>& bytes) {
    if (m_stopping) {
        PLOM_LOG(LogLevel::kInfo) << "Coding data set not taken over: the process is stopping";
        return;
    }
    const auto created = basic_functions::ltpv::CreateParameter(bytes);
    if (!created.second) {
        return;
    }
    const Parameter& incoming = created.first;
    bool equal = false;
    bool take_over = false;
    bool owed = false;
    bool cme_was = false;
    bool ecs_was = false;
    bool post = false;
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        if (m_lifecycle.DeferUntilSeeded(bytes)) {
            return;  // decided once start-up has seeded the model
        }
        // A set still waiting for its reset is in force for what comes after it.
        const Parameter current = m_lifecycle.InForce(CurrentParameter());
        // The built-in set standing in for a stored one that could not be
        // read is no set of the vehicle's: one equal to it is taken over all
        // the same, stored and the model checked against it.
        equal = incoming == current && !m_lifecycle.StandsIn();
        take_over = !equal && CheckMajorMinorVersion(incoming);
        cme_was = current.p_blStartCmeServer;
        ecs_was = current.p_blStartEcsServer;
        if (take_over) {
            // Under the seeding mutex: a kPrepSD saves the model before this
            // or, once it is outdated, not at all (see ChangeState). In place
            // of a stored set that could not be read the model stored beside
            // that set stays, as at an ordinary start; otherwise it goes
            // before the set is stored, so that no start finds the model made
            // under the set before beside the new one. What the storage
            // refuses now is done before the model is next stored.
            if (!m_lifecycle.StandsIn()) {
                m_lifecycle.Owe(ChargingModelLifecycle::StoredModel::kRemoved);
            }
            m_lifecycle.OweDataSet(bytes);
            owed = !m_lifecycle.Settle(StorageSteps());
            post = m_lifecycle.TakeOver(incoming);
        }
    }
    if (owed) {
        const bool model_first = m_lifecycle.ModelOwed() != ChargingModelLifecycle::StoredModel::kStays;
        PLOM_LOG(LogLevel::kError) << "Coding data set taken over, but not yet stored: the storage refused "
                                   << (model_first ? "the removal of the stored charging model, which goes first (see "
                                                     "above). Both are done"
                                                   : "it (see above). It is stored")
                                   << " before the charging model is next stored, and kPrepSD fails until then";
    }
    if (equal) {
        init_ltpv(&incoming);
        return;
    }
    if (!take_over) {
        return;
    }
    if (post) {
        PostResetJob();
    }
    if (incoming.p_blStartCmeServer != cme_was) {
        incoming.p_blStartCmeServer ? StartNaroServerCME() : StopNaroServerCME();
    }
    if (incoming.p_blStartEcsServer != ecs_was) {
        incoming.p_blStartEcsServer ? StartNaroServerECS() : StopNaroServerECS();
    }
}

bool Delegate_Pimpl::ResetChargingManagementExtended() {
    // Removed before the answer: a reset answered as done leaves no stored
    // model that a kill before its rebuild would bring back.
    const auto reset =
        m_lifecycle.RequestReset([this] { return m_persistency_manager->ClearChargingManagementExtended(); });
    if (reset == ChargingModelLifecycle::Reset::kRefused) {
        PLOM_LOG(LogLevel::kError) << "Charging model not reset: its stored copy cannot be removed; the model and the "
                                      "storage stay as they were";
        return false;
    }
    if (reset == ChargingModelLifecycle::Reset::kPost) {
        PostResetJob();
    }
    // As from the factory: no ECU's place is kept (one replaced in a
    // workshop is served at once).
    m_vehicle_services->ForgetServedProviders();
    return true;
}

void Delegate_Pimpl::PostResetJob() {
    // Refused or dropped: only the stop pauses or clears the queue for good.
    Queue().Async(
        __FILE__, __LINE__, [this] { ResetJob(); }, [this] { m_lifecycle.JobDropped(); });
}

void Delegate_Pimpl::ResetJob() {
    assert(async::OnSharedQueueWorker() && "a reset job off the queue's worker");
    auto& queue = Queue();
    // Paused and emptied before the seeding and server mutexes are taken: a
    // holder of them may wait in Sync for a job, which would wait behind
    // this one for ever (see SeedingMutex).
    queue.SetPause(true, true);
    Withdraw(CmeServer());
    ChargingModelLifecycle::Rebuild rebuild;
    std::size_t dropped = 0;  // profiles
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        // The requests so far, in one rebuild with the last set taken over.
        rebuild = m_lifecycle.TakeRequests();
        if (rebuild.keeps_model) {
            SaveBeforeRebuild();
        } else {
            dropped = m_seeding_object ? m_seeding_object->ProfileCount() : 0;
        }
        m_seeding_object.reset();
        if (!rebuild.keeps_model) {
            // The stored data set stays: it is the one in force, and a start
            // without it would take the vehicle's unchanged set over again and
            // clear the model built since.
            m_lifecycle.Owe(ChargingModelLifecycle::StoredModel::kRemoved);
            m_lifecycle.Settle(StorageSteps());
        }
    }
    const Parameter* const parameter = rebuild.parameter ? &*rebuild.parameter : nullptr;
    if (!m_stopping) {
        // A dropped model is not read again, also when the storage still holds it.
        const Judged judged = init_ltpv(parameter, rebuild.keeps_model ? Seeding::kTakenOver : Seeding::kDropped);
        if (rebuild.keeps_model) {
            ReportModelKept(judged);
        }
    }
    if (rebuild.parameter && !rebuild.keeps_model) {
        // The user's profiles, timers and preferred times are gone: said, not only done.
        PLOM_LOG(LogLevel::kInfo) << text::kDataSetTakenOver
                                  << ": the stored charging model was reset to the defaults of the new DS, " << dropped
                                  << (dropped == 1 ? " profile" : " profiles") << " dropped"
                                  << (m_lifecycle.ModelOwed() != ChargingModelLifecycle::StoredModel::kStays
                                          ? "; its stored copy stays until the storage takes its removal, before "
                                            "the charging model is next stored"
                                          : "");
    }
    bool install = false;
    {
        // Read under the seeding mutex: a takeover may replace the set meanwhile.
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        // A request that came meanwhile leaves the install to the next job.
        install = m_lifecycle.Rebuilt() && !m_stopping && CurrentParameter().p_blStartCmeServer;
    }
    Install(CmeServer(), install);
    m_lifecycle.Resuming();
    queue.SetPause(false, true);
    m_vehicle_services->QueueResumed();
    // After the resume: a request that finds no job on its way posts one.
    if (m_lifecycle.Resumed()) {
        PostResetJob();
    }
}

void Delegate_Pimpl::SaveBeforeRebuild() {
    assert(async::OnSharedQueueWorker() && "the model saved for a rebuild off the queue's worker");
    if (!m_seeding_object || !m_seeding_object->ChangedSinceSave()) {
        return;  // what is stored is what the model holds
    }
    const std::optional<bool> saved = m_lifecycle.SaveModel(CurrentParameter(), [this] { return StoreModel(); });
    if (saved == false) {
        PLOM_LOG(LogLevel::kError) << "Charging model changes since the start not kept: they cannot be stored before "
                                      "the model is read under the coding data set taken over";
    }
}

void Delegate_Pimpl::ReportModelKept(Judged judged) {
    std::size_t profiles = 0;
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        profiles = m_seeding_object ? m_seeding_object->ProfileCount() : 0;
    }
    std::string what;
    switch (judged) {
        case Judged::kKept:
            what = "the stored charging model kept, " + std::to_string(profiles) +
                   (profiles == 1 ? " profile" : " profiles");
            break;
        case Judged::kKeptAside:
            what = "the stored charging model does not fit it, kept aside; its defaults seeded";
            break;
        case Judged::kAsideOwed:
            what =
                "the stored charging model does not fit it; its defaults seeded; the storage refused to keep the "
                "stored model aside, which is done before the charging model is next stored";
            break;
    }
    PLOM_LOG(LogLevel::kInfo) << "Coding data set taken over in place of a stored one that could not be read: " << what;
}

void Delegate_Pimpl::ResetSmartChargingStatistic() {
    Withdraw(ScsServer());
    // Queue jobs use the recorder, the vehicle services' samples among them:
    // it is replaced on the worker, between two jobs.
    std::unique_lock<SeedingMutex> none;
    const bool replaced = RunOnWorker(
        none,
        [this] {
            std::lock_guard<std::mutex> lock(m_recorder_mutex);
            m_session_recorder.reset();
            m_persistency_manager->ClearSmartChargingStatistic();
            m_session_recorder = m_seams.make_session_recorder(this);
        },
        std::chrono::steady_clock::time_point::max());
    if (!replaced) {
        PLOM_LOG(LogLevel::kError) << "Charging statistic not reset: the queue does not run jobs";
    }
    bool start_ecs = false;
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        start_ecs = CurrentParameter().p_blStartEcsServer;
    }
    Install(ScsServer(), start_ecs);
}

}  // namespace plom
