#include "Adapter/delegate_pimpl.h"

#include "Adapter/diag/diagnose_service.h"
#include "Adapter/persistency_manager/persistency_manager.h"
#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "ara/log/log_sink.h"
#include "async/serial_dispatch_queue.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy_impl.h"
#include "com/testing/test_client.h"
#include "posix/named_thread.h"
#include "support/failing_folder_flush.h"
#include "support/file_size_limit.h"
#include "support/immutable_folder.h"
#include "support/log_capture.h"
#include "support/named_async.h"
#include "support/temporary_storage_root.h"
#include "verbatim_texts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace plom {
namespace {

using basic_functions::ltpv::Parameter;
using std::chrono::milliseconds;

/// What the fakes were asked to do, in order.
class Journal {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    /// Position of the first entry, or -1.
    long IndexOf(const std::string& entry) const {
        const auto entries = Entries();
        const auto found = std::find(entries.begin(), entries.end(), entry);
        return found == entries.end() ? -1 : static_cast<long>(found - entries.begin());
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

struct FakeSettings {
    bool fail_cme_start{false};
    bool fail_listen{false};          // the REST socket cannot be opened
    bool refuse_cme_settings{false};  // the charging server's settings changed since the start
    int cme_init_failures{0};         // InitServices calls that throw
    std::string stop_throws;          // the server ("cme", "scs") whose Stop throws a system error
    // Runs when the charging server's services are withdrawn (on that thread).
    std::function<void()> on_cme_remove;
    // Runs once, on the worker, when the next seeding object is seeded.
    std::function<void()> on_seeding_init;
    bool model_saves{true};
    bool statistic_saves{true};
    std::size_t profiles{0};            // in the charging model of each seeding object
    bool changed{false};                // each seeding object's model changed since it was seeded
    std::optional<std::string> breach;  // of the charging model against its parameter set
};

class FakeRestServer final : public RestServer {
public:
    FakeRestServer(Journal& journal, std::string name, bool fail_start, FakeSettings* settings, bool stop_throws)
        : m_journal(journal),
          m_name(std::move(name)),
          m_fail_start(fail_start),
          m_settings(settings),
          m_stop_throws(stop_throws) {}
    void Start(bool) override {
        m_journal.Add(m_name + ".Start");
        if (m_fail_start) {
            throw std::runtime_error("port taken");
        }
    }
    void Stop(bool) override { End(".Stop"); }
    void Withdraw(bool) override { End(".Withdraw"); }
    // Fills its resources on the queue's worker as the real server does,
    // asking a paused queue again until it runs the fill (at most 1 s).
    void InitServices() override {
        m_journal.Add(m_name + ".InitServices");
        if (m_settings != nullptr && m_settings->cme_init_failures > 0) {
            --m_settings->cme_init_failures;
            throw std::runtime_error("address in use");
        }
        auto* queue = async::IDispatchQueue::SharedQueue();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        bool filled = false;
        while (!filled && std::chrono::steady_clock::now() < deadline) {
            queue->Sync([&filled] { filled = true; }, __FILE__, __LINE__, {});
            if (!filled) {
                std::this_thread::sleep_for(milliseconds(1));
            }
        }
        if (!filled) {
            m_journal.Add(m_name + ".InitServices not filled");
        }
    }
    void RemoveServices() override {
        m_journal.Add(m_name + ".RemoveServices");
        if (m_settings != nullptr && m_settings->on_cme_remove) {
            m_settings->on_cme_remove();
        }
    }

private:
    void End(const char* how) {
        m_journal.Add(m_name + how);
        if (m_stop_throws) {
            throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor), "close");
        }
    }

    Journal& m_journal;
    std::string m_name;
    bool m_fail_start;
    FakeSettings* m_settings;
    bool m_stop_throws;
};

class FakeListenHold final : public RestListenHold {
public:
    FakeListenHold(Journal& journal, const FakeSettings& settings) : m_journal(journal), m_settings(settings) {
        m_journal.Add("rest.hold");
    }
    void Release() override {
        m_journal.Add("rest.listen");
        if (m_settings.fail_listen) {
            throw std::system_error(std::make_error_code(std::errc::address_in_use),
                                    "naro: cannot listen on [::1]:8080");
        }
    }

private:
    Journal& m_journal;
    const FakeSettings& m_settings;
};

class FakeVehicleServices final : public VehicleServices {
public:
    FakeVehicleServices(Journal& journal, CodingDataSetCallback& callback) : m_journal(journal), m_callback(callback) {}
    void SetParameterCallback(const CodingDataSetCallback& callback) override {
        m_journal.Add("vehicle.SetParameterCallback");
        m_callback = callback;
    }
    void InitProxies() override { m_journal.Add("vehicle.InitProxies"); }
    void InitSkeleton() override { m_journal.Add("vehicle.InitSkeleton"); }
    void StopDeliveries() override { m_journal.Add("vehicle.StopDeliveries"); }
    // Counted apart from the journal: resets appear in many journals.
    void QueueResumed() override { ++s_queue_resumed; }
    void ForgetServedProviders() override { ++s_providers_forgotten; }

    static std::atomic<int> s_queue_resumed;
    static std::atomic<int> s_providers_forgotten;

private:
    Journal& m_journal;
    CodingDataSetCallback& m_callback;
};

std::atomic<int> FakeVehicleServices::s_queue_resumed{0};
std::atomic<int> FakeVehicleServices::s_providers_forgotten{0};

class FakeDiagnostics final : public Diagnostics {
public:
    explicit FakeDiagnostics(Journal& journal) : m_journal(journal) {}
    void Start() override { m_journal.Add("diag.Start"); }
    void Stop() override { m_journal.Add("diag.Stop"); }
    void SetAllDtcsPassed() override { m_journal.Add("diag.SetAllDtcsPassed"); }

private:
    Journal& m_journal;
};

class FakeSeeding final : public SeedingObject {
public:
    FakeSeeding(Journal& journal, FakeSettings& settings, const Parameter& parameter, Environment* environment)
        : m_journal(journal), m_settings(settings), m_environment(environment) {
        basic_functions::ltpv::SetCurrentParameter(parameter);
        m_journal.Add("seeding.make");
    }
    ~FakeSeeding() override { m_journal.Add("seeding.destroy"); }
    // Takes whatever is stored for a model.
    void Init(bool import_stored) override {
        m_journal.Add(import_stored ? "seeding.Init" : "seeding.Init defaults");
        m_imported = import_stored && m_environment->GetPersistencyManager().GetChargingManagementExtended().second;
        if (auto hook = std::exchange(m_settings.on_seeding_init, {})) {
            hook();
        }
    }
    bool Imported() const override { return m_imported; }
    bool SaveModelData() override {
        m_journal.Add("seeding.Save");
        return m_settings.model_saves;
    }
    bool ChangedSinceSave() const override { return m_settings.changed; }
    bool SavedLater() const override { return false; }
    std::size_t ProfileCount() const override { return m_settings.profiles; }
    std::optional<std::string> BreachOfParameterSet() const override { return m_settings.breach; }

private:
    Journal& m_journal;
    FakeSettings& m_settings;
    Environment* m_environment;
    bool m_imported{false};
};

/// Saves a statistic text through the environment, as the recorder does at
/// kPrepSD and at exit.
class FakeRecorder final : public SessionRecorder {
public:
    FakeRecorder(Journal& journal, const FakeSettings& settings, Environment* environment)
        : m_journal(journal), m_settings(settings), m_environment(environment) {}
    ~FakeRecorder() override {
        m_journal.Add("recorder.destroy");
        m_environment->GetPersistencyManager().SaveSmartChargingStatistic("statistic at exit", false);
    }
    bool SaveModelData() override {
        m_journal.Add("recorder.Save");
        // Its sync writes what else is pending, as the recorder's does.
        const bool stored =
            m_environment->GetPersistencyManager().SaveSmartChargingStatistic("statistic at kPrepSD", false);
        return m_settings.statistic_saves && stored;
    }
    basic_functions::ecs::ECS* GetECS() override { return nullptr; }

private:
    Journal& m_journal;
    const FakeSettings& m_settings;
    Environment* m_environment;
};

/// The process's seeding object, each of whose saves runs under a file size
/// limit while `limit` holds one: its write fails as on a full disk.
class LimitedSeeding final : public SeedingObject {
public:
    LimitedSeeding(std::unique_ptr<SeedingObject> seeding, const std::optional<rlim_t>& limit)
        : m_seeding(std::move(seeding)), m_limit(limit) {}
    void Init(bool import_stored) override { m_seeding->Init(import_stored); }
    bool Imported() const override { return m_seeding->Imported(); }
    bool SaveModelData() override {
        std::optional<test_support::FileSizeLimit> limit;
        if (m_limit) {
            limit.emplace(*m_limit);
        }
        return m_seeding->SaveModelData();
    }
    bool ChangedSinceSave() const override { return m_seeding->ChangedSinceSave(); }
    bool SavedLater() const override { return m_seeding->SavedLater(); }
    std::size_t ProfileCount() const override { return m_seeding->ProfileCount(); }
    std::optional<std::string> BreachOfParameterSet() const override { return m_seeding->BreachOfParameterSet(); }

private:
    std::unique_ptr<SeedingObject> m_seeding;
    const std::optional<rlim_t>& m_limit;
};

/// Logs each message together with whether the storage folder exists yet.
struct FolderWatchingSink : ara::log::LogSink {
    explicit FolderWatchingSink(std::filesystem::path watched) : folder(std::move(watched)) {}
    void Write(const ara::log::LogRecord& record) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(record.text, std::filesystem::exists(folder));
    }
    std::filesystem::path folder;
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> lines;
};

