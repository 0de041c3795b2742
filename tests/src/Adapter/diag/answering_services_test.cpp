/*
 * Tests the diagnostic routine and data-identifier skeletons by offering them on a fresh
 * in-process transport and calling them through a test client by method index. Each call's reply
 * kind, return code and payload bytes are checked, along with the log lines captured for that call
 * alone. The profiles routine takes a reset function: its return value decides between an ok
 * answer and the routine's error, and the function may post work to a queue that runs after the
 * answer. A shared helper checks that destroying a skeleton while another thread keeps calling it
 * finishes without fault.
 */
#include "Adapter/diag/data_identifiers.h"
#include "Adapter/diag/routines.h"
#include "async/serial_dispatch_queue.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy_impl.h"
#include "com/runtime/transport.h"
#include "com/testing/test_client.h"
#include "posix/named_thread.h"
#include "support/log_capture.h"
#include "support/wire_bytes.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace diag = qel::services::diag;
using Reply = ac::com::runtime::Reply;
using zul::wire::Hex;

// Event processing mode, passed to every routine skeleton built here.
constexpr auto kMode = ac::com::cpp_binding::Method_call_processing_mode::kEvent;

// Method indices of the routines and data identifiers.
enum : std::uint16_t { kCancel = 0, kRequestResults = 1, kStart = 2, kStop = 3 };
// The data identifiers have two methods; Cancel is index 0 and Read is index 1.
enum : std::uint16_t { kReadCancel = 0, kRead = 1 };

// Two meta-information cases: one empty, one with two entries. Loops run every call once per case.
const std::vector<diag::Meta_information> kMetas = {{}, {{"tester", "0x0E80"}, {"session", "extended"}}};

// Fixture for every test in this file.
class AnsweringServices : public ::testing::Test {
protected:
    // Installs a new in-process transport before each test, so every test offers and calls on its
    // own transport.
    void SetUp() override {
        ac::com::runtime::Component_singleton::set_transport(
            std::make_shared<ac::com::runtime::In_process_transport>());
    }
    // Captures log output; tests call Clear before a call so that Texts holds only that call's
    // lines.
    test_support::LogCapture m_log;
};

// Builds a call payload. Only Start encodes the routine argument after the meta-information; every
// other method encodes the meta-information alone, so an argument given for them is dropped.
ac::com::runtime::Payload Request(std::uint16_t method, const diag::Meta_information& meta,
                                  const diag::Routine_start_argument& argument = {}) {
    return method == kStart ? ac::com::cpp_binding::proxy::encode_arguments(meta, argument)
                            : ac::com::cpp_binding::proxy::encode_arguments(meta);
}

// One routine under test: the interface the client connects to and the prefix of its log lines.
struct RoutineCase {
    const char* interface;
    const char* log_name;
};

// Index 1 is the profiles routine; the tests that need its reset function select it by that index.
const RoutineCase kRoutines[] = {
    {"qel::services::diag::r_0300::RoutineService_ToskResetChargingStatistics",
     "routineservice_toskresetchargingstatistics_impl"},
    {"qel::services::diag::r_0301::RoutineService_ToskResetChargingProfiles",
     "routineservice_toskresetchargingprofiles_impl"},
    {"qel::services::diag::r_0302::RoutineService_ToskResetChargingTimers",
     "routineservice_toskresetchargingtimers_impl"},
};

// Each operation of each routine, in any order and without a Start first:
// its one message, an answer at once, the result byte 00, no error while
// the reset is not refused.
TEST_F(AnsweringServices, RoutinesLogEachCallAndAnswerWithoutError) {
    // Counts calls to the profiles reset function; the function returns true, which means the
    // reset is accepted.
    std::atomic<int> resets{0};
    plom::diag::routineservice_toskresetchargingstatistics_skel_impl statistics(eb::com::runtime::Instance_id("1"),
                                                                                kMode);
    plom::diag::routineservice_toskresetchargingprofiles_skel_impl profiles(eb::com::runtime::Instance_id("1"), kMode,
                                                                            [&resets] {
                                                                                ++resets;
                                                                                return true;
                                                                            });
    plom::diag::routineservice_toskresetchargingtimers_skel_impl timers(eb::com::runtime::Instance_id("1"), kMode);
    statistics.OfferService();
    profiles.OfferService();
    timers.OfferService();

    struct Call {
        std::uint16_t method;
        const char* operation;
        const char* payload;
    };
    // Start comes last, so the first three operations run with no Start before them. Only
    // RequestResults returns a payload: the single byte 00.
    const Call calls[] = {
        {kRequestResults, "RequestResults", "00"}, {kStop, "Stop", ""}, {kCancel, "Cancel", ""}, {kStart, "Start", ""}};
    for (const RoutineCase& routine : kRoutines) {
        zul::com_testing::Test_client client(routine.interface, "1");
        for (const auto& meta : kMetas) {
            for (const Call& call : calls) {
                SCOPED_TRACE(std::string(routine.log_name) + " " + call.operation);
                m_log.Clear();
                // The same three-byte argument goes into every call, but Request encodes it only
                // for Start.
                const Reply reply = client.call(call.method, Request(call.method, meta, {{0xFF, 0x00, 0x7A}}));
                EXPECT_EQ(reply.kind, Reply::Kind::ok);
                EXPECT_EQ(reply.return_code, 0);
                EXPECT_EQ(reply.payload, Hex(call.payload));
                std::vector<std::string> expected = {std::string(routine.log_name) + ": " + call.operation};
                // The profiles Start also logs its reset step after the Start line; the other
                // routines' Start logs one line only.
                if (call.method == kStart && std::string(routine.log_name).find("profiles") != std::string::npos) {
                    expected.push_back(std::string(routine.log_name) + ": ResetChargingManagementExtended");
                }
                EXPECT_EQ(m_log.Texts(), expected);
            }
        }
    }
    // Only the profiles routine's Start resets, once per call.
    EXPECT_EQ(resets, 2);
}

