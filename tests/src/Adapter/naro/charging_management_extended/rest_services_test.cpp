/*
 * Starts the REST servers for the charging management and smart charging statistic services
 * against their live models, and checks them with real HTTP requests on loopback. The fixture
 * resets both model singletons, installs a fresh serial dispatch queue and sets the listen
 * address. Serve starts a server and activates its services, Send and RawClient exchange requests,
 * and OnWorker runs model access on the shared queue. The tests cover served identity, order and
 * documents, withdrawing and re-initialising services while the model is reset or changed, and
 * which deletes are refused with which 409 texts.
 */
#include "Adapter/naro/charging_management_extended/charging_management_extended.h"
#include "Adapter/naro/charging_management_extended/charging_management_extended_documents.h"
#include "Adapter/naro/naro_error.h"
#include "Adapter/naro/naro_server.h"
#include "Adapter/naro/smart_charging_statistic/smart_charging_statistic.h"
#include "Adapter/naro/smart_charging_statistic/smart_charging_statistic_documents.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "BasicFunctions/model/observer_callback.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_plan_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "async/serial_dispatch_queue.h"
#include "platform/naro/http_client.h"
#include "support/log_capture.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace cme = adapter::naro::charging_management_extended;
namespace scs = adapter::naro::smart_charging_statistic;
using CmeModel = basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;
using ScsModel = basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel;
using naro_test::HttpAnswer;

// One row of an expected resource table; the tables are compared position by position with the
// service's resources, so their order is the served order.
struct ExpectedResource {
    const char* name;
    const char* id;
    bool singleton;  // the model always holds exactly one element
};

// Other tests index this order directly: position 2 is nextChargingTimers and position 5 is
// settings.
const std::vector<ExpectedResource> kCmeResources = {
    {"chargingProfiles", "0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa0", false},
    {"chargingTimers", "e3cd3464-4863-511e-9245-c672b2048acc", false},
    {"nextChargingTimers", "4a51cc80-5958-5b7d-95d1-418a7b57682f", true},
    {"preferredChargingTimes", "9fed4e04-b22e-5fe7-bf47-e8b141872737", false},
    {"resetToFactoryData", "f75d72f0-0638-5a54-921e-51e577c27b0d", true},
    {"settings", "60885e04-0bd7-5296-af18-a8e433c9b24a", true},
    {"switchControls", "5f36165a-86b4-5286-9618-5856cf459eb8", false},
    {"valueControls", "b06f33d4-abbe-5329-a331-1efc143f54a0", false},
    {"valueIndications", "26809d65-0407-5553-8fe7-e97e142fe714", false},
};

// Position 3, resetToFactoryDatas, is the singleton that the statistic counts test always expects
// at 1.
const std::vector<ExpectedResource> kScsResources = {
    {"chargingHistories", "cce4ba70-1454-5bd3-98d2-a73595a8c49f", false},
    {"powerCurves", "3ac4d3bb-2bfe-50e4-a57c-79deb669aeaa", false},
    {"powerPlans", "49ee208c-54a2-5a85-ae4d-83883c90c608", false},
    {"resetToFactoryDatas", "5b3c2b76-8b3f-5fcf-98c9-54b3efb4f116", true},
};