// A breach of the set as the model names it.
constexpr char kTooManyProfiles[] = "9 charging profiles, more than the 8 the coding data set allows (TooManyProfiles)";

std::vector<std::uint8_t> DataSet(std::uint8_t major, std::uint8_t minor, bool cme = true, bool ecs = true) {
    // The built-in defaults as a data set, with the given versions and server flags.
    std::vector<std::uint8_t> bytes = {0x02, 0x00, 0x06, 0x03, 0x01, 0x00, 0x64, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00,
                                       0x01, 0x02, 0x03, 0x03, 0x64, 0x32, 0x64, 0x0A, 0x00, 0x00, 0x32, 0x0A, 0x00,
                                       0x07, 0x00, 0x01, 0x1F, 0x00, 0x01, 0x00, 0x09, 0x00, 0x01, 0x60, 0x00, 0x01,
                                       0x00, 0x07, 0x00, 0x01, 0x7F, 0x00, 0x01, 0x04, 0x04, 0x00, 0x16, 0x00, 0x06,
                                       0x00, 0x00, 0x01, 0x13, 0x88, 0x00, 0x0A, 0x00, 0x1E, 0x00, 0x3C, 0x03, 0xE8,
                                       0x01, 0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01};
    bytes[0] = major;
    bytes[1] = minor;
    bytes[71] = cme ? 1 : 0;
    bytes[72] = ecs ? 1 : 0;
    return bytes;
}

/// Keeps the queue's worker in a job until released (at the latest when it
/// goes), so that what is posted meanwhile waits together.
class QueueHold {
public:
    QueueHold() {
        std::shared_future<void> released = m_release.get_future().share();
        async::IDispatchQueue::SharedQueue()->Async(__FILE__, __LINE__, [released] { released.wait(); }, {});
    }
    ~QueueHold() { Release(); }
    QueueHold(const QueueHold&) = delete;
    QueueHold& operator=(const QueueHold&) = delete;
    void Release() {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_released{false};
};

class DelegatePimplTest : public testing::Test {
protected:
    void SetUp() override {
        test_support::InitTestLogger();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
        ::setenv(ara::stm::kStateSocketVariable, (m_root.Path() / "state.sock").c_str(), 1);
        NewQueue();
        ara::phm::SetCheckpointObserver([this](const std::string& app, std::uint16_t a, std::uint16_t b) {
            m_journal.Add("checkpoint " + app + " " + std::to_string(a) + " " + std::to_string(b));
        });
    }
    void TearDown() override {
        m_pimpl.reset();
        async::IDispatchQueue::SetSharedQueue(nullptr);
        ara::phm::SetCheckpointObserver(nullptr);
        ::unsetenv(ara::stm::kStateSocketVariable);
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
    }

    void NewQueue() {
        async::IDispatchQueue::SetSharedQueue(std::make_unique<async::SerialDispatchQueue>(
            async::QueueClock{[this] { return m_now.load(); }, [](milliseconds) {}}));
    }

    /// Destroys the environment as at exit (which leaves the queue paused) and
    /// gives the next one a fresh queue, as a new process would have.
    void Exit() {
        m_pimpl.reset();
        NewQueue();
    }

    Seams FakeSeams() {
        Seams seams;
        seams.make_rest_server = [this](const std::string& name, const std::string& config) {
            m_journal.Add(std::string(name == "charging_management_extended" ? "cme" : "scs") + ".make " + config);
            const bool cme = name == "charging_management_extended";
            if (cme && m_settings.refuse_cme_settings) {
                throw std::invalid_argument("REST configuration " + config + " refused: unknown setting \"adress\"");
            }
            const std::string short_name = cme ? "cme" : "scs";
            return std::make_shared<FakeRestServer>(m_journal, short_name, cme && m_settings.fail_cme_start,
                                                    cme ? &m_settings : nullptr, m_settings.stop_throws == short_name);
        };
        seams.hold_rest_listening = [this] { return std::make_unique<FakeListenHold>(m_journal, m_settings); };
        seams.make_vehicle_services = [this] {
            return std::make_unique<FakeVehicleServices>(m_journal, m_data_set_callback);
        };
        seams.make_diagnostics = [this] { return std::make_unique<FakeDiagnostics>(m_journal); };
        seams.make_seeding_object = [this](const Parameter& parameter, Environment* environment) {
            m_seeding_on_worker = std::this_thread::get_id() != m_test_thread;
            return std::make_unique<FakeSeeding>(m_journal, m_settings, parameter, environment);
        };
        seams.make_session_recorder = [this](Environment* environment) {
            m_journal.Add("recorder.make");
            return std::make_unique<FakeRecorder>(m_journal, m_settings, environment);
        };
        seams.request_stop = [this] { m_journal.Add("request_stop"); };
        return seams;
    }

    /// `adjust` may put real parts in place of fakes.
    void Make(const std::function<void(Seams&)>& adjust = {}) {
        yorn::Options options;
        options.log_level = 6;
        options.log_mode = 2;  // neither console nor DLT
        options.program_name = "zul";
        Seams seams = FakeSeams();
        if (adjust) {
            adjust(seams);
        }
        m_pimpl = std::make_unique<Delegate_Pimpl>(options, std::move(seams));
    }

    void StartUp() {
        Make();
        m_pimpl->will_start();
        m_pimpl->did_start();
    }

    std::string Ask(const std::string& state) {
        return ara::stm::SendStateRequest(ara::stm::StateSocketPath(), state, milliseconds(3000));
    }

    /// Waits until the queue has run what it holds, a reset job and the one it
    /// posts after itself included: a no-op job runs with no other job
    /// accepted meanwhile (at most 5 s).
    static void Drain() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto before = async::SerialDispatchQueue::JobCounter();
            bool ran = false;
            async::IDispatchQueue::SharedQueue()->Sync([&ran] { ran = true; }, __FILE__, __LINE__, {});
            if (ran && async::SerialDispatchQueue::JobCounter() == before + 1) {
                return;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        ADD_FAILURE() << "the queue did not drain";
    }

    static void StoreDataSet(const std::vector<std::uint8_t>& bytes) {
        adapter::persistency::PersistencyManager().SaveLTPVDatensatzData(std::string(bytes.begin(), bytes.end()));
    }
    /// Ends the process as at exit and empties its storage, the built-in set
    /// in force again: the next case starts afresh.
    void Forget() {
        Exit();
        std::filesystem::remove_all(m_root.Path() / adapter::persistency::kStoragePort);
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
    }