// The reset goes to the shared queue: the answer comes while the reset job
// still waits behind a running job, and one Start posts one job.
TEST_F(AnsweringServices, ProfilesResetIsPostedOnceAndAnsweredBeforeItRuns) {
    // A serial queue whose first job blocks until `release` is set. Any job posted after it waits
    // until then.
    plom::async::SerialDispatchQueue queue;
    std::promise<void> release;
    // Shared so the blocking lambda can hold a copyable handle to the future.
    std::shared_future<void> released = release.get_future().share();
    queue.Async(__FILE__, __LINE__, [released] { released.wait(); }, {});
    std::atomic<int> posted{0};
    std::atomic<int> ran{0};
    plom::diag::routineservice_toskresetchargingprofiles_skel_impl profiles(
        eb::com::runtime::Instance_id("1"), kMode, [&] {
            ++posted;
            queue.Async(__FILE__, __LINE__, [&ran] { ++ran; }, {});
            return true;
        });
    profiles.OfferService();
    zul::com_testing::Test_client client(kRoutines[1].interface, "1");
    m_log.Clear();

    const Reply reply = client.call(kStart, Request(kStart, {}));
    EXPECT_EQ(reply.kind, Reply::Kind::ok);
    // One Start led to exactly one post, and the posted job has not run yet. This proves the reply
    // came back while the job was still queued behind the blocker.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"routineservice_toskresetchargingprofiles_impl: Start",
                                                       "routineservice_toskresetchargingprofiles_impl: "
                                                       "ResetChargingManagementExtended"}));
    // Releasing the blocker and then running an empty Sync job drains the queue. The test expects
    // the posted job to have run once by the time Sync returns.
    release.set_value();
    queue.Sync([] {}, __FILE__, __LINE__, {});
    EXPECT_EQ(ran, 1);
}

// A reset refused (its stored copy cannot be removed) is answered with the
// routine's error: UDSServiceFailed, generalProgrammingFailure three times.
TEST_F(AnsweringServices, RefusedProfilesResetIsAnsweredWithTheRoutinesError) {
    plom::diag::routineservice_toskresetchargingprofiles_skel_impl profiles(eb::com::runtime::Instance_id("1"), kMode,
                                                                            [] { return false; });
    profiles.OfferService();
    zul::com_testing::Test_client client(kRoutines[1].interface, "1");
    m_log.Clear();
    const Reply reply = client.call(kStart, Request(kStart, {}));
    EXPECT_EQ(reply.kind, Reply::Kind::application_error);
    EXPECT_EQ(reply.return_code, 2);
    EXPECT_EQ(reply.payload, Hex("727272"));
    // The refused reset still logs both lines, the same as an accepted one.
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"routineservice_toskresetchargingprofiles_impl: Start",
                                                       "routineservice_toskresetchargingprofiles_impl: "
                                                       "ResetChargingManagementExtended"}));
}

// Rows of interface name and log prefix, in order d_1170 to d_1175.
const char* const kDataIdentifiers[][2] = {
    {"qel::services::diag::d_1170::DataIdentifier_TOSKSomeipDataBusServiceNotAvailable",
     "dataidentifier_tosksomeipdatabusservicenotavailable_impl"},
    {"qel::services::diag::d_1171::DataIdentifier_TOSKSomeipDataBusServiceErrorValueReceived",
     "dataidentifier_tosksomeipdatabusserviceerrorvaluereceived_impl"},
    {"qel::services::diag::d_1172::DataIdentifier_TOSKSomeipDataBusServiceImplausible",
     "dataidentifier_tosksomeipdatabusserviceimplausible_impl"},
    {"qel::services::diag::d_1173::DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable",
     "dataidentifier_tosknarohttpdatabusservicenotavailable_impl"},
    {"qel::services::diag::d_1174::DataIdentifier_TOSKNaroHttpDataBusServiceImplausible",
     "dataidentifier_tosknarohttpdatabusserviceimplausible_impl"},
    {"qel::services::diag::d_1175::DataIdentifier_TOSKNaroHttpDataBusServiceServiceInccorectMissingEncoding",
     "dataidentifier_tosknarohttpdatabusserviceserviceinccorectmissingencoding_impl"},
};