/// Both models with the shared queue running; servers on [::1], a free port each.
class RestServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    // Each test starts from reset model singletons, the default ltpv parameter and a new serial
    // queue; NARO_LISTEN is set here, before any Serve call starts a server.
    RestServicesTest() {
        CmeModel::Reset();
        ScsModel::Reset();
        basic_functions::ltpv::SetCurrentParameter(basic_functions::ltpv::Parameter());
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>());
        ::setenv("NARO_LISTEN", "[::1]:0", 1);
    }
    // Undoes the constructor: the queue is dropped and both models are reset, so no model state
    // carries into the next test.
    ~RestServicesTest() override {
        ::unsetenv("NARO_LISTEN");
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
        CmeModel::Reset();
        ScsModel::Reset();
    }

    // Starts a server for service type S with a config path that does not exist, then sets
    // m_services_active and calls InitServices by hand; the reload tests repeat these last two
    // steps after RemoveServices.
    template <typename S>
    static std::shared_ptr<adapter::naro::Server<S>> Serve() {
        auto server = ara::rest::MakeSharedPointer<adapter::naro::Server<S>>("test", "/nonexistent/naro_config.json");
        server->Start(false);
        server->m_services_active = true;
        server->InitServices();
        return server;
    }

    // Each call opens its own RawClient on the server's port, so every request goes over a new
    // connection; the delete test uses one client directly where two requests must share a
    // connection.
    static HttpAnswer Send(const naro::Server& server, const std::string& method, const std::string& target,
                           const std::string& body = std::string()) {
        naro_test::RawClient client(server.GetPort());
        return client.Exchange(method, target, body);
    }

    // Sync blocks until step has run on the shared serial queue, so model reads and writes made
    // there are finished when this returns.
    static void OnWorker(const std::function<void()>& step) {
        plom::async::IDispatchQueue::SharedQueue()->Sync(step, __FILE__, __LINE__, {});
    }

    /// Adds a new statistic element of type E to the model; its id.
    template <typename E>
    static std::string AddStatistic() {
        // id is written inside the queued step and is complete once OnWorker returns.
        std::string id;
        OnWorker([&] {
            auto element = std::make_shared<E>("");
            id = element->GetID();
            ScsModel::Instance()->GetResource<E>().Add(element);
            // The element is added to the model's resource and then announced with an Add
            // notification; the statistic tests see the served count grow right after this call.
            ScsModel::Instance()->NotifyObservers<E>(basic_functions::model::ObserverCallback::Add, id);
        });
        return id;
    }

    /// Resource name -> element count, in the service's order.
    static std::vector<std::pair<std::string, std::size_t>> Counts(const naro::Server& server) {
        // Reads only the first service; ExpectService asserts that a server started by Serve holds
        // exactly one.
        std::vector<std::pair<std::string, std::size_t>> counts;
        for (const auto& resource : server.GetServices().front()->GetResources()) {
            counts.emplace_back(resource->GetName(), resource->GetSize());
        }
        return counts;
    }

    /// Identity, order, documents as served and singletons of one service.
    template <typename S, typename Documents>
    static void ExpectService(const std::string& name, const std::vector<ExpectedResource>& expected,
                              const Documents& documents) {
        // Tags every failure with the service name, since the same checks run for both services in
        // one test.
        SCOPED_TRACE(name);
        const auto server = Serve<S>();
        ASSERT_EQ(server->GetServices().size(), 1u);
        const auto service = server->GetServices().front();
        // The service itself carries a default-constructed Uuid; only its resources carry the
        // fixed ids from the tables.
        EXPECT_EQ(service->GetUuid(), ara::rest::Uuid());
        EXPECT_EQ(service->GetName(), name);
        EXPECT_EQ(service->GetUri().ToString(false), "/" + name);

        const HttpAnswer described = Send(*server, "GET", "/" + name);
        ASSERT_EQ(described.status, 200u) << described.body;
        const auto json = nlohmann::json::parse(described.body);
        // The description and the single version come from the service's GET answer, parsed as
        // JSON.
        EXPECT_EQ(json.at("description"), "This specification describes the " + name + " service");
        EXPECT_EQ(json.at("versions"), nlohmann::json::array({"0.3.0"})) << described.body;
        // documents[0] is the service's own specification text and documents[i + 1] belongs to
        // resource i, so Documents must hold one entry more than the expected table.
        EXPECT_EQ(Send(*server, "GET", "/" + name + "/specification").body, documents[0].text);

        const auto resources = service->GetResources();
        ASSERT_EQ(resources.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& resource = *resources[i];
            const std::string path = "/" + name + "/" + expected[i].name;
            EXPECT_EQ(resource.GetName(), expected[i].name);
            EXPECT_EQ(resource.GetUuid().ToString(), expected[i].id);
            EXPECT_EQ(resource.GetUri().ToString(false), path);
            const HttpAnswer spec = Send(*server, "GET", path + "/specification");
            EXPECT_EQ(spec.status, 200u);
            EXPECT_EQ(spec.body, documents[i + 1].text) << path;
            // Specifications are read-only over HTTP: a POST to them is answered 405.
            EXPECT_EQ(Send(*server, "POST", path + "/specification").status, 405u);
            EXPECT_EQ(Send(*server, "GET", path).status, 200u) << path;
            // Singleton rows must hold exactly one element right after InitServices on reset
            // models.
            if (expected[i].singleton) {
                EXPECT_EQ(resource.GetSize(), 1u) << path;
            }
        }
    }
};