    /// The digest a model made under the set `bytes` is stored beside.
    static std::string MadeUnder(const std::vector<std::uint8_t>& bytes) {
        return Delegate_Pimpl::DataSetDigest(basic_functions::ltpv::CreateParameter(bytes).first);
    }
    /// A model text, with the digest of the set it was made under beside it (none: none).
    static void StoreModel(const std::optional<std::string>& made_under) {
        adapter::persistency::PersistencyManager manager;
        ASSERT_TRUE(manager.SaveChargingManagementExtended("model", true));
        if (made_under) {
            ASSERT_TRUE(manager.WriteToKvs(adapter::persistency::kKeyChargingManagementExtendedDataSet,
                                           std::string(*made_under), false, true));
        }
    }
    static bool HasKeptAsideModel(const std::filesystem::path& port) {
        const std::string prefix = std::string(adapter::persistency::kKeyChargingManagementExtended) + ".damaged-";
        for (const auto& entry : std::filesystem::directory_iterator(port)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    static std::optional<std::vector<std::uint8_t>> StoredDataSet() {
        const auto stored = adapter::persistency::PersistencyManager().GetLTPVDatensatzData();
        if (!stored.second) {
            return std::nullopt;
        }
        return std::vector<std::uint8_t>(stored.first.begin(), stored.first.end());
    }

    test_support::TemporaryStorageRoot m_root;
    std::atomic<std::int64_t> m_now{1000};
    Journal m_journal;
    FakeSettings m_settings;
    VehicleServices::CodingDataSetCallback m_data_set_callback;
    std::thread::id const m_test_thread = std::this_thread::get_id();
    std::atomic<bool> m_seeding_on_worker{false};
    std::unique_ptr<Delegate_Pimpl> m_pimpl;
};

TEST_F(DelegatePimplTest, WillStartLogsTheBannerAndStartsEveryPartInOrder) {
    auto sink = std::make_shared<FolderWatchingSink>(m_root.Path() / "ZUL_Key_Value_Port");
    ara::log::SetLogSink(sink);
    Make();
    m_pimpl->will_start();
    ara::log::SetLogSink(nullptr);

    std::vector<std::pair<std::string, bool>> lines;
    {
        // The queue's worker may still be writing its debug lines.
        std::lock_guard<std::mutex> lock(sink->mutex);
        lines = sink->lines;
    }
    std::vector<std::string> bodies;
    for (const auto& line : lines) {
        bodies.push_back(line.first.substr(line.first.find("> ") + 2));
    }
    ASSERT_GE(bodies.size(), 10u);
    std::string const rule(84, '#');
    const std::vector<std::string> expected = {rule,
                                               std::string("ZUL__OBRA1_Sys_Rudureve_01") + text::kJumpedInMain,
                                               "Version: 15.04.00",
                                               "BuildInfo: " + BuildTimestamp(),
                                               rule,
                                               "options.log_level: 6",
                                               "options.naro_config_file: /etc/naro_config.json",
                                               text::kStartInitializeStateManager,
                                               "ZUL__OBRA1_Sys_Rudureve_01 - ApplicationState::kRunning",
                                               text::kEndInitializeStateManager};
    EXPECT_EQ(std::vector<std::string>(bodies.begin(), bodies.begin() + 10), expected);
    EXPECT_EQ(lines[0].first.rfind("[INFO][delegate_pimpl.cpp:", 0), 0u) << lines[0].first;
    EXPECT_FALSE(lines[7].second) << "storage opened before the START line";
    EXPECT_TRUE(lines[8].second) << "running said before the storage was opened";

    EXPECT_EQ(m_pimpl->ExecutionClient().ReportedStates(),
              std::vector<ara::exec::ApplicationState>{ara::exec::ApplicationState::kRunning});
    EXPECT_EQ(
        m_journal.Entries(),
        (std::vector<std::string>{"diag.Start", "vehicle.SetParameterCallback", "recorder.make", "vehicle.InitProxies",
                                  "vehicle.InitSkeleton", "rest.hold", "cme.make /etc/naro_config.json", "cme.Start",
                                  "scs.make /etc/naro_config.json", "scs.Start", "scs.InitServices"}));
}

TEST_F(DelegatePimplTest, DidStartSeedsOnTheWorkerFromTheStoredDataSetAndThenInstallsTheChargingService) {
    struct Case {
        bool stored;
        bool cme_flag;
        bool services;
    };
    for (const auto& c : {Case{false, true, true}, Case{true, true, true}, Case{true, false, false}}) {
        if (c.stored) {
            StoreDataSet(DataSet(2, 7, c.cme_flag));
        }
        Make();
        m_pimpl->will_start();
        m_journal.Clear();
        m_pimpl->did_start();
        EXPECT_TRUE(m_seeding_on_worker);
        EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, c.stored ? 7 : 0);
        std::vector<std::string> expected = {"seeding.make", "seeding.Init"};
        if (c.services) {
            expected.push_back("cme.InitServices");
        }
        // The socket opens only now, with every service in place.
        expected.push_back("rest.listen");
        EXPECT_EQ(m_journal.Entries(), expected) << "stored " << c.stored << " cme " << c.cme_flag;
        Exit();
        adapter::persistency::PersistencyManager().ClearLTPVDatensatzData();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
        m_journal.Clear();
    }
}

// The stored data set's server flags hold from the start: a server it turns
// off is never started (the built-in set turns both on), one it turns on is.
TEST_F(DelegatePimplTest, StoredServerFlagsDecideWhichServersStart) {
    struct Case {
        bool cme;
        bool ecs;
    };
    for (const auto& c : {Case{true, false}, Case{false, true}, Case{false, false}, Case{true, true}}) {
        StoreDataSet(DataSet(2, 7, c.cme, c.ecs));
        StartUp();
        const std::string flags = "cme " + std::to_string(c.cme) + " ecs " + std::to_string(c.ecs);
        EXPECT_EQ(m_journal.IndexOf("cme.Start") >= 0, c.cme) << flags;
        EXPECT_EQ(m_journal.IndexOf("cme.InitServices") >= 0, c.cme) << flags;
        EXPECT_EQ(m_journal.IndexOf("scs.Start") >= 0, c.ecs) << flags;
        EXPECT_EQ(m_journal.IndexOf("scs.InitServices") >= 0, c.ecs) << flags;
        EXPECT_EQ(m_journal.IndexOf("cme.Stop"), -1) << flags;
        EXPECT_EQ(m_journal.IndexOf("scs.Stop"), -1) << flags;
        EXPECT_EQ(m_journal.Entries().back(), "rest.listen") << flags;
        // The vehicle's unchanged set changes nothing.
        m_journal.Clear();
        m_data_set_callback(DataSet(2, 7, c.cme, c.ecs));
        Drain();
        EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{}) << flags;
        Exit();
        adapter::persistency::PersistencyManager().ClearLTPVDatensatzData();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
        m_journal.Clear();
    }
}

TEST_F(DelegatePimplTest, MonitoringPassReportsTheCheckpointWhileHealthyAndAsksForTheStopOtherwise) {
    StartUp();
    m_pimpl->monitoring_loop_will_start();
    m_journal.Clear();
    m_pimpl->monitoring_loop_callback();
    m_pimpl->monitoring_loop_callback();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"checkpoint ZUL__OBRA1_Sys_Rudureve_01 6001 12",
                                                             "checkpoint ZUL__OBRA1_Sys_Rudureve_01 6001 12"}));

    // A job that runs past 5000 ms makes the queue unhealthy for good.
    async::IDispatchQueue::SharedQueue()->Sync([this] { m_now += 5001; }, __FILE__, __LINE__, {});
    m_journal.Clear();
    m_pimpl->monitoring_loop_callback();
    m_pimpl->monitoring_loop_callback();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"request_stop", "request_stop"}));
}

TEST_F(DelegatePimplTest, StateRequestsAreConfirmedAsTheStateAsks) {
    struct Case {
        const char* state;
        bool model_saves;
        bool statistic_saves;
        const char* answer;
        std::vector<std::string> saves;
        const char* message;
    };
    const Case cases[] = {
        {"kOn", true, true, "kSuccess", {}, "state == kOn"},
        {"kOff", true, true, "kGeneralError", {}, "state is not handled."},
        {"", true, true, "kGeneralError", {}, "state is not handled."},
        {"kPrepSD", true, true, "kSuccess", {"seeding.Save", "recorder.Save"}, text::kSyncToStorageSucceeded},
        {"kPrepSD",
         true,
         false,
         "kGeneralError",
         {"seeding.Save", "recorder.Save"},
         "Saving the charging statistic failed"},
        {"kPrepSD", false, true, "kGeneralError", {"seeding.Save", "recorder.Save"}, text::kSyncToStorageFailed},
    };
    StartUp();
    // The process is running when state management first asks.
    std::string previous = "kRunning";
    for (const auto& c : cases) {
        m_settings.model_saves = c.model_saves;
        m_settings.statistic_saves = c.statistic_saves;
        test_support::LogCapture capture;
        m_journal.Clear();
        EXPECT_EQ(Ask(c.state), c.answer) << c.state;
        EXPECT_EQ(m_journal.Entries(), c.saves) << c.state;
        EXPECT_TRUE(capture.Contains("Change of state requested from: " + previous + " to: " + c.state));
        EXPECT_TRUE(capture.Contains(c.message)) << c.message;
        // Logged right after the answer went out.
        const auto deadline = std::chrono::steady_clock::now() + milliseconds(2000);
        while (!capture.Contains(std::string("Sent ") + c.answer + " to ConfirmComponentState") &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(5));
        }
        EXPECT_TRUE(capture.Contains(std::string("Sent ") + c.answer + " to ConfirmComponentState"));
        EXPECT_EQ(m_pimpl->CurrentState(), c.state);
        previous = c.state;
    }
}

// Without a seeding object there is no model to save: a general error with
// no save failure reported; the statistic is saved all the same.
TEST_F(DelegatePimplTest, PrepareShutdownWithoutSeedingObjectIsAnError) {
    Make();
    m_pimpl->will_start();
    m_journal.Clear();
    test_support::LogCapture capture;
    EXPECT_EQ(Ask("kPrepSD"), "kGeneralError");
    EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{"recorder.Save"});
    EXPECT_TRUE(capture.Contains("state == kPrepSD"));
    EXPECT_FALSE(capture.Contains("SyncToStorage()"));
}

