#include "Adapter/delegate_pimpl.h"

#include "Adapter/delegate_pimpl_private.h"
#include "Adapter/stored_providers.h"
#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "application.h"
#include "async/dispatch_queue.h"
#include "logger.h"
#include "posix/descriptor_budget.h"
#include "verbatim_texts.h"

#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <system_error>
#include <thread>
#include <utility>

// The delegate's life cycle: start-up, the orderly stop and the health pass.
// The REST server slots, the coding data set's intake, the seeding and resets
// of the charging model and the state change are in delegate_*.cpp beside it.
// Every job the delegate hands the shared queue is handed over here
// (RunOnWorker, PostResetJob, QuiesceSharedQueue): the queue's log, and a
// test queue that delays the delegate's jobs, know them by this file's name.

namespace plom {

using basic_functions::ltpv::CurrentParameter;
using basic_functions::ltpv::Parameter;
using delegate::Queue;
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

}  // namespace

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

void Delegate_Pimpl::PostResetJob() {
    // Refused or dropped: only the stop pauses or clears the queue for good.
    Queue().Async(
        __FILE__, __LINE__, [this] { ResetJob(); }, [this] { m_lifecycle.JobDropped(); });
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

}  // namespace plom