// Runs the same checks for both services, each with its own table and document list.
TEST_F(RestServicesTest, ServicesServeTheirResourcesInOrderWithStableIdsAndTheirDocuments) {
    ExpectService<cme::ChargingManagementExtended>("ChargingManagementExtended", kCmeResources, cme::kDocuments);
    ExpectService<scs::SmartChargingStatistic>("SmartChargingStatistic", kScsResources, scs::kDocuments);
}

TEST_F(RestServicesTest, ReloadAfterRemovalFollowsTheModelThatExistsThen) {
    const auto server = Serve<cme::ChargingManagementExtended>();
    const auto resources = server->GetServices().front()->GetResources();
    const auto before = Counts(*server);
    // resources[5] is settings; its one element's uuid is kept to show that it is gone after
    // removal.
    const auto old_setting = resources[5]->GetElements().front()->GetUuid();

    // RemoveServices empties every resource but keeps the resource objects, which the later
    // comparison against the saved resources vector relies on.
    server->RemoveServices();
    for (const auto& count : Counts(*server)) {
        EXPECT_EQ(count.second, 0u) << count.first;
    }
    // The withdrawn setting is no longer reachable and is answered 404.
    EXPECT_EQ(Send(*server, "GET", "/ChargingManagementExtended/settings/" + old_setting.ToString()).status, 404u);
    // Resetting the model on the worker while services are withdrawn gives it a new settings
    // element, so the re-initialised tree must take its id from the model as it is now.
    plom::async::IDispatchQueue::SharedQueue()->Sync([] { CmeModel::Reset(); }, __FILE__, __LINE__, {});
    server->m_services_active = true;
    server->InitServices();

    EXPECT_EQ(server->GetServices().size(), 1u);
    // InitServices fills the same resource objects again, and each count comes back to what it was
    // before removal.
    EXPECT_EQ(server->GetServices().front()->GetResources(), resources);
    EXPECT_EQ(Counts(*server), before);
    const auto new_setting = resources[5]->GetElements().front()->GetUuid();
    std::string model_setting;
    plom::async::IDispatchQueue::SharedQueue()->Sync(
        [&] { model_setting = CmeModel::Instance()->GetSettings()->GetID(); }, __FILE__, __LINE__, {});
    // The served setting now carries the reset model's settings id, and GET on that id answers
    // 200.
    EXPECT_EQ(new_setting.ToString(), model_setting);
    EXPECT_EQ(Send(*server, "GET", "/ChargingManagementExtended/settings/" + model_setting).status, 200u);
}

// Withdraws and re-initialises the statistic service three times, changing the model in between,
// and checks the served counts after each reload.
TEST_F(RestServicesTest, StatisticCollectionsFollowTheModelAcrossEveryReload) {
    namespace model = basic_functions::smart_charging_statistic_model;
    using Counted = std::vector<std::pair<std::string, std::size_t>>;
    // Expected counts in served order; resetToFactoryDatas stays at 1 throughout.
    const auto counts = [](std::size_t histories, std::size_t curves, std::size_t plans) {
        return Counted{{"chargingHistories", histories},
                       {"powerCurves", curves},
                       {"powerPlans", plans},
                       {"resetToFactoryDatas", 1}};
    };
    const auto server = Serve<scs::SmartChargingStatistic>();
    EXPECT_EQ(Counts(*server), counts(0, 0, 0)) << "a fresh statistic";
    AddStatistic<model::ChargingHistorieElement>();
    AddStatistic<model::ChargingHistorieElement>();
    AddStatistic<model::PowerCurveElement>();
    // Two histories and one curve were added, so the counts read (2, 1, 0) before any reload.
    EXPECT_EQ(Counts(*server), counts(2, 1, 0));

    // Traced in order: unchanged keeps (2, 1, 0); reset empties the model to (0, 0, 0); a plan
    // added to the emptied model gives (0, 0, 1).
    const struct {
        const char* step;
        std::function<void()> between;  // while withdrawn
        Counted expected;
    } reloads[] = {
        {"unchanged", [] {}, counts(2, 1, 0)},
        {"reset", [] { OnWorker([] { ScsModel::Reset(); }); }, counts(0, 0, 0)},
        {"plan added", [] { AddStatistic<model::PowerPlanElement>(); }, counts(0, 0, 1)},
    };
    for (const auto& reload : reloads) {
        server->RemoveServices();
        reload.between();
        // The active flag is set again before InitServices, in the same order Serve uses.
        server->m_services_active = true;
        server->InitServices();
        EXPECT_EQ(Counts(*server), reload.expected) << reload.step;
    }
    // After the last reload, a curve added to the model shows up without another reload, giving
    // (0, 1, 1); the service follows the model instance that the reset created.
    AddStatistic<model::PowerCurveElement>();
    EXPECT_EQ(Counts(*server), counts(0, 1, 1)) << "the reset model is followed";
}