TEST_F(DelegatePimplTest, CodingDataSetsAreTakenOverByTheirVersion) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool taken_over;
        std::optional<std::string> message;
        std::size_t profiles;  // in the model the takeover resets
    };
    std::vector<std::uint8_t> other_values = DataSet(2, 3);
    other_values[2] = 5;
    std::vector<std::uint8_t> too_short = DataSet(2, 4);
    too_short.pop_back();
    // A takeover says that it drops the user's profiles, and how many.
    const std::string taken =
        std::string(text::kDataSetTakenOver) + ": the stored charging model was reset to the defaults of the new DS, ";
    const Case cases[] = {
        {too_short, false, std::nullopt, 0},
        {DataSet(3, 5), false, "Major Version has Changed - Initialize LTPV with last DS", 2},
        {DataSet(2, 2), false, "Minor Version has Changed - Initialize LTPV with last DS", 2},
        {DataSet(2, 3), false, std::nullopt, 2},  // equal to the current set
        {other_values, true, taken + "1 profile dropped", 1},
        {DataSet(2, 4), true, taken + "3 profiles dropped", 3},
        {DataSet(2, 4), true, taken + "0 profiles dropped", 0},
    };
    for (const auto& c : cases) {
        m_settings.profiles = c.profiles;
        StoreDataSet(DataSet(2, 3));
        StartUp();
        m_journal.Clear();
        test_support::LogCapture capture;
        m_data_set_callback(c.bytes);
        Drain();
        const auto stored_set = StoredDataSet();
        if (c.taken_over) {
            EXPECT_EQ(stored_set, c.bytes);
            EXPECT_EQ(m_journal.Entries(),
                      (std::vector<std::string>{"cme.RemoveServices", "seeding.destroy", "seeding.make",
                                                "seeding.Init defaults", "cme.InitServices"}));
            EXPECT_TRUE(basic_functions::ltpv::CurrentParameter() ==
                        basic_functions::ltpv::CreateParameter(c.bytes).first);
        } else {
            EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{});
        }
        if (c.message) {
            EXPECT_TRUE(capture.Contains(*c.message)) << *c.message;
        } else {
            EXPECT_FALSE(capture.Contains("Version")) << "logged a version verdict";
        }
        Exit();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
    }
}

TEST_F(DelegatePimplTest, DataSetBeforeTheFirstSeedingIsComparedWithTheStoredOne) {
    const auto stored = DataSet(2, 3);
    StoreDataSet(stored);
    Make();
    m_pimpl->will_start();
    // Differs from the built-in default (2.0), equals what is stored.
    m_data_set_callback(stored);
    m_journal.Clear();
    m_pimpl->did_start();
    Drain();
    EXPECT_EQ(m_journal.Entries(),
              (std::vector<std::string>{"seeding.make", "seeding.Init", "cme.InitServices", "rest.listen"}))
        << "the stored profiles were reset";
}

TEST_F(DelegatePimplTest, TakenOverServerFlagsStartAndStopTheServers) {
    StartUp();
    m_journal.Clear();
    m_data_set_callback(DataSet(2, 1, false, true));
    Drain();
    // Turned off, its service is not found from then on, as at a start under
    // that set; 503 is for the process's stop.
    EXPECT_GE(m_journal.IndexOf("cme.Withdraw"), 0);
    EXPECT_EQ(m_journal.IndexOf("cme.Stop"), -1);
    m_journal.Clear();
    m_data_set_callback(DataSet(2, 2, true, true));
    Drain();
    // The charging server started by the takeover gets its services once seeded.
    EXPECT_GE(m_journal.IndexOf("cme.Start"), 0);
    EXPECT_GE(m_journal.IndexOf("cme.InitServices"), 0);
}

// The data set in force stays stored: a start without it would take the
// vehicle's unchanged set over again and clear the model built since. The
// providers that served are forgotten, as from the factory.
TEST_F(DelegatePimplTest, ResetOfTheEnvironmentForgetsTheStoredModelAndKeepsTheDataSet) {
    const auto stored = DataSet(2, 3);
    StoreDataSet(stored);
    StartUp();
    m_pimpl->GetPersistencyManager().SaveChargingManagementExtended("model", true);
    m_journal.Clear();
    const int resumed = FakeVehicleServices::s_queue_resumed;
    const int forgotten = FakeVehicleServices::s_providers_forgotten;
    m_pimpl->ResetChargingManagementExtended();
    EXPECT_EQ(FakeVehicleServices::s_providers_forgotten, forgotten + 1);
    Drain();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"cme.RemoveServices", "seeding.destroy", "seeding.make",
                                                             "seeding.Init defaults", "cme.InitServices"}));
    // A plug state kept while the queue was paused goes out now.
    EXPECT_EQ(FakeVehicleServices::s_queue_resumed, resumed + 1);
    EXPECT_FALSE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second);
    EXPECT_EQ(StoredDataSet(), stored);
    EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 3);
}

// What a process killed during a takeover leaves must start as the takeover
// would have made it: the stored model goes before the new set is stored, both
// before the reset job runs. A set that cannot be stored leaves the set before
// in force, without a model: the next start takes the vehicle's set over again.
TEST_F(DelegatePimplTest, TakeoverRemovesTheStoredModelBeforeItStoresTheSet) {
    using Stored = std::pair<bool, std::optional<std::vector<std::uint8_t>>>;  // a model, the set
    const auto before = DataSet(2, 3);
    const auto taken = DataSet(2, 4);
    for (const bool set_fails : {false, true}) {
        SCOPED_TRACE(set_fails ? "the set cannot be stored" : "both steps done");
        StoreDataSet(before);
        StartUp();
        ASSERT_TRUE(m_pimpl->GetPersistencyManager().SaveChargingManagementExtended("model", true));
        std::optional<Stored> at_reset;
        m_settings.on_cme_remove = [&] {
            if (!at_reset) {  // read by the reset job, before its own removal
                at_reset = Stored(adapter::persistency::PersistencyManager().GetChargingManagementExtended().second,
                                  StoredDataSet());
            }
        };
        {
            // Until the process is gone: a later sync would store the set after all.
            std::optional<test_support::FileSizeLimit> full;
            if (set_fails) {
                full.emplace(taken.size() - 1);
            }
            m_data_set_callback(taken);
            Drain();
            EXPECT_EQ(at_reset, Stored(false, set_fails ? before : taken));
            m_settings.on_cme_remove = nullptr;
            Exit();
        }
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
        if (set_fails) {
            StartUp();
            EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 3);
            m_data_set_callback(taken);
            Drain();
            EXPECT_EQ(StoredDataSet(), taken) << "not taken over again";
            Exit();
            basic_functions::ltpv::SetCurrentParameter(Parameter{});
        }
    }
}

// Once a set is taken over, the model in memory is the old one until the reset
// job drops it; a kPrepSD meanwhile must not store it again next to the new set.
TEST_F(DelegatePimplTest, PrepareShutdownBeforeTheTakeoverResetSavesNoOutdatedModel) {
    StoreDataSet(DataSet(2, 3));
    StartUp();
    ASSERT_TRUE(m_pimpl->GetPersistencyManager().SaveChargingManagementExtended("model", true));
    m_journal.Clear();
    // The reset job is refused while the queue is paused: it never runs before the kPrepSD.
    async::IDispatchQueue::SharedQueue()->SetPause(true, false);
    m_data_set_callback(DataSet(2, 4));
    async::IDispatchQueue::SharedQueue()->SetPause(false, false);
    test_support::LogCapture capture;
    EXPECT_EQ(Ask("kPrepSD"), "kSuccess");
    EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{"recorder.Save"});
    EXPECT_TRUE(capture.Contains("Charging model not saved: the reset on its way drops it"));
    EXPECT_FALSE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second);
}

// A model whose write failed on the storage stays pending there, and the
// statistic's save writes it again when it can: kPrepSD answers what the
// storage holds then, and the stop calls the model's changes lost only when
// they are.
TEST_F(DelegatePimplTest, PrepareShutdownAnswersWhatTheStorageHolds) {
    struct Case {
        const char* fault;
        bool changed;  // the model since it was seeded
        const char* answer;
    };
    const Case cases[] = {
        {"the model's write fails once", true, "kSuccess"},
        {"a folder in the model's place", true, "kGeneralError"},
        {"a folder in the model's place", false, "kGeneralError"},
    };
    namespace cme = basic_functions::charging_management_extended_model;
    const std::filesystem::path model =
        m_root.Path() / adapter::persistency::kStoragePort / adapter::persistency::kKeyChargingManagementExtended;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.changed ? ", changed" : ", unchanged"));
        const bool once = std::string(c.fault) == "the model's write fails once";
        std::optional<rlim_t> limit;
        Make([&limit](Seams& seams) {
            seams.make_seeding_object = [&limit](const Parameter& parameter, Environment* environment) {
                return std::make_unique<LimitedSeeding>(ProcessSeams().make_seeding_object(parameter, environment),
                                                        limit);
            };
        });
        m_pimpl->will_start();
        m_pimpl->did_start();
        async::IDispatchQueue::SharedQueue()->Sync(
            [&c] {
                if (!c.changed) {
                    return;
                }
                auto* store = cme::ChargingManagementExtendedModel::Instance();
                auto profile = std::make_shared<cme::ChargingProfileElement>("");
                profile->SetCustomName("made before kPrepSD");
                store->GetResource<cme::ChargingProfileElement>().Add(profile);
                store->NotifyObservers<cme::ChargingProfileElement>(basic_functions::model::ObserverCallback::Add,
                                                                    profile->GetID());
            },
            __FILE__, __LINE__, {});
        if (once) {
            limit = 16;  // bytes, fewer than any model
        } else {
            std::filesystem::create_directories(model / "inner");
        }
        test_support::LogCapture capture;
        EXPECT_EQ(Ask("kPrepSD"), c.answer);
        EXPECT_TRUE(capture.Contains(std::string("WriteToKvs operation failed. exception e.what() = key ") +
                                     adapter::persistency::kKeyChargingManagementExtended + " not written: "));
        EXPECT_EQ(capture.Contains("Charging model on the storage after all"), once);
        // On the disk, where the next start reads it.
        EXPECT_EQ(std::filesystem::is_regular_file(model), once);
        if (once) {
            EXPECT_NE(test_support::TemporaryStorageRoot::ReadFile(model).find("made before kPrepSD"),
                      std::string::npos);
        }
        m_pimpl->will_terminate_ara();
        EXPECT_EQ(capture.Contains("Charging model changes since the last kPrepSD are lost at this stop"),
                  c.changed && !once);
        Exit();
        std::filesystem::remove_all(model);
    }
}