// Read answers the nine bytes of an empty output, Cancel nothing, each with
// its one message, whatever the meta-information and whatever came before.
TEST_F(AnsweringServices, DataIdentifiersLogEachCallAndAnswerEmpty) {
    plom::diag::dataidentifier_tosksomeipdatabusservicenotavailable_skel_impl d_1170;
    plom::diag::dataidentifier_tosksomeipdatabusserviceerrorvaluereceived_skel_impl d_1171;
    plom::diag::dataidentifier_tosksomeipdatabusserviceimplausible_skel_impl d_1172;
    plom::diag::dataidentifier_tosknarohttpdatabusservicenotavailable_skel_impl d_1173;
    plom::diag::dataidentifier_tosknarohttpdatabusserviceimplausible_skel_impl d_1174;
    plom::diag::dataidentifier_tosknarohttpdatabusserviceserviceinccorectmissingencoding_skel_impl d_1175;
    d_1170.OfferService();
    d_1171.OfferService();
    d_1172.OfferService();
    d_1173.OfferService();
    d_1174.OfferService();
    d_1175.OfferService();

    for (const auto& row : kDataIdentifiers) {
        zul::com_testing::Test_client client(row[0], "1");
        for (const auto& meta : kMetas) {
            SCOPED_TRACE(std::string(row[1]) + " meta entries " + std::to_string(meta.size()));
            // The same encoded request serves both Cancel and Read.
            const auto request = ac::com::cpp_binding::proxy::encode_arguments(meta);
            m_log.Clear();
            // Cancel is sent before Read, so Read is checked after a Cancel has already come in.
            const Reply cancel = client.call(kReadCancel, request);
            EXPECT_EQ(cancel.kind, Reply::Kind::ok);
            EXPECT_TRUE(cancel.payload.empty());
            const Reply read = client.call(kRead, request);
            EXPECT_EQ(read.kind, Reply::Kind::ok);
            EXPECT_EQ(read.return_code, 0);
            EXPECT_EQ(read.payload, Hex("00 00 00 01 00 00 00 00 00"));
            // Exactly two lines per case, Cancel then Read, for each meta-information case.
            EXPECT_EQ(m_log.Texts(),
                      (std::vector<std::string>{std::string(row[1]) + ": Cancel", std::string(row[1]) + ": Read"}));
        }
    }
}

/// True once `condition` holds; false after 5 s.
template <typename F>
bool Eventually(F condition) {
    // Checks the condition in a busy loop, yielding between checks. It uses a steady clock, so
    // changes to the wall clock cannot move the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

/// Round after round, offers a service from `make` and destroys it while a
/// thread keeps calling `method`.
template <typename Make>
void DestroyWhileCalled(const char* interface, std::uint16_t method, Make make, test_support::LogCapture& log) {
    // Built once per helper call: empty meta-information and the default argument.
    const auto request = Request(method, {});
    // A thousand rounds give many chances for the destruction to land in the middle of a call.
    for (int round = 0; round < 1000; ++round) {
        auto service = make();
        service->OfferService();
        std::atomic<bool> done{false};
        std::atomic<int> answered{0};
        // Keeps calling until `done` is set. Only ok replies are counted, since calls made after
        // the service is gone are not expected to succeed.
        posix::NamedThread caller("caller", [&] {
            zul::com_testing::Test_client client(interface, "1");
            while (!done) {
                if (client.call(method, request).kind == Reply::Kind::ok) {
                    ++answered;
                }
            }
        });
        // Waits for at least one ok reply, so the service is destroyed while calls are really
        // reaching it.
        ASSERT_TRUE(Eventually([&] { return answered.load() > 0; })) << interface << " round " << round;
        // Destroys the service while the caller thread is still calling it. The caller is stopped
        // and joined only afterwards.
        service.reset();
        done = true;
        caller.join();
        // Clears the captured lines so they do not pile up over the rounds.
        log.Clear();
    }
}

// Destruction waits for a call that runs, and no call reaches a part of the
// object that is gone: a data identifier's Read, the profiles routine's
// Start with its reset function (checked under ASan and TSan).
TEST_F(AnsweringServices, DestroyingAServiceWhileItIsCalledIsSafe) {
    DestroyWhileCalled(
        kDataIdentifiers[0][0], kRead,
        [] { return std::make_unique<plom::diag::dataidentifier_tosksomeipdatabusservicenotavailable_skel_impl>(); },
        m_log);
    // Shared and captured by value, so the counter outlives every skeleton and every copy of the
    // reset lambda.
    auto resets = std::make_shared<std::atomic<int>>(0);
    DestroyWhileCalled(
        kRoutines[1].interface, kStart,
        [resets] {
            return std::make_unique<plom::diag::routineservice_toskresetchargingprofiles_skel_impl>(
                eb::com::runtime::Instance_id("1"), kMode, [resets] {
                    ++*resets;
                    return true;
                });
        },
        m_log);
}

}  // namespace