// Refused deletes answer 409 with a fixed text and leave the element readable. An accepted delete
// on a newly created timer answers 200, the same connection then gets 404 for it, and nothing at
// warning level or worse is logged.
TEST_F(RestServicesTest, DeletesThroughTheServedTree) {
    namespace model = basic_functions::smart_charging_statistic_model;
    const auto cme_server = Serve<cme::ChargingManagementExtended>();
    const auto scs_server = Serve<scs::SmartChargingStatistic>();
    // Reasons 15 and 16 are shifted into the reason byte with every other part zero, which
    // ErrorMessage prints as 0001500 and 0001600.
    const std::string readonly = adapter::naro::ErrorMessage(15u << 8);
    const std::string updateonly = adapter::naro::ErrorMessage(16u << 8);
    ASSERT_EQ(readonly, "error_code=(0001500) reason=(Resource readonly)");
    ASSERT_EQ(updateonly, "error_code=(0001600) reason=(Resource updateonly)");
    // URI of the first element of the resource at the given position; that resource must hold at
    // least one element.
    const auto first = [](const naro::Server& server, std::size_t resource) {
        return server.GetServices().front()->GetResources()[resource]->GetElements().front()->GetUri().ToString(false);
    };
    // One element is added to each statistic collection so that positions 0 to 2 have a first
    // element to address.
    AddStatistic<model::ChargingHistorieElement>();
    AddStatistic<model::PowerCurveElement>();
    AddStatistic<model::PowerPlanElement>();
    // The statistic documents list "delete" for the first three.
    const struct {
        // References to the servers and the two answer strings, which outlive the array's use in
        // the loop below.
        const naro::Server& server;
        std::string path;
        const std::string& answer;
    } refused[] = {
        {*scs_server, first(*scs_server, 0), readonly}, {*scs_server, first(*scs_server, 1), readonly},
        {*scs_server, first(*scs_server, 2), readonly}, {*scs_server, first(*scs_server, 3), updateonly},
        {*cme_server, first(*cme_server, 2), readonly}, {*cme_server, first(*cme_server, 5), updateonly},
    };
    // The statistic collections and nextChargingTimers are refused as readonly, and the two reset
    // and settings singletons as updateonly; each element must still read 200 afterwards.
    for (const auto& c : refused) {
        const HttpAnswer answer = Send(c.server, "DELETE", c.path);
        EXPECT_EQ(answer.status, 409u) << c.path;
        EXPECT_EQ(answer.body, c.answer) << c.path;
        EXPECT_EQ(Send(c.server, "GET", c.path).status, 200u) << c.path;
    }

    // An accepted delete is answered once; the connection serves the next request.
    basic_functions::ltpv::Parameter unfixed;
    // With p_blNumberOfTimersFix cleared, the POST below is expected to create a timer, answered
    // 201 with its URI in the location field.
    unfixed.p_blNumberOfTimersFix = false;
    basic_functions::ltpv::SetCurrentParameter(unfixed);
    const HttpAnswer created = Send(*cme_server, "POST", "/ChargingManagementExtended/chargingTimers",
                                    R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":["monday"]})");
    ASSERT_EQ(created.status, 201u) << created.body;
    const std::string timer = created.fields.at("location");
    // Capture starts before the delete, so any record that the delete logs is checked below.
    test_support::LogCapture log;
    // One client sends both DELETE and GET, so the GET shows that the connection still serves a
    // request after the delete's answer.
    naro_test::RawClient client(cme_server->GetPort());
    const HttpAnswer deleted = client.Exchange("DELETE", timer);
    EXPECT_EQ(deleted.status, 200u) << deleted.body;
    EXPECT_EQ(client.Exchange("GET", timer).status, 404u);
    // Every record must be less severe than kWarn; in ara::log a larger LogLevel means less
    // severe.
    for (const auto& record : log.Records()) {
        EXPECT_GT(record.level, ara::log::LogLevel::kWarn) << record.text;
    }
}

}  // namespace