TEST_F(DelegatePimplTest, StopAndExitRunInOrderAndSaveTheStatisticWhileStorageExists) {
    StartUp();
    m_journal.Clear();
    test_support::LogCapture capture;
    m_pimpl->will_terminate_ara();
    EXPECT_EQ(m_journal.Entries(),
              (std::vector<std::string>{"vehicle.StopDeliveries", "cme.Stop", "cme.RemoveServices", "scs.Stop",
                                        "scs.RemoveServices", "seeding.destroy", "diag.Stop"}));
    EXPECT_TRUE(capture.Contains("> zul exiting."));
    EXPECT_EQ(m_pimpl->ExecutionClient().ReportedStates().back(), ara::exec::ApplicationState::kTerminating);

    m_journal.Clear();
    m_pimpl.reset();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"vehicle.StopDeliveries", "recorder.destroy"}));
    EXPECT_EQ(adapter::persistency::PersistencyManager().GetSmartChargingStatistic().first, "statistic at exit");
}

// A stop that throws a system error says so on standard output, and the
// server is released all the same; the other server's stop goes on.
TEST_F(DelegatePimplTest, ServerWhoseStopThrowsIsReportedAndReleased) {
    for (const std::string failing : {"cme", "scs"}) {
        SCOPED_TRACE(failing);
        m_settings.stop_throws = failing;
        StartUp();
        m_journal.Clear();
        testing::internal::CaptureStdout();
        m_pimpl->will_terminate_ara();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            out.rfind(std::string(text::kStopThrowed) + "\nCaught system_error with code generic:9 meaning close: ", 0),
            0u)
            << out;
        EXPECT_GE(m_journal.IndexOf("scs.Stop"), 0);
        m_journal.Clear();
        Exit();
        EXPECT_EQ(m_journal.IndexOf("cme.Stop"), -1) << "stopped once only";
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
    }
}

TEST_F(DelegatePimplTest, ServerThatFailsToStartIsLoggedAndLeftOut) {
    m_settings.fail_cme_start = true;
    test_support::LogCapture capture;
    StartUp();
    EXPECT_TRUE(capture.Contains("ChargingManagementExtended NARO Server Start failed with exception:\nport taken"));
    EXPECT_EQ(m_journal.IndexOf("cme.InitServices"), -1);
    m_journal.Clear();
    m_pimpl->will_terminate_ara();
    EXPECT_EQ(m_journal.IndexOf("cme.Stop"), -1);
}

// A socket that cannot be opened (the port in use) leaves the process running
// without its REST services, with one error line.
TEST_F(DelegatePimplTest, RestSocketThatCannotOpenIsOneErrorLine) {
    m_settings.fail_listen = true;
    test_support::LogCapture capture;
    StartUp();
    std::vector<std::string> errors;
    for (const auto& record : capture.Records()) {
        if (record.level == ara::log::LogLevel::kError) {
            errors.push_back(record.text);
        }
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("REST services not served, the process goes on without them: naro: cannot listen on "
                             "[::1]:8080: Address already in use; set NARO_LISTEN"),
              std::string::npos)
        << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos);
}

// Settings made unusable after the start leave that server out, logged, as a
// start that fails does.
TEST_F(DelegatePimplTest, ServerWhoseSettingsAreRefusedIsLoggedAndLeftOut) {
    m_settings.refuse_cme_settings = true;
    test_support::LogCapture capture;
    StartUp();
    EXPECT_TRUE(
        capture.Contains("ChargingManagementExtended NARO Server Start failed with exception: REST "
                         "configuration /etc/naro_config.json refused: unknown setting \"adress\""));
    EXPECT_EQ(m_journal.IndexOf("cme.Start"), -1);
    EXPECT_GE(m_journal.IndexOf("scs.InitServices"), 0);
}

// A failed install is logged and leaves the services uninstalled, so the next
// reset installs them.
TEST_F(DelegatePimplTest, FailedServiceInstallIsLoggedAndTriedAgainByTheNextReset) {
    m_settings.cme_init_failures = 1;
    test_support::LogCapture capture;
    StartUp();
    EXPECT_TRUE(capture.Contains("ChargingManagementExtended InitServices failed with exception:\naddress in use"));
    m_journal.Clear();
    m_pimpl->ResetChargingManagementExtended();
    Drain();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"seeding.destroy", "seeding.make", "seeding.Init defaults",
                                                             "cme.InitServices"}));
    m_journal.Clear();
    m_pimpl->will_terminate_ara();
    EXPECT_GE(m_journal.IndexOf("cme.RemoveServices"), 0);
}

// A coding data set equal to the current one that arrives while a reset job
// has withdrawn the services leaves their install to the reset job: installing
// them itself would wait for the paused queue while holding the seeding mutex
// that the reset job waits for.
TEST_F(DelegatePimplTest, EqualDataSetDuringAResetLeavesTheInstallToTheResetJob) {
    const auto stored = DataSet(2, 3);
    StoreDataSet(stored);
    StartUp();
    posix::NamedThread delivery;
    m_settings.on_cme_remove = [&] {
        // Takes the seeding mutex, then waits for the server mutex that the
        // reset job holds until this returns.
        delivery = posix::NamedThread("delivery", [&] { m_data_set_callback(stored); });
        std::this_thread::sleep_for(milliseconds(50));
    };
    m_journal.Clear();
    m_pimpl->ResetChargingManagementExtended();
    Drain();
    delivery.join();
    Drain();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"cme.RemoveServices", "seeding.destroy", "seeding.make",
                                                             "seeding.Init defaults", "cme.InitServices"}));
    m_settings.on_cme_remove = nullptr;  // the exit takes the services down once more
}

/// The diagnostic service with its profiles reset going to the environment.
class ServiceDiagnostics final : public Diagnostics {
public:
    explicit ServiceDiagnostics(std::function<bool()> reset) : m_service(std::move(reset)) {}
    void Start() override { m_service.Start(); }
    void Stop() override { m_service.Stop(); }
    void SetAllDtcsPassed() override { m_service.SetAllDtcsPassed(); }

private:
    ::adapter::diag::DiagnoseService m_service;
};

// Each Start of the profiles routine is answered at once and posts one reset;
// a reset drops the ones still waiting behind it, a later Start resets again.
TEST_F(DelegatePimplTest, DiagnosticProfilesResetIsAnsweredAtOnceAndWaitingResetsCollapse) {
    ac::com::runtime::Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    Make([this](Seams& seams) {
        seams.make_diagnostics = [this] {
            return std::make_unique<ServiceDiagnostics>([this] { return m_pimpl->ResetChargingManagementExtended(); });
        };
    });
    m_pimpl->will_start();
    m_pimpl->did_start();
    Drain();
    zul::com_testing::Test_client routine("qel::services::diag::r_0301::RoutineService_ToskResetChargingProfiles", "1");
    const auto start = [&routine] {
        return routine
            .call(2, ac::com::cpp_binding::proxy::encode_arguments(std::map<std::string, std::string>{},
                                                                   std::array<unsigned char, 3>{}))
            .kind;
    };
    const std::vector<std::string> one_reset = {"cme.RemoveServices", "seeding.destroy", "seeding.make",
                                                "seeding.Init defaults", "cme.InitServices"};

    QueueHold hold;
    m_journal.Clear();
    EXPECT_EQ(start(), ac::com::runtime::Reply::Kind::ok);
    EXPECT_EQ(start(), ac::com::runtime::Reply::Kind::ok);
    EXPECT_TRUE(m_journal.Entries().empty()) << "answered before the reset ran";
    hold.Release();
    Drain();
    EXPECT_EQ(m_journal.Entries(), one_reset);

    m_journal.Clear();
    EXPECT_EQ(start(), ac::com::runtime::Reply::Kind::ok);
    Drain();
    EXPECT_EQ(m_journal.Entries(), one_reset);
}

// Requests that wait together take effect in one rebuild: the model runs on
// the set that came last, which stays stored.
TEST_F(DelegatePimplTest, WaitingResetsTakeEffectInTheOrderTheyCame) {
    const auto taken_over = DataSet(2, 4, false, true);
    for (const bool reset_first : {true, false}) {
        SCOPED_TRACE(reset_first ? "environment's reset first" : "takeover first");
        StoreDataSet(DataSet(2, 3));
        StartUp();
        m_pimpl->GetPersistencyManager().SaveChargingManagementExtended("model", true);
        m_journal.Clear();
        {
            QueueHold hold;
            if (reset_first) {
                m_pimpl->ResetChargingManagementExtended();
            }
            m_data_set_callback(taken_over);
            if (!reset_first) {
                m_pimpl->ResetChargingManagementExtended();
            }
        }
        Drain();
        EXPECT_TRUE(basic_functions::ltpv::CurrentParameter() ==
                    basic_functions::ltpv::CreateParameter(taken_over).first);
        EXPECT_EQ(StoredDataSet(), taken_over);
        EXPECT_FALSE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second);
        // The charging server follows the set in force: withdrawn, and not served again.
        EXPECT_GE(m_journal.IndexOf("cme.Withdraw"), 0);
        EXPECT_EQ(m_journal.IndexOf("cme.InitServices"), -1);
        EXPECT_GE(m_journal.IndexOf("seeding.Init defaults"), 0);
        Exit();
        adapter::persistency::PersistencyManager().ClearLTPVDatensatzData();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
    }
}

// A data set that waits behind a takeover is checked against that one, the
// set in force once it has run.
TEST_F(DelegatePimplTest, WaitingTakeoverIsCheckedAgainstTheOneBeforeIt) {
    StoreDataSet(DataSet(2, 3));
    StartUp();
    test_support::LogCapture capture;
    {
        QueueHold hold;
        m_data_set_callback(DataSet(2, 5));
        m_data_set_callback(DataSet(2, 4));
    }
    Drain();
    EXPECT_TRUE(capture.Contains("Minor Version has Changed - Initialize LTPV with last DS"));
    EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 5);
    EXPECT_EQ(StoredDataSet(), DataSet(2, 5));
}

// The environment's reset asked for while a rebuild runs (here from inside
// its seeding) is already done by it, whether a takeover or the same reset.
TEST_F(DelegatePimplTest, ResetAskedForWhileAResetRunsIsDoneByIt) {
    struct Case {
        bool takeover_runs;
        std::uint8_t minor;
    };
    for (const auto& c : {Case{true, 4}, Case{false, 3}}) {
        SCOPED_TRACE(c.takeover_runs ? "during a takeover" : "during the environment's reset");
        StoreDataSet(DataSet(2, 3));
        StartUp();
        m_journal.Clear();
        m_settings.on_seeding_init = [this] { m_pimpl->ResetChargingManagementExtended(); };
        if (c.takeover_runs) {
            m_data_set_callback(DataSet(2, 4));
        } else {
            m_pimpl->ResetChargingManagementExtended();
        }
        Drain();
        const auto entries = m_journal.Entries();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "seeding.make"), 1);
        EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, c.minor);
        EXPECT_EQ(StoredDataSet(), DataSet(2, c.minor));
        EXPECT_EQ(entries.back(), "cme.InitServices");
        Exit();
        basic_functions::ltpv::SetCurrentParameter(Parameter{});
    }
}

// Queue jobs reach the recorder: the statistic reset replaces it between two
// jobs, never under one that runs.
TEST_F(DelegatePimplTest, StatisticResetWaitsForTheRunningJob) {
    StartUp();
    m_journal.Clear();
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    async::IDispatchQueue::SharedQueue()->Async(__FILE__, __LINE__,
                                                [&started, released, this] {
                                                    started.set_value();
                                                    released.wait();
                                                    m_journal.Add("job uses the recorder");
                                                },
                                                {});
    started.get_future().wait();
    const auto accepted = async::SerialDispatchQueue::JobCounter();
    posix::NamedThread reset("reset", [this] { m_pimpl->ResetSmartChargingStatistic(); });
    // Either the reset waits for the queue or it has gone ahead without it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (async::SerialDispatchQueue::JobCounter() == accepted && m_journal.IndexOf("recorder.destroy") < 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    release.set_value();
    reset.join();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"scs.RemoveServices", "job uses the recorder",
                                                             "recorder.destroy", "recorder.make", "scs.InitServices"}));
    EXPECT_FALSE(m_pimpl->GetPersistencyManager().GetSmartChargingStatistic().second);
}

// From the start of the stop no coding data set is taken over, so nothing the
// stop takes down is made again; a reset asked for meanwhile forgets the
// stored model without seeding a new one.
TEST_F(DelegatePimplTest, StopRefusesTakeoversFromItsStart) {
    StoreDataSet(DataSet(2, 3, false, true));
    StartUp();
    m_pimpl->GetPersistencyManager().SaveChargingManagementExtended("model", true);
    m_pimpl->will_terminate_ara();
    m_journal.Clear();
    m_data_set_callback(DataSet(2, 4, true, true));
    Drain();
    EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{});
    EXPECT_EQ(StoredDataSet(), DataSet(2, 3, false, true));

    m_pimpl->ResetChargingManagementExtended();
    Drain();
    EXPECT_EQ(m_journal.IndexOf("seeding.make"), -1);
    EXPECT_FALSE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second);
    EXPECT_EQ(StoredDataSet(), DataSet(2, 3, false, true));
}

// A reset answers only once the stored model is gone. One that cannot
// remove it is refused and changes nothing: no job, the model in memory and
// on the medium as before, as a process killed at once finds it, whether the
// storage refused the removal, the folder's flush failed after the file was
// deleted (written again then), or the folder was moved away (and back
// before the next start). Tried again with the storage as it should be, it
// resets.
TEST_F(DelegatePimplTest, ResetThatCannotRemoveTheStoredModelIsRefusedAndChangesNothing) {
    StoreDataSet(DataSet(2, 3));
    const auto port = m_root.Path() / adapter::persistency::kStoragePort;
    const auto model = port / adapter::persistency::kKeyChargingManagementExtended;
    for (const char* fault : {"immutable folder", "folder flush fails once", "folder moved away"}) {
        SCOPED_TRACE(fault);
        StartUp();
        ASSERT_TRUE(m_pimpl->GetPersistencyManager().SaveChargingManagementExtended("model", true));
        m_journal.Clear();
        {
            const std::string f = fault;
            std::optional<test_support::ImmutableFolder> frozen;
            if (f == "immutable folder" && !frozen.emplace(port).Applied()) {
                Exit();
                continue;  // no folder can be made immutable here (needs root and ext4 or the like)
            }
            std::optional<test_support::FailingFolderFlush> failing;
            if (f == "folder flush fails once") {
                failing.emplace(EIO);
            }
            if (f == "folder moved away") {
                std::filesystem::rename(port, m_root.Path() / "moved");
            }
            test_support::LogCapture capture;
            const int forgotten = FakeVehicleServices::s_providers_forgotten;
            EXPECT_FALSE(m_pimpl->ResetChargingManagementExtended());
            Drain();
            EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{});
            EXPECT_EQ(FakeVehicleServices::s_providers_forgotten, forgotten) << "providers forgotten, nothing reset";
            EXPECT_TRUE(capture.Contains("Charging model not reset: its stored copy cannot be removed"));
            if (f == "folder moved away") {
                std::filesystem::rename(m_root.Path() / "moved", port);
            }
        }
        EXPECT_EQ(test_support::TemporaryStorageRoot::ReadFile(model), "model");
        Exit();
        EXPECT_EQ(adapter::persistency::PersistencyManager().GetChargingManagementExtended().first, "model");
    }
    StartUp();
    m_journal.Clear();
    EXPECT_TRUE(m_pimpl->ResetChargingManagementExtended());
    EXPECT_FALSE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second)
        << "removed before the answer";
    Drain();
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"cme.RemoveServices", "seeding.destroy", "seeding.make",
                                                             "seeding.Init defaults", "cme.InitServices"}));
}

// Between a reset answered as done and its rebuild, a kPrepSD saves the
// statistic but not the model the rebuild drops, whose stored copy is gone:
// a process ended then starts as the reset leaves it.
TEST_F(DelegatePimplTest, PrepareShutdownBeforeTheResetRunsSavesNoModel) {
    StartUp();
    ASSERT_TRUE(m_pimpl->GetPersistencyManager().SaveChargingManagementExtended("model", true));
    m_journal.Clear();
    test_support::LogCapture capture;
    std::optional<QueueHold> before_prepare(std::in_place);
    const auto accepted = async::SerialDispatchQueue::JobCounter();
    auto answer = test_support::Async("kprepsd-ask", [this] { return Ask("kPrepSD"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (async::SerialDispatchQueue::JobCounter() == accepted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_GT(async::SerialDispatchQueue::JobCounter(), accepted) << "kPrepSD's job not queued";
    QueueHold before_reset;
    EXPECT_TRUE(m_pimpl->ResetChargingManagementExtended());
    before_prepare.reset();
    EXPECT_EQ(answer.get(), "kSuccess");
    EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{"recorder.Save"});
    EXPECT_TRUE(capture.Contains("Charging model not saved: the reset on its way drops it"));
    EXPECT_FALSE(adapter::persistency::PersistencyManager().GetChargingManagementExtended().second);
    before_reset.Release();
    Drain();
    EXPECT_GE(m_journal.IndexOf("seeding.make"), 0);
}

// kPrepSD whose job a takeover's rebuild drops from the queue, or which the
// paused queue refuses while the rebuild runs, waits for the rebuild and
// then stores the model it made and the statistic.
TEST_F(DelegatePimplTest, PrepareShutdownDuringARebuildWaitsForItAndStores) {
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "queued behind the rebuild" : "asked for while the rebuild runs");
        StoreDataSet(DataSet(2, 3));
        StartUp();
        test_support::LogCapture capture;
        m_journal.Clear();
        test_support::NamedAsync<std::string> answer;
        if (queued) {
            QueueHold hold;
            m_data_set_callback(DataSet(2, 4));
            const auto accepted = async::SerialDispatchQueue::JobCounter();
            answer = test_support::Async("kprepsd-ask", [this] { return Ask("kPrepSD"); });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (async::SerialDispatchQueue::JobCounter() == accepted &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(milliseconds(1));
            }
            ASSERT_GT(async::SerialDispatchQueue::JobCounter(), accepted) << "kPrepSD's job not queued";
        } else {
            // On the worker, as the rebuild begins: the queue is paused, and
            // the rebuild goes on once kPrepSD has found it so.
            std::promise<void> asked;
            m_settings.on_cme_remove = [this, &answer, &capture, &asked] {
                answer = test_support::Async("kprepsd-ask", [this] { return Ask("kPrepSD"); });
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!capture.Contains("Refused by the queue, which a rebuild of the charging model keeps paused") &&
                       !capture.Contains("Sent kGeneralError") && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(milliseconds(1));
                }
                asked.set_value();
            };
            m_data_set_callback(DataSet(2, 4));
            ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
        }
        EXPECT_EQ(answer.get(), "kSuccess");
        m_settings.on_cme_remove = {};  // the rebuild has run
        const long rebuilt = m_journal.IndexOf("seeding.Init defaults");
        EXPECT_GE(rebuilt, 0);
        EXPECT_GT(m_journal.IndexOf("seeding.Save"), rebuilt);
        EXPECT_GT(m_journal.IndexOf("recorder.Save"), rebuilt);
        EXPECT_FALSE(capture.Contains("Charging model not saved"));
        EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 4);
        Forget();
    }
}

// A stored data set that cannot be read (cut short, a folder in its place):
// the vehicle's set is taken over without removing the stored model, which
// the rebuild reads under it (after storing the model in memory, when it
// changed); one that breaks the set's limits is kept aside instead.
TEST_F(DelegatePimplTest, VehiclesSetInPlaceOfAnUnreadableOneKeepsTheStoredModel) {
    struct Case {
        const char* name;
        bool folder;                        // in place of the stored set, else 40 of its bytes
        bool changed;                       // the model in memory changed since the start
        std::optional<std::string> breach;  // of the model read under the vehicle's set
    };
    const Case cases[] = {
        {"cut short", false, false, std::nullopt},
        {"a folder", true, false, std::nullopt},
        {"changed since the start", false, true, std::nullopt},
        {"too many profiles", false, false, "9 charging profiles, more than the 8 (TooManyProfiles)"},
    };
    const auto vehicle = DataSet(2, 3);
    const auto port = m_root.Path() / adapter::persistency::kStoragePort;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder) {
            std::filesystem::create_directories(port / adapter::persistency::kKeyLTPVDatensatz / "inner");
        } else {
            StoreDataSet(std::vector<std::uint8_t>(vehicle.begin(), vehicle.begin() + 40));
        }
        adapter::persistency::PersistencyManager().SaveChargingManagementExtended("model", true);
        m_settings.changed = c.changed;
        StartUp();
        EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 0) << "the built-in set stands in";
        m_settings.breach = c.breach;
        m_journal.Clear();
        test_support::LogCapture capture;
        m_data_set_callback(vehicle);
        Drain();
        EXPECT_EQ(StoredDataSet(), vehicle);
        EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 3);
        std::vector<std::string> expected = {"cme.RemoveServices", "seeding.destroy", "seeding.make", "seeding.Init"};
        if (c.changed) {
            expected.insert(expected.begin() + 1, "seeding.Save");
        }
        if (c.breach) {
            expected.insert(expected.end(), {"seeding.destroy", "seeding.make", "seeding.Init defaults"});
        }
        expected.push_back("cme.InitServices");
        EXPECT_EQ(m_journal.Entries(), expected);
        EXPECT_FALSE(capture.Contains("Save new DS")) << "taken over as a change";
        const auto stored = m_pimpl->GetPersistencyManager().GetChargingManagementExtended();
        EXPECT_EQ(stored.second, !c.breach) << "the stored model";
        if (c.breach) {
            EXPECT_TRUE(
                capture.Contains("Stored value of key dataset_ChargingManagementExtended refused (does not fit "
                                 "the coding data set taken over: " +
                                 *c.breach + "); kept aside as "));
        } else {
            EXPECT_TRUE(capture.Contains("the stored charging model kept"));
        }
        // Taken over once: a later set is a change, which resets.
        m_journal.Clear();
        m_data_set_callback(DataSet(2, 4));
        Drain();
        EXPECT_FALSE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second);
        Forget();
        m_settings = FakeSettings{};
    }
}

// No stored data set, but a copy of it kept aside at an earlier start that
// ended before the vehicle's set was stored in its place (killed, or the store
// failed): with a model stored beside it, the vehicle's set is taken for the
// set that could not be read, the model kept. Without a copy of the set, or
// without a model, it is a change, as on a first start.
TEST_F(DelegatePimplTest, VehiclesSetAfterAStartThatKeptTheSetAsideKeepsTheStoredModel) {
    struct Case {
        const char* name;
        const char* copy;  // the entry in the port folder, none when empty
        bool folder;       // the copy is a folder
        bool model;        // a model stored
        bool kept;         // the vehicle's set keeps the stored model
    };
    const Case cases[] = {
        {"the set kept aside", "dataset_ds_ltpv.damaged-20261216T043000.000000000Z", false, true, true},
        {"a folder in its place kept aside", "dataset_ds_ltpv.damaged-20261216T043000.000000000Z", true, true, true},
        {"nothing kept aside", "", false, true, false},
        {"only the model's copy kept aside", "dataset_ChargingManagementExtended.damaged-20261216T043000.000000000Z",
         false, true, false},
        {"no model beside the copy", "dataset_ds_ltpv.damaged-20261216T043000.000000000Z", false, false, false},
    };
    const auto vehicle = DataSet(2, 3);
    const auto port = m_root.Path() / adapter::persistency::kStoragePort;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.model) {
            adapter::persistency::PersistencyManager().SaveChargingManagementExtended("model", true);
        }
        if (c.folder) {
            std::filesystem::create_directories(port / c.copy / "inner");
        } else if (*c.copy != '\0') {
            std::filesystem::create_directories(port);
            test_support::TemporaryStorageRoot::WriteFile(port / c.copy, "cut short");
        }
        StartUp();
        test_support::LogCapture capture;
        m_data_set_callback(vehicle);
        Drain();
        EXPECT_EQ(StoredDataSet(), vehicle);
        EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 3);
        EXPECT_EQ(capture.Contains("the stored charging model kept"), c.kept);
        EXPECT_EQ(capture.Contains("Save new DS"), !c.kept) << "taken over as a change";
        EXPECT_EQ(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second, c.kept) << "the model";
        Forget();
    }
}

// A stored model is judged at the start only when the digest stored beside
// it names another set than the one in force (a kill between a takeover's
// store of the set and the rebuild that judges the model): one that breaks
// that set is kept aside and its defaults seeded before the REST services
// serve it. A model made under the set in force, or stored by an earlier
// build without a digest, is imported whole, whatever its counts: the writes
// do not bound all that the set names. A set that stands in for one that
// could not be read judges nothing: the vehicle's set does.
TEST_F(DelegatePimplTest, StartJudgesOnlyAStoredModelMadeUnderAnotherSet) {
    const std::string breach = kTooManyProfiles;
    const auto stored = DataSet(2, 3);
    struct Case {
        const char* name;
        std::optional<std::size_t> stored_set;  // the stored set's bytes, none for none
        std::optional<std::string> made_under;  // the digest beside the model, none for none
        std::optional<std::string> breach;
        bool kept_aside;
    };
    const Case cases[] = {
        {"made under the stored set", 73, MadeUnder(stored), breach, false},
        {"stored by an earlier build", 73, std::nullopt, breach, false},
        {"made under the built-in set, nothing stored", std::nullopt, MadeUnder(DataSet(2, 0)), breach, false},
        {"made under another set, fits", 73, MadeUnder(DataSet(2, 2)), std::nullopt, false},
        {"made under another set, breaks the stored set", 73, MadeUnder(DataSet(2, 2)), breach, true},
        {"no digest readable beside it", 73, "not a digest", breach, true},
        {"made under another set, the built-in set in force", std::nullopt, MadeUnder(stored), breach, true},
        {"the built-in set stands in", 40, MadeUnder(DataSet(2, 2)), breach, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored_set) {
            StoreDataSet(std::vector<std::uint8_t>(stored.begin(), stored.begin() + static_cast<long>(*c.stored_set)));
        }
        StoreModel(c.made_under);
        m_settings.breach = c.breach;
        m_journal.Clear();
        test_support::LogCapture capture;
        StartUp();
        const auto entries = m_journal.Entries();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "seeding.make"), c.kept_aside ? 2 : 1)
            << "seeded again with the defaults";
        if (c.kept_aside) {
            EXPECT_GT(m_journal.IndexOf("cme.InitServices"), m_journal.IndexOf("seeding.destroy"))
                << "served before it was kept aside";
        }
        EXPECT_EQ(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second, !c.kept_aside);
        EXPECT_EQ(capture.Contains("Stored value of key dataset_ChargingManagementExtended refused (does not fit the "
                                   "coding data set in force: " +
                                   breach + "); kept aside as "),
                  c.kept_aside);
        Forget();
    }
}

// What kPrepSD stores is what the next start serves: the digest of the set in
// force goes beside the model, which is then imported whole, also where it
// holds more than that set's limits.
TEST_F(DelegatePimplTest, ModelStoredAtPrepareShutdownIsImportedWholeAtTheNextStart) {
    const auto stored = DataSet(2, 3);
    for (const bool set_stored : {true, false}) {
        SCOPED_TRACE(set_stored ? "a stored set" : "the built-in set");
        if (set_stored) {
            StoreDataSet(stored);
        }
        Make([](Seams& seams) { seams.make_seeding_object = ProcessSeams().make_seeding_object; });
        m_pimpl->will_start();
        m_pimpl->did_start();
        ASSERT_EQ(Ask("kPrepSD"), "kSuccess");
        EXPECT_EQ(adapter::persistency::PersistencyManager().GetChargingManagementExtendedDataSet(),
                  MadeUnder(set_stored ? stored : DataSet(2, 0)));
        Exit();
        m_settings.breach = "21 charging timers, more than the 18 the coding data set allows (TooManyTimers)";
        test_support::LogCapture capture;
        m_journal.Clear();
        StartUp();
        const auto entries = m_journal.Entries();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "seeding.make"), 1) << "seeded again with the defaults";
        EXPECT_TRUE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second);
        EXPECT_FALSE(capture.Contains("refused"));
        Forget();
        m_settings = FakeSettings{};
    }
}

// Standing in for a set that could not be read, the built-in set judges
// nothing; the vehicle's set, taken over, imports a model made under that very
// set whole, judges one made under another (or of unknown origin) and keeps
// it aside when it breaks the set. A vehicle's set equal to the built-in one
// is taken over too: stored, and the model judged by it.
TEST_F(DelegatePimplTest, VehiclesSetInPlaceOfAnUnreadableOneJudgesOnlyAModelMadeUnderAnother) {
    const std::string breach = kTooManyProfiles;
    const auto vehicle = DataSet(2, 3);
    const auto built_in = DataSet(2, 0);
    ASSERT_EQ(basic_functions::ltpv::CreateParameter(built_in).first, Parameter{});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> vehicle;
        std::optional<std::string> made_under;
        bool kept_aside;
    };
    const Case cases[] = {
        {"made under the vehicle's set", vehicle, MadeUnder(vehicle), false},
        {"made under another set", vehicle, MadeUnder(DataSet(2, 2)), true},
        {"stored by an earlier build", vehicle, std::nullopt, true},
        {"the vehicle's set is the built-in one, made under it", built_in, MadeUnder(built_in), false},
        {"the vehicle's set is the built-in one, made under another", built_in, MadeUnder(vehicle), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDataSet(std::vector<std::uint8_t>(c.vehicle.begin(), c.vehicle.begin() + 40));
        StoreModel(c.made_under);
        m_settings.breach = breach;
        StartUp();
        EXPECT_TRUE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second) << "judged at the start";
        test_support::LogCapture capture;
        m_data_set_callback(c.vehicle);
        Drain();
        EXPECT_EQ(StoredDataSet(), c.vehicle);
        EXPECT_EQ(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second, !c.kept_aside);
        EXPECT_EQ(capture.Contains("does not fit the coding data set taken over: " + breach), c.kept_aside);
        EXPECT_FALSE(capture.Contains("Save new DS")) << "taken over as a change";
        Forget();
    }
}

// A byte of the stored set changed on the medium no longer reads as another
// valid set: the set fails its check, is kept aside as one that cannot be
// read, and the vehicle's set is taken over with the stored model. A set
// stored without a check, by an earlier build, is read as before.
TEST_F(DelegatePimplTest, StoredSetThatFailsItsCheckIsReadAsOneThatCannotBeRead) {
    const auto vehicle = DataSet(2, 5);
    struct Case {
        const char* name;
        long offset;  // of the byte changed, -1 for none
        bool check;   // stored with the set
    };
    const Case cases[] = {
        {"room for profiles changed", 2, true},
        {"major version changed", 0, true},
        {"stored by an earlier build", -1, false},
    };
    const auto port = m_root.Path() / adapter::persistency::kStoragePort;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDataSet(vehicle);
        adapter::persistency::PersistencyManager().SaveChargingManagementExtended("model", true);
        if (!c.check) {
            std::filesystem::remove(port / adapter::persistency::kKeyLTPVDatensatzDigest);
        }
        if (c.offset >= 0) {
            std::fstream file(port / adapter::persistency::kKeyLTPVDatensatz,
                              std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(c.offset);
            file.put('\x01');
        }
        test_support::LogCapture capture;
        StartUp();
        EXPECT_EQ(capture.Contains("Stored value of key dataset_ds_ltpv refused (its bytes do not match the digest "
                                   "stored with it under key dataset_ds_ltpv_digest); kept aside as "),
                  c.offset >= 0);
        EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, c.offset >= 0 ? 0 : 5)
            << "the built-in set stands in";
        m_data_set_callback(vehicle);
        Drain();
        EXPECT_EQ(StoredDataSet(), vehicle);
        EXPECT_TRUE(m_pimpl->GetPersistencyManager().GetChargingManagementExtended().second) << "the model";
        EXPECT_FALSE(capture.Contains("Version has Changed"));
        EXPECT_FALSE(capture.Contains("Save new DS")) << "taken over as a change";
        EXPECT_EQ(capture.Contains("the stored charging model kept"), c.offset >= 0);
        Forget();
    }
}

// A takeover the storage refuses (read-only) puts the new set's defaults in
// force at once, the stored model unread, and says what the storage refused;
// kPrepSD answers kGeneralError until the storage takes what the takeover
// asked of it, then does that first: the stored model removed (or, breaking
// the set it stands beside, kept aside), the set stored, the model stored
// beside its digest. No edit is acknowledged that the next start would set
// aside.
TEST_F(DelegatePimplTest, TakeoverTheStorageRefusesPutsTheNewSetsDefaultsInForceAndIsStoredLater) {
    const std::string breach = kTooManyProfiles;
    const auto before = DataSet(2, 3);
    const auto taken = DataSet(2, 4);
    struct Case {
        const char* name;
        std::size_t before_bytes;  // of the stored set before: 40 cannot be read
        const char* refused;       // what the log says the storage refused
        bool kept_aside;           // a copy of the model is kept, else it is removed
    };
    const Case cases[] = {
        {"a change", 73, "Coding data set taken over, but not yet stored: the storage refused the removal", false},
        {"in place of a set that could not be read, the model breaking it", 40,
         "the storage refused to keep the stored model aside", true},
    };
    const auto port = m_root.Path() / adapter::persistency::kStoragePort;
    const auto model = port / adapter::persistency::kKeyChargingManagementExtended;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDataSet(std::vector<std::uint8_t>(before.begin(), before.begin() + static_cast<long>(c.before_bytes)));
        StoreModel(MadeUnder(before));
        m_settings.breach = breach;
        StartUp();
        test_support::LogCapture capture;
        {
            test_support::ImmutableFolder frozen(port);
            if (!frozen.Applied()) {
                GTEST_SKIP() << "no folder can be made immutable here (needs root and ext4 or the like)";
            }
            m_journal.Clear();
            m_data_set_callback(taken);
            Drain();
            EXPECT_EQ(basic_functions::ltpv::CurrentParameter().p_u8MinorVersion, 4);
            const auto entries = m_journal.Entries();
            EXPECT_EQ(entries.back(), "cme.InitServices");
            EXPECT_EQ(entries[entries.size() - 2], "seeding.Init defaults") << "the stored model read again";
            EXPECT_TRUE(capture.Contains(c.refused));
            EXPECT_FALSE(capture.Contains("kept aside; its defaults seeded"));
            EXPECT_TRUE(std::filesystem::exists(model));
            m_journal.Clear();
            EXPECT_EQ(Ask("kPrepSD"), "kGeneralError");
            EXPECT_EQ(m_journal.IndexOf("seeding.Save"), -1) << "stored while the takeover is not";
        }
        EXPECT_EQ(Ask("kPrepSD"), "kSuccess");
        EXPECT_EQ(StoredDataSet(), taken);
        EXPECT_FALSE(std::filesystem::exists(model)) << "the fake's save writes nothing";
        EXPECT_EQ(HasKeptAsideModel(port), c.kept_aside);
        EXPECT_EQ(adapter::persistency::PersistencyManager().GetChargingManagementExtendedDataSet(), MadeUnder(taken));
        Forget();
        m_settings = FakeSettings{};
    }
}

}  // namespace
}  // namespace plom
