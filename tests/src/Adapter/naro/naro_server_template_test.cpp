/*
 * Runs a real naro server on loopback over the charging model, with three resources (preferred
 * times, switch controls, value indications), and checks statuses, headers and bodies of HTTP
 * requests along with how the REST tree follows the model. The three test object classes map model
 * elements to OGM objects and report through the global probe the expand level they rendered at
 * and the thread they rendered on. The fixture resets the model and parameters, installs a serial
 * shared queue whose retry pause is skipped, and starts the server. Tests reach the model only
 * through jobs on the queue's worker, and they hold a resource's recursive mutex to force a chosen
 * order of model steps and handed-back jobs.
 */
#include "Adapter/naro/naro_server_element.h"
#include "Adapter/naro/naro_server_resource.h"
#include "Adapter/naro/naro_server_service.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "BasicFunctions/model/get_uuid.h"
#include "ara/rest/serialize/json_serializer.h"
#include "async/serial_dispatch_queue.h"
#include "naro/server.h"
#include "naro/server_service.h"
#include "platform/naro/answer_heads.h"
#include "platform/naro/http_client.h"
#include "platform/naro/naro_fixture.h"
#include "support/log_capture.h"
#include "support/named_async.h"
#include "support/temporary_path.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cme = basic_functions::charging_management_extended_model;
namespace ogm = ara::rest::ogm;
using adapter::naro::ParamRequirementFlags;
using basic_functions::error_code::Builder;
using basic_functions::error_code::Reason;
using Model = cme::ChargingManagementExtendedModel;
using naro_test::HttpAnswer;
using naro_test::MakeUri;

// Each path lies under the service at "/TestService", and MakeResource takes the resource name
// from the last segment, for example "preferredChargingTimes".
const char* const kTimesPath = "/TestService/preferredChargingTimes";
const char* const kSwitchesPath = "/TestService/switchControls";
const char* const kIndicationsPath = "/TestService/valueIndications";

// Picks the OGM type at compile time: bool becomes Bool, any other integral type becomes Int
// widened to int64, and anything else (the c_str() texts passed here) becomes String. The bool
// test must come first because bool is also integral, so true would otherwise be sent as Int 1.
template <typename T>
ara::rest::Pointer<ogm::Value> Value(T value) {
    if constexpr (std::is_same_v<T, bool>) {
        return ara::rest::MakePointer<ogm::Bool>(ara::rest::GetDefaultAllocator(), value);
    } else if constexpr (std::is_integral_v<T>) {
        return ara::rest::MakePointer<ogm::Int>(ara::rest::GetDefaultAllocator(), static_cast<std::int64_t>(value));
    } else {
        return ara::rest::MakePointer<ogm::String>(ara::rest::GetDefaultAllocator(), std::string(value));
    }
}

/// What the test object classes saw last.
struct Probe {
    // Starts at -100, a level no request in these tests asks for, so a check can tell "not
    // rendered since reset" from level 0.
    std::atomic<int> level{-100};
    // Set by a test to make the next rendering throw after its level is recorded; the fixture
    // clears it for every test.
    std::atomic<bool> throw_on_render{false};
    // Written on the rendering thread and read on the test thread, so both sides take the mutex
    // below.
    std::thread::id render_thread;
    std::mutex mutex;
};
// One probe shared by all three object classes and all tests, so each test resets the fields it
// checks before the request that sets them.
Probe g_probe;

// Records the level before it may throw, so a failed rendering still shows the level it was asked
// for. The thread id is only stored when the rendering goes on.
void Rendered(std::int16_t level) {
    g_probe.level = level;
    if (g_probe.throw_on_render) {
        throw std::runtime_error("render failed");
    }
    const std::lock_guard<std::mutex> lock(g_probe.mutex);
    g_probe.render_thread = std::this_thread::get_id();
}

/// Shared by the three test object classes: identity and factories.
template <typename O>
std::shared_ptr<O> MakeTestObject(const std::string& path, const ara::rest::Uuid& id) {
    return ara::rest::MakeSharedPointer<O>(id, MakeUri(path + std::string("/") + id.ToString()), O::kName);
}

/// Preferred charging times with a small mapping of their three fields.
class TimeObject : public adapter::naro::ServerElement<cme::PreferredChargingTimeElement, Model> {
public:
    static constexpr const char* kName = "TimeObject";
    using ServerElement::ServerElement;

    static std::shared_ptr<TimeObject> Make(const ara::rest::Uuid& id) {
        return MakeTestObject<TimeObject>(kTimesPath, id);
    }
    // A fresh uuid from the model's generator, for objects not tied to an existing id.
    static std::shared_ptr<TimeObject> Make() { return Make(ara::rest::Uuid(basic_functions::model::GetUUID())); }

    // Built once as a function-local static and returned by reference. The start and end times
    // must come with an add and cannot be removed, and isActivated has no restriction. The
    // refused-writes test expects reason 12 for a missing required field and 13 for a field that
    // is not in this table or may not be removed.
    const FieldRequirements& GetFieldRequirements() const override {
        static const FieldRequirements table{
            {"endTime", ParamRequirement::RequiredOnAdd | ParamRequirement::NotRemovable},
            {"isActivated", 0},
            {"startTime", ParamRequirement::RequiredOnAdd | ParamRequirement::NotRemovable},
        };
        return table;
    }

    // Builds a fresh element with this object's uuid from the request alone, without starting from
    // the stored model element. Fields other than the three properties pass without effect here,
    // since the requirement table has already decided on them. The first setter that refuses a
    // value ends the loop with a null element and a code made of the element's error type,
    // InvalidValue and the property number, so later fields are never read.
    RequestElement BasicElementFromRequest(const ogm::Object& request) const override {
        using Element = cme::PreferredChargingTimeElement;
        auto element = std::make_unique<Element>(GetUuid().ToString());
        for (const auto& field : request.GetFields()) {
            const auto property = Element::FromString(field.GetName());
            bool accepted = true;
            if (property == Element::Property::startTime) {
                accepted = element->SetStartTime(ogm::Get<ogm::String>(request, "startTime").GetValue());
            } else if (property == Element::Property::endTime) {
                accepted = element->SetEndTime(ogm::Get<ogm::String>(request, "endTime").GetValue());
            } else if (property == Element::Property::isActivated) {
                accepted = element->SetIsActivated(ogm::Get<ogm::Bool>(request, "isActivated").GetValue());
            }
            if (!accepted) {
                return RequestElement{nullptr, Builder() << Element::ErrorType() << Reason::InvalidValue
                                                         << static_cast<unsigned char>(property)};
            }
        }
        // Code 0 means accepted; the element's ownership moves to the caller.
        return RequestElement{std::move(element), 0};
    }

    // Fills object with the properties that are set and returns the names of those that are not.
    // Rendered runs first, so the probe sees the level even when the rendering throws.
    std::vector<std::string> AssignToOGM(const cme::PreferredChargingTimeElement& element, ogm::Object& object,
                                         std::int16_t level) const override {
        using Property = cme::PreferredChargingTimeElement::Property;
        Rendered(level);
        std::vector<std::string> unset;
        // The value is built before the check even for an unset property, but it is added only
        // when the property is set; otherwise its name goes to the returned list.
        auto put = [&](Property property, ara::rest::Pointer<ogm::Value> value) {
            const std::string& name = cme::PreferredChargingTimeElement::ToString(property);
            if (element.IsPropertySet(property)) {
                object.AddField(name, std::move(value));
            } else {
                unset.push_back(name);
            }
        };
        put(Property::endTime, Value(element.GetEndTime().c_str()));
        put(Property::isActivated, Value(element.IsActivated()));
        put(Property::startTime, Value(element.GetStartTime().c_str()));
        return unset;
    }
};

/// Switch controls: update-only, one writable field.
class SwitchObject : public adapter::naro::ServerElementUpdateOnly<cme::SwitchControlElement, Model> {
public:
    static constexpr const char* kName = "SwitchObject";
    using ServerElementUpdateOnly::ServerElementUpdateOnly;

    static std::shared_ptr<SwitchObject> Make(const ara::rest::Uuid& id) {
        return MakeTestObject<SwitchObject>(kSwitchesPath, id);
    }
    static std::shared_ptr<SwitchObject> Make() { return Make(ara::rest::Uuid(basic_functions::model::GetUUID())); }

    const FieldRequirements& GetFieldRequirements() const override {
        static const FieldRequirements table{
            {"restrictionReason", ParamRequirement::ForbiddenOnAdd | ParamRequirement::ForbiddenOnUpdate},
            {"switchValue", 0},
            {"switchValueConfiguration", ParamRequirement::ForbiddenOnAdd | ParamRequirement::ForbiddenOnUpdate},
        };
        return table;
    }

    // Starts from a copy of the stored model element when there is one, so an update of
    // switchValue keeps the element's other properties. Without a stored element, it starts from
    // an empty element with this object's uuid. The only field read is switchValue; the table
    // forbids the others.
    RequestElement BasicElementFromRequest(const ogm::Object& request) const override {
        using Element = cme::SwitchControlElement;
        const auto stored = FindModelElement();
        auto element = stored ? std::make_unique<Element>(*stored) : std::make_unique<Element>(GetUuid().ToString());
        if (request.HasField("switchValue") &&
            !element->SetSwitchValue(ogm::Get<ogm::String>(request, "switchValue").GetValue())) {
            return RequestElement{nullptr, Builder() << Element::ErrorType() << Reason::InvalidValue
                                                     << static_cast<unsigned char>(Element::Property::switchValue)};
        }
        return RequestElement{std::move(element), 0};
    }

    std::vector<std::string> AssignToOGM(const cme::SwitchControlElement& element, ogm::Object& object,
                                         std::int16_t level) const override {
        Rendered(level);
        // An unset switchValue is reported by name and nothing is added, which is how a field
        // delete of switchValue shows up in the tree.
        if (!element.IsPropertySet(cme::SwitchControlElement::Property::switchValue)) {
            return {"switchValue"};
        }
        object.AddField("switchValue", Value(element.GetSwitchValueString().c_str()));
        return {};
    }
};

/// Value indications: read-only.
class IndicationObject : public adapter::naro::ServerElementReadOnly<cme::ValueIndicationElement, Model> {
public:
    static constexpr const char* kName = "IndicationObject";
    using ServerElementReadOnly::ServerElementReadOnly;

    static std::shared_ptr<IndicationObject> Make(const ara::rest::Uuid& id) {
        return MakeTestObject<IndicationObject>(kIndicationsPath, id);
    }
    static std::shared_ptr<IndicationObject> Make() { return Make(ara::rest::Uuid(basic_functions::model::GetUUID())); }

    const FieldRequirements& GetFieldRequirements() const override {
        static const FieldRequirements table{
            {"currentValue", ParamRequirement::ForbiddenOnAdd | ParamRequirement::ForbiddenOnUpdate}};
        return table;
    }

    std::vector<std::string> AssignToOGM(const cme::ValueIndicationElement& element, ogm::Object& object,
                                         std::int16_t level) const override {
        Rendered(level);
        // currentValue is always added: the model's value goes through Value, so an integer is
        // sent as Int.
        object.AddField("currentValue", Value(element.GetCurrentValue()));
        return {};
    }
};

using TimeResource = adapter::naro::ServerResource<cme::PreferredChargingTimeElement, TimeObject, Model>;
using SwitchResource = adapter::naro::ServerResourceReadOnly<cme::SwitchControlElement, SwitchObject, Model>;
using IndicationResource = adapter::naro::ServerResourceReadOnly<cme::ValueIndicationElement, IndicationObject, Model>;

// Derives the resource name from the path after its last slash, so "/TestService/switchControls"
// becomes "switchControls". The uuid is a V5 uuid of the path, so resources made for the same path
// share an id. The last argument is a JSON object with one empty member named after the resource.
template <typename R>
std::shared_ptr<R> MakeResource(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    return ara::rest::MakeSharedPointer<R>(ara::rest::Uuid::MakeV5(path), MakeUri(path), name,
                                           "{\"" + name + "\": {}}");
}

// Packs the four parts into one code, a byte each from high to low: domain, resource, reason,
// property. For example, Error(1, 4, 12, 0) packs 0x01040C00 before ErrorMessage turns it into the
// reply text.
std::string Error(unsigned domain, unsigned resource, unsigned reason, unsigned property) {
    return adapter::naro::ErrorMessage((domain << 24) | (resource << 16) | (reason << 8) | property);
}

/// The real charging model behind the three resources on a loopback server,
/// with the shared queue running (its retry pause skipped).
class NaroServerTemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    // The model is reset and the parameters set before the resources are made, because Init fills
    // each resource from the model. The shared queue is installed first because Init and every
    // model access run on its worker. Its clock's sleep does nothing, so retries of a busy mutex
    // go at once. NARO_LISTEN binds the server to an ephemeral port on [::1], which Send reads
    // back through GetPort.
    NaroServerTemplateTest() {
        Model::Reset();
        parameter.p_blNumberOfPreferredTimesFix = false;
        parameter.p_blPreferredChargingTimesPerProfile = false;
        basic_functions::ltpv::SetCurrentParameter(parameter);
        auto clock = plom::async::QueueClock::Steady();
        clock.sleep = [](std::chrono::milliseconds) {};
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>(clock));
        g_probe.throw_on_render = false;

        config = test_support::TemporaryPath("naro_server_template_test.json");
        // Writes the server's config file, asking for four threads, before the server reads it
        // below.
        std::ofstream(config) << R"({"threads":4})";
        ::setenv("NARO_LISTEN", "[::1]:0", 1);
        service = std::make_shared<naro::ServerService>(ara::rest::Uuid(), MakeUri("/TestService"), "TestService");
        times = MakeResource<TimeResource>(kTimesPath);
        switches = MakeResource<SwitchResource>(kSwitchesPath);
        indications = MakeResource<IndicationResource>(kIndicationsPath);
        times->Init();
        switches->Init();
        indications->Init();
        service->Add(times);
        service->Add(switches);
        service->Add(indications);
        server = std::make_unique<naro::Server>("test", config);
        server->Start(false);
        server->Add(service);
        server->RegisterServices({MakeUri("http://[::]:80/")});
    }

    // Stops the server first so no request thread is left when the queue is removed and the model
    // reset. The environment variable, config file, queue, model and parameters are then put back
    // for the next test.
    ~NaroServerTemplateTest() override {
        server->Stop(true);
        server.reset();
        ::unsetenv("NARO_LISTEN");
        std::remove(config.c_str());
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
        Model::Reset();
        basic_functions::ltpv::SetCurrentParameter(basic_functions::ltpv::Parameter());
    }

    // Opens a new raw connection to the server's port for every exchange and returns its status,
    // header fields and body.
    HttpAnswer Send(const std::string& method, const std::string& target, const std::string& body = std::string()) {
        naro_test::RawClient client(server->GetPort());
        return client.Exchange(method, target, body);
    }

    /// Runs step on the queue's worker and waits.
    static void OnWorker(const std::function<void()>& step) {
        // Blocks the caller until step has run on the worker, so the step's results are visible
        // when it returns.
        plom::async::IDispatchQueue::SharedQueue()->Sync(step, __FILE__, __LINE__, {});
    }

    /// A new preferred time through POST; its id.
    std::string PostTime(const std::string& body = R"({"startTime":"08:00:00","endTime":"09:00:00"})") {
        // The default body carries both fields that an add requires. The id is the last segment of
        // the Location header; when the header is missing, location is "" and rfind gives npos, so
        // npos + 1 wraps to 0 and the id is "" while the EXPECT above reports the failure.
        const HttpAnswer answer = Send("POST", kTimesPath, body);
        EXPECT_EQ(answer.status, 201u) << answer.body;
        const std::string location = answer.fields.count("location") ? answer.fields.at("location") : "";
        return location.substr(location.rfind('/') + 1);
    }

    // Reads the model on the worker; the result is null when the model has no time with that id.
    std::shared_ptr<cme::PreferredChargingTimeElement> ModelTime(const std::string& id) {
        std::shared_ptr<cme::PreferredChargingTimeElement> found;
        OnWorker([&] { found = Model::Instance()->Get<cme::PreferredChargingTimeElement>(id); });
        return found;
    }

    // The switch and indications are not created over HTTP: their ids come from elements the model
    // itself holds under its next charging timers.
    std::string SwitchId() {
        std::string id;
        OnWorker([&] { id = Model::Instance()->GetNextChargingTimers()->GetSkipTimerStateElement()->GetID(); });
        return id;
    }

    std::string IndicationId() {
        std::string id;
        OnWorker([&] { id = Model::Instance()->GetNextChargingTimers()->GetEstimatedStartTimeDateElement()->GetID(); });
        return id;
    }

    // Serializes what the REST tree holds for id, not the model, so a check on it shows whether a
    // change reached the tree. A missing element gives an empty string, on which every find()
    // returns npos.
    static std::string Stored(const naro::ServerResource& resource, const std::string& id) {
        const auto element = resource.FindByUuid(id);
        return element ? ara::rest::serialize::JSONSerializer().Serialize(*element->GetOGM()) : std::string();
    }

    // Kept as a member so a test can change a flag and set the parameters again, as the delete
    // test does for the fixed number of times.
    basic_functions::ltpv::Parameter parameter;
    std::string config;
    std::shared_ptr<naro::ServerService> service;
    std::shared_ptr<TimeResource> times;
    std::shared_ptr<SwitchResource> switches;
    std::shared_ptr<IndicationResource> indications;
    std::unique_ptr<naro::Server> server;
};

// A POST answers 201 with a Location made of the collection path and a new uuid. The next GET on
// the collection lists the element without waiting for any job.
TEST_F(NaroServerTemplateTest, PostCreatesWithLocationAndTheCollectionListsItAtOnce) {
    test_support::LogCapture log;
    const HttpAnswer first = Send("POST", kTimesPath, R"({"startTime":"08:00:00","endTime":"09:00:00"})");
    ASSERT_EQ(first.status, 201u) << first.body;
    const std::string location = first.fields.at("location");
    const std::string id = location.substr(location.rfind('/') + 1);
    EXPECT_EQ(location, std::string(kTimesPath) + "/" + id);
    EXPECT_TRUE(ara::rest::Uuid::Parse(id).has_value());

    const HttpAnswer listed = Send("GET", kTimesPath);
    EXPECT_EQ(listed.status, 200u);
    EXPECT_NE(listed.body.find("\"id\":\"" + id + "\""), std::string::npos) << listed.body;
    EXPECT_NE(listed.body.find("\"startTime\":\"08:00:00"), std::string::npos) << listed.body;
    EXPECT_TRUE(log.Contains("TimeObject: accepted"));
    EXPECT_TRUE(log.Contains("preferredChargingTimes: PreAddCallback success"));

    // The same body again: a second element of its own.
    const std::string second = PostTime();
    EXPECT_NE(second, id);
    // Posting the same body twice gives two elements in both the tree and the model, as the POST
    // carries no id.
    EXPECT_EQ(times->GetSize(), 2u);
    EXPECT_TRUE(ModelTime(id) && ModelTime(second));

    // A query or an element path is no creation.
    EXPECT_EQ(Send("POST", std::string(kTimesPath) + "?x=1", "{}").status, 405u);
    EXPECT_TRUE(log.Contains("preferredChargingTimes: Parent OnPost"));
    EXPECT_EQ(times->GetSize(), 2u);
}

// A client parses by Content-Type: an answer without a body names none.
// Every 405 names in Allow what its target takes: a collection of elements
// that cannot be created, or one of read-only elements, is only read.
TEST_F(NaroServerTemplateTest, OnlyABodyHasATypeAndA405NamesWhatTheTargetTakes) {
    // An element of each kind is made first so that the element rows have real targets; "all" is
    // the Allow list of a time or switch element.
    const std::string time_path = std::string(kTimesPath) + "/" + PostTime();
    const std::string switch_path = std::string(kSwitchesPath) + "/" + SwitchId();
    const std::string indication_path = std::string(kIndicationsPath) + "/" + IndicationId();
    const std::string times_query = std::string(kTimesPath) + "?x=1";
    const char* const all = "GET, POST, PUT, DELETE";
    naro_test::ExpectHeads(
        {
            {"POST", kTimesPath, R"({"startTime":"10:00:00","endTime":"11:00:00"})", 201, "", ""},
            {"PUT", time_path, R"({"isActivated":true})", 200, "", ""},
            {"POST", time_path, "{}", 200, "", ""},
            {"DELETE", time_path, R"({"isActivated":""})", 200, "", ""},
            {"GET", time_path, "", 200, "", "application/json"},
            {"PUT", kTimesPath, "{}", 405, "GET, POST", "text/plain"},
            {"DELETE", kTimesPath, "", 405, "GET, POST", "text/plain"},
            {"PATCH", kTimesPath, "{}", 405, "GET, POST", "text/plain"},
            {"POST", times_query, "{}", 405, "GET", "text/plain"},
            {"PATCH", times_query, "", 405, "GET", "text/plain"},
            {"PATCH", time_path, "", 405, all, "text/plain"},
            {"PUT", std::string(kTimesPath) + "/specification", "{}", 405, "GET", "text/plain"},
            {"POST", kSwitchesPath, "{}", 409, "", "text/plain"},
            {"DELETE", kSwitchesPath, "", 405, "GET", "text/plain"},
            {"PATCH", kSwitchesPath, "", 405, "GET", "text/plain"},
            {"PATCH", switch_path, "", 405, all, "text/plain"},
            {"PUT", indication_path, "{}", 409, "", "text/plain"},
            {"PATCH", kIndicationsPath, "", 405, "GET", "text/plain"},
            {"PATCH", indication_path, "", 405, "GET", "text/plain"},
            {"POST", "/TestService", "{}", 405, "GET", "text/plain"},
            {"PATCH", "/TestService", "", 405, "GET", "text/plain"},
            {"DELETE", "/TestService/specification", "", 405, "GET", "text/plain"},
            {"DELETE", time_path, "", 200, "", ""},
        },
        [this](const std::string& method, const std::string& target, const std::string& body) {
            return Send(method, target, body);
        });
    // Two times were created (PostTime and the first row), and the last row deletes time_path,
    // which leaves one.
    EXPECT_EQ(times->GetSize(), 1u);
}

TEST_F(NaroServerTemplateTest, RefusedWritesAnswer409WithTheirCode) {
    const std::string time = PostTime();
    const std::string time_path = std::string(kTimesPath) + "/" + time;
    const std::string switch_path = std::string(kSwitchesPath) + "/" + SwitchId();
    const std::string indication_path = std::string(kIndicationsPath) + "/" + IndicationId();
    // Going by these expectations, the domain byte is 1 for a create, 2 for an update (PUT or POST
    // on an element), 3 for an element delete and 0 for a field delete. Reason 12 means a required
    // field is missing, 13 means a forbidden or unknown field, 7 means a value a setter refused
    // (with the property in the last byte), 15 means a read-only target and 16 means a refused
    // create or remove.
    const struct {
        const char* method;
        std::string target;
        const char* body;
        std::string text;
    } cases[] = {
        {"POST", kTimesPath, R"({"startTime":"08:00:00"})", Error(1, 4, 12, 0)},
        {"POST", kTimesPath, R"({"id":"x","startTime":"08:00:00","endTime":"09:00:00"})", Error(1, 4, 13, 0)},
        // Forbidden before missing.
        {"POST", kTimesPath, R"({"other":1})", Error(1, 4, 13, 0)},
        {"POST", kTimesPath, R"({"startTime":"8 am","endTime":"09:00:00"})", Error(1, 4, 7, 3)},
        // A field of another JSON type than the mapping reads.
        {"POST", kTimesPath, R"({"startTime":8,"endTime":"09:00:00"})", Error(1, 4, 7, 3)},
        {"PUT", time_path, R"({"isActivated":"yes"})", Error(2, 4, 7, 2)},
        {"POST", time_path, R"({"name":"x"})", Error(2, 4, 13, 0)},
        {"POST", kSwitchesPath, "{}", Error(1, 0, 16, 0)},
        {"PUT", switch_path, R"({"switchValue":"bogus"})", Error(2, 7, 7, 2)},
        {"PUT", switch_path, R"({"switchValue":3})", Error(2, 7, 7, 2)},
        {"PUT", switch_path, R"({"restrictionReason":"defect"})", Error(2, 7, 13, 0)},
        {"DELETE", switch_path, "", Error(0, 0, 16, 0)},
        {"POST", kIndicationsPath, "{}", Error(0, 0, 15, 0)},
        {"PUT", indication_path, R"({"currentValue":1})", Error(0, 0, 15, 0)},
        {"DELETE", indication_path, "", Error(0, 0, 15, 0)},
        {"DELETE", indication_path, "{}", Error(0, 0, 15, 0)},
        // A field a create must carry is refused as one the table lacks: no property.
        {"DELETE", time_path, R"({"startTime":""})", Error(0, 4, 13, 0)},
        {"DELETE", time_path, R"({"uri":""})", Error(0, 4, 13, 0)},
        {"DELETE", time_path, R"({"isActivated":"","endTime":""})", Error(0, 4, 13, 0)},
    };
    // Every case must be refused with 409 and the exact message, with the request named in the
    // failure output.
    for (const auto& c : cases) {
        const HttpAnswer answer = Send(c.method, c.target, c.body);
        EXPECT_EQ(answer.status, 409u) << c.method << " " << c.target << " " << c.body;
        EXPECT_EQ(answer.body, c.text) << c.method << " " << c.target << " " << c.body;
    }
    // None of the refused writes changed the counts: one posted time, and the switch and the two
    // indications the model holds by itself.
    EXPECT_EQ(times->GetSize(), 1u);
    EXPECT_EQ(switches->GetSize(), 1u);
    EXPECT_EQ(indications->GetSize(), 2u);
    const auto stored = ModelTime(time);
    ASSERT_TRUE(stored);
    // The refused PUT of "yes" left isActivated unset in the model.
    EXPECT_FALSE(stored->IsPropertySet(cme::PreferredChargingTimeElement::Property::isActivated));
    EXPECT_EQ(Send("GET", time_path).status, 200u);  // still serving
}

// Accepted writes must reach both the model (ModelTime) and the REST tree (Stored). Covered here
// are a PUT of a field, an update with no fields, and field deletes on a time and on the
// update-only switch.
TEST_F(NaroServerTemplateTest, AcceptedUpdatesAndFieldDeletesReachModelAndTree) {
    test_support::LogCapture log;
    const std::string time = PostTime();
    const std::string time_path = std::string(kTimesPath) + "/" + time;
    const std::string switch_id = SwitchId();
    const std::string switch_path = std::string(kSwitchesPath) + "/" + switch_id;
    using Property = cme::PreferredChargingTimeElement::Property;

    EXPECT_EQ(Send("PUT", time_path, R"({"isActivated":true})").status, 200u);
    EXPECT_TRUE(ModelTime(time)->IsPropertySet(Property::isActivated));
    EXPECT_NE(Stored(*times, time).find("\"isActivated\":true"), std::string::npos);

    // No field at all still updates and notifies.
    log.Clear();
    // An update with an empty body is still accepted and still notifies the resource, which logs
    // the call with the element's id.
    EXPECT_EQ(Send("POST", time_path, "{}").status, 200u);
    EXPECT_TRUE(log.Contains(" called for preferredChargingTimes ID: " + time));

    // A DELETE with a field body removes only that field, in the model and in the tree's stored
    // text.
    EXPECT_EQ(Send("DELETE", time_path, R"({"isActivated":""})").status, 200u);
    EXPECT_FALSE(ModelTime(time)->IsPropertySet(Property::isActivated));
    EXPECT_EQ(Stored(*times, time).find("isActivated"), std::string::npos);
    // An empty field list on DELETE is accepted as a field delete of nothing.
    EXPECT_EQ(Send("DELETE", time_path, "{}").status, 200u);

    EXPECT_EQ(Send("PUT", switch_path, R"({"switchValue":"timerSkipped"})").status, 200u);
    EXPECT_NE(Stored(*switches, switch_id).find("\"switchValue\":\"timerSkipped\""), std::string::npos);
    // switchValue may be removed from the switch, even though the switch cannot be created or
    // deleted.
    EXPECT_EQ(Send("DELETE", switch_path, R"({"switchValue":""})").status, 200u);
    EXPECT_EQ(Stored(*switches, switch_id).find("switchValue"), std::string::npos);
}

// A plain DELETE removes the element from the model and the tree. When the model refuses, as it
// does once the number of preferred times is fixed, the answer is 409 with the delete domain and
// reason 18, and both the model and the tree keep the element.
TEST_F(NaroServerTemplateTest, DeleteRemovesOrIsRefusedWithTheModelsReason) {
    test_support::LogCapture log;
    const std::string kept = PostTime();
    const std::string removed = PostTime();

    const HttpAnswer answer = Send("DELETE", std::string(kTimesPath) + "/" + removed);
    EXPECT_EQ(answer.status, 200u) << answer.body;
    EXPECT_FALSE(ModelTime(removed));
    EXPECT_EQ(times->FindByUuid(removed), nullptr);
    EXPECT_TRUE(log.Contains("TimeObject(" + removed + "): accepted"));

    // The flag takes effect only through SetCurrentParameter, so the member is changed and set
    // again.
    parameter.p_blNumberOfPreferredTimesFix = true;
    basic_functions::ltpv::SetCurrentParameter(parameter);
    const HttpAnswer fixed = Send("DELETE", std::string(kTimesPath) + "/" + kept);
    EXPECT_EQ(fixed.status, 409u);
    EXPECT_EQ(fixed.body, Error(3, 4, 18, 0));
    EXPECT_TRUE(ModelTime(kept));
    EXPECT_NE(times->FindByUuid(kept), nullptr);
    EXPECT_TRUE(log.Contains("TimeObject(" + kept + "): not accepted"));
}

// Once the model has lost an element that the tree still lists, the update, remove and
// field-remove callbacks each refuse with 409 and reason 2 in their own domain. A GET then answers
// only the identity fields: id, name and uri.
TEST_F(NaroServerTemplateTest, VanishedModelElementIsRefusedOrReadAsItsIdentity) {
    test_support::LogCapture log;
    const std::string id = PostTime();
    const auto element = std::dynamic_pointer_cast<TimeObject>(times->FindByUuid(id));
    ASSERT_TRUE(element);
    // Gone from the model behind the REST tree's back.
    OnWorker([&] { Model::Instance()->GetResource<cme::PreferredChargingTimeElement>().Clear(); });

    const auto body = ara::rest::serialize::JSONSerializer().Deserialize("{}");
    const struct {
        std::function<bool(naro::ServerReply&)> request;
        std::string text;
    } cases[] = {
        {[&](naro::ServerReply& reply) { return element->GetPreUpdateCallback()(element, *body, reply); },
         Error(2, 4, 2, 0)},
        {[&](naro::ServerReply& reply) { return element->GetPreRemoveCallback()(element, reply); }, Error(3, 4, 2, 0)},
        {[&](naro::ServerReply& reply) { return element->GetPreRemoveFieldCallback()(element, *body, reply); },
         Error(0, 4, 2, 0)},
    };
    for (const auto& c : cases) {
        naro::ServerReply reply;
        EXPECT_FALSE(c.request(reply));
        EXPECT_EQ(reply.GetStatus(), 409u);
        EXPECT_EQ(reply.GetBody(), c.text);
    }

    const HttpAnswer read = Send("GET", std::string(kTimesPath) + "/" + id);
    EXPECT_EQ(read.status, 200u);
    EXPECT_EQ(read.body, "{\"id\":\"" + id + "\",\"name\":\"TimeObject\",\"uri\":\"" + kTimesPath + "/" + id + "\"}");
    EXPECT_TRUE(log.Contains("TimeObject: element (" + id + ") null? (true) ogm null? (false)"));
}

// An element marked both new and deleted, as a withdrawal leaves it, must not be added back to the
// model by an update under its old id, even though the body carries everything an add needs.
TEST_F(NaroServerTemplateTest, WithdrawnElementIsNotAddedAgainUnderItsOldId) {
    const std::string id = PostTime();
    const auto element = times->FindByUuid(id);
    ASSERT_TRUE(element);
    // A reset withdraws the element (new and deleted) and empties the model
    // right after the library found it for a write.
    OnWorker([&] { Model::Instance()->GetResource<cme::PreferredChargingTimeElement>().Clear(); });
    element->SetNew(true);
    element->SetDeleted(true);

    const auto body =
        ara::rest::serialize::JSONSerializer().Deserialize(R"({"startTime":"08:00:00","endTime":"09:00:00"})");
    naro::ServerReply reply;
    EXPECT_FALSE(element->GetPreUpdateCallback()(element, *body, reply));
    EXPECT_EQ(reply.GetBody(), Error(2, 4, 2, 0));
    EXPECT_FALSE(ModelTime(id));
}

// Each case gives the query, the level the renderer must see and whether the unsupported-expand
// line is logged. As expected here, a leading signed number is read and trailing text ignored
// ("2xyz" gives 2 and "+2" gives 2). Text with no number, an empty value or 40000 (beyond the
// int16 level) falls back to level 0 with the log line.
TEST_F(NaroServerTemplateTest, ExpandLevelOfTheRequest) {
    const std::string path = std::string(kTimesPath) + "/" + PostTime();
    const struct {
        const char* query;
        int level;
        bool logged;
    } cases[] = {
        {"", 0, false},
        {"?$expand=1", 1, false},
        {"?$expand=0", 0, false},
        {"?$expand=-3", -3, false},
        {"?$expand=2xyz", 2, false},
        {"?$expand=+2", 2, false},
        {"?$expand=abc", 0, true},
        {"?$expand=40000", 0, true},
        {"?$expand=", 0, true},
    };
    for (const auto& c : cases) {
        test_support::LogCapture log;
        OnWorker([] {});  // a job that may have changed the model: no stored text is reused
        g_probe.level = -100;
        // The request must still succeed even when the expand value is refused.
        EXPECT_EQ(Send("GET", path + c.query).status, 200u) << c.query;
        EXPECT_EQ(g_probe.level.load(), c.level) << c.query;
        EXPECT_EQ(log.Contains("Wrong $expand type, only level expansion is supported"), c.logged) << c.query;
    }
    // A collection read with "$expand" renders each element at that level too.
    g_probe.level = -100;
    // A collection read passes its level on to the rendering of each element.
    EXPECT_EQ(Send("GET", std::string(kTimesPath) + "?$expand=2").status, 200u);
    EXPECT_EQ(g_probe.level.load(), 2);
    // Without a request on the thread: level 0.
    g_probe.level = -100;
    // Rendered outside a request, an element gets level 0.
    times->FindByUuid(path.substr(path.rfind('/') + 1))->ToOGM();
    EXPECT_EQ(g_probe.level.load(), 0);
}

// A GET renders an element once per expand level and reuses the text until a job on the queue or a
// write may have changed the model. A level of -100 after a read therefore means the stored text
// was served without rendering.
TEST_F(NaroServerTemplateTest, UnchangedModelIsReadOnceUntilAJobMayHaveChangedIt) {
    const std::string id = PostTime();
    const std::string path = std::string(kTimesPath) + "/" + id;
    const auto read = [&](const std::string& query) {
        g_probe.level = -100;
        const HttpAnswer answer = Send("GET", path + query);
        EXPECT_EQ(answer.status, 200u) << query;
        return std::make_pair(answer.body, g_probe.level.load());
    };
    const auto first = read("");
    EXPECT_EQ(first.second, 0);
    EXPECT_EQ(read(""), std::make_pair(first.first, -100)) << "the text of the first read";
    EXPECT_EQ(read("?$expand=1").second, 1) << "each level has its own text";
    // The level-0 text survives the level-1 read, so each level keeps its own text side by side.
    EXPECT_EQ(read("").second, -100);

    // A write over HTTP is seen by the next read.
    EXPECT_EQ(Send("PUT", path, R"({"isActivated":true})").status, 200u);
    const auto written = read("");
    EXPECT_EQ(written.second, 0);
    EXPECT_NE(written.first.find(R"("isActivated":true)"), std::string::npos) << written.first;

    // So is any job on the queue, notified or not.
    OnWorker([&] { Model::Instance()->Get<cme::PreferredChargingTimeElement>(id)->SetIsActivated(false); });
    const auto changed = read("");
    EXPECT_NE(changed.first.find(R"("isActivated":false)"), std::string::npos) << changed.first;

    // A failed rendering leaves nothing to reuse.
    OnWorker([] {});
    g_probe.throw_on_render = true;
    EXPECT_EQ(Send("GET", path).status, 500u);
    g_probe.throw_on_render = false;
    // The failed rendering stored nothing, so this read renders at level 0.
    EXPECT_EQ(read("").second, 0);
}

// The renderer's exception reaches the request as a 500, and the server goes on to answer the next
// request normally.
TEST_F(NaroServerTemplateTest, RenderFailureIsRaisedOnTheRequestThreadAndAnswered500) {
    const std::string path = std::string(kTimesPath) + "/" + PostTime();
    g_probe.throw_on_render = true;
    EXPECT_EQ(Send("GET", path).status, 500u);
    g_probe.throw_on_render = false;
    EXPECT_EQ(Send("GET", path).status, 200u);
}

// While the queue is paused, each write is refused with 409 and a code that carries only its
// domain (the element delete also names the resource), and a GET answers only the identity fields.
// After the queue resumes, the element is unchanged in both tree and model.
TEST_F(NaroServerTemplateTest, PausedQueueRefusesWithOnlyTheDomain) {
    const std::string id = PostTime();
    const std::string path = std::string(kTimesPath) + "/" + id;
    plom::async::IDispatchQueue::SharedQueue()->SetPause(true, false);
    const struct {
        const char* method;
        std::string target;
        const char* body;
        unsigned status;
        std::string text;
    } cases[] = {
        {"POST", kTimesPath, R"({"startTime":"08:00:00","endTime":"09:00:00"})", 409,
         "error_code=(1000000) reason=(Unknown error)"},
        {"PUT", path, "{}", 409, "error_code=(2000000) reason=(Unknown error)"},
        {"DELETE", path, "", 409, "error_code=(3040000) resource=(preferredChargingTimes) reason=(Unknown error)"},
        {"DELETE", path, "{}", 409, "error_code=(0000000) reason=(Unknown error)"},
        {"GET", path, "", 200,
         "{\"id\":\"" + id + "\",\"name\":\"TimeObject\",\"uri\":\"" + std::string(kTimesPath) + "/" + id + "\"}"},
    };
    for (const auto& c : cases) {
        const HttpAnswer answer = Send(c.method, c.target, c.body);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.body;
        EXPECT_EQ(answer.body, c.text) << c.method << " " << c.body;
    }
    plom::async::IDispatchQueue::SharedQueue()->SetPause(false, false);
    EXPECT_EQ(times->GetSize(), 1u);
    EXPECT_TRUE(ModelTime(id));
}

// Init runs its fill as a job on the worker, so with the queue paused it does not return within
// 100 ms and only finishes after the queue resumes. The second Init must not subscribe again.
TEST_F(NaroServerTemplateTest, InitFillsOnTheWorkerWaitsOutAPauseAndSubscribesOnce) {
    const std::string id = PostTime();
    std::thread::id worker;
    // Records the worker's thread id, which the rendering thread is expected to match below.
    OnWorker([&] { worker = std::this_thread::get_id(); });

    auto again = MakeResource<TimeResource>(kTimesPath);
    plom::async::IDispatchQueue::SharedQueue()->SetPause(true, false);
    auto init = test_support::Async("naro-caller", [&] {
        again->Init();
        again->Init();
    });
    EXPECT_EQ(init.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    plom::async::IDispatchQueue::SharedQueue()->SetPause(false, false);
    init.get();
    // The new resource for the same path was filled with the one posted time.
    EXPECT_EQ(again->GetSize(), 1u);
    {
        const std::lock_guard<std::mutex> lock(g_probe.mutex);
        EXPECT_EQ(g_probe.render_thread, worker);
    }

    test_support::LogCapture log;
    OnWorker([&] {
        Model::Instance()->NotifyObservers<cme::PreferredChargingTimeElement>(
            basic_functions::model::ObserverCallback::Update, id);
    });
    const auto texts = log.Texts();
    const std::string line = " called for preferredChargingTimes ID: " + id;
    // One from the served resource, one from the second: subscribed once each.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& text) { return text.find(line) != std::string::npos; }),
              2);
}

// A model element whose id is no uuid is left out with an error log, both as it is added and when
// another resource fills from the model in Init. Removing it later leaves the collection readable.
TEST_F(NaroServerTemplateTest, ModelIdThatIsNoUuidIsLeftOutWithAnErrorLog) {
    test_support::LogCapture log;
    OnWorker([&] {
        const auto [added, code] = Model::Instance()->Add(cme::PreferredChargingTimeElement("not-a-uuid"));
        EXPECT_TRUE(added) << code;
    });
    EXPECT_TRUE(log.Contains("preferredChargingTimes: id is no UUID, not served: not-a-uuid"));
    EXPECT_EQ(times->GetSize(), 0u);
    auto again = MakeResource<TimeResource>(kTimesPath);
    again->Init();
    EXPECT_EQ(again->GetSize(), 0u);
    OnWorker([&] { Model::Instance()->Remove<cme::PreferredChargingTimeElement>("not-a-uuid"); });
    EXPECT_EQ(Send("GET", kTimesPath).status, 200u);
}

// A worker job's add finds the resource mutex held by this thread. In the end the worker marks the
// queue unhealthy and logs the fatal line, and the element never reaches the tree.
TEST_F(NaroServerTemplateTest, BusyResourceMutexEndsInTheFatalLogAndAnUnhealthyQueue) {
    test_support::LogCapture log;
    auto* queue = plom::async::IDispatchQueue::SharedQueue();
    {
        const std::lock_guard<std::recursive_mutex> held(*times->GetMutex());
        queue->Async(
            __FILE__, __LINE__,
            [] { Model::Instance()->Add(cme::PreferredChargingTimeElement(basic_functions::model::GetUUID())); }, {});
        // Polls until both signs are seen or 10 s have passed: the loop keeps going while the
        // queue still reports healthy or the line is missing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The worker turns the queue unhealthy just before it logs the line.
        while ((queue->GetStatus() || !log.Contains("NaRo mutex is blocking us - end application")) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The queue stays unhealthy after the mutex is let go, so a later job cannot hide the result.
    EXPECT_FALSE(queue->GetStatus());
    EXPECT_TRUE(log.Contains("NaRo mutex is blocking us - end application"));
    EXPECT_EQ(times->GetSize(), 0u);
}

// An add job meets gone's held mutex and queues its retry; the job then blocks on the worker so
// the retry waits behind it. Meanwhile gone is dropped on another thread. When the retry finally
// runs, it must do nothing for the resource that is gone, leave the queue healthy and still let
// the served resource list the element.
TEST_F(NaroServerTemplateTest, WaitingJobOfAResourceThatIsGoneDoesNothing) {
    auto* queue = plom::async::IDispatchQueue::SharedQueue();
    auto gone = MakeResource<TimeResource>(kTimesPath);
    gone->Init();
    std::unique_lock<std::recursive_mutex> held(*gone->GetMutex());
    std::promise<void> blocking;
    std::promise<void> release;
    auto released = release.get_future().share();
    // The add job finds the mutex busy; its retry waits in the queue until this job ends.
    queue->Async(__FILE__, __LINE__,
                 [&blocking, released] {
                     Model::Instance()->Add(cme::PreferredChargingTimeElement(basic_functions::model::GetUUID()));
                     blocking.set_value();
                     released.wait();
                 },
                 {});
    // From here on, the add has been made and the retry is waiting behind this blocked job.
    blocking.get_future().wait();
    // Its subscription ends on the worker behind the retry, so the resource
    // is dropped on another thread and is on its way out when the retry runs.
    const std::weak_ptr<TimeResource> watched = gone;
    auto destroyed = test_support::Async("naro-caller", [&gone] { gone.reset(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!watched.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last shared_ptr is gone before the mutex and the job are let go, so the retry runs only
    // after the resource is already on its way out.
    ASSERT_TRUE(watched.expired());
    held.unlock();
    release.set_value();
    destroyed.get();
    // An empty job runs after the retry, so the checks below see its outcome.
    OnWorker([] {});
    EXPECT_TRUE(queue->GetStatus());
    EXPECT_EQ(times->GetSize(), 1u);
}

// A request thread runs the jobs handed back by its model step after the
// step, when the worker may already have withdrawn the elements for a model
// reset: what the old model added must not come back into the rebuilt tree.
TEST_F(NaroServerTemplateTest, ElementHandedBackAcrossAWithdrawalStaysOut) {
    // Holding the served resource's mutex makes the request's add job wait after its model step
    // until the unlock below.
    std::unique_lock<std::recursive_mutex> held(*times->GetMutex());
    auto request = test_support::Async(
        "naro-caller", [this] { return Send("POST", kTimesPath, R"({"startTime":"08:00:00","endTime":"09:00:00"})"); });
    const auto model_times = [] {
        std::size_t count = 0;
        OnWorker([&] {
            Model::Instance()->EachElement<cme::PreferredChargingTimeElement>(
                [&](const cme::PreferredChargingTimeElement&) { ++count; });
        });
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls until the request's model step has added the time, which is the point where its
    // handed-back job is waiting.
    while (model_times() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(model_times(), 1u);
    // The reset, while the request's add job waits for the mutex.
    adapter::naro::WithdrawElements(*service);
    held.unlock();
    OnWorker([] { Model::Reset(); });
    times->Init();
    // The request still answers 201 because its model step succeeded, but its late job must not
    // add the old element into the rebuilt tree.
    EXPECT_EQ(request.get().status, 201u);
    EXPECT_EQ(times->GetSize(), 0u);

    // Withdrawals that the job did not miss leave it alone.
    const std::string id = PostTime();
    // With no withdrawal in between, a POST is listed as usual.
    EXPECT_TRUE(times->FindByUuid(id));
}

/// The model's preferred charging times.
std::set<std::string> ModelTimeIds() {
    std::set<std::string> ids;
    plom::async::IDispatchQueue::SharedQueue()->Sync(
        [&] {
            Model::Instance()->EachElement<cme::PreferredChargingTimeElement>(
                [&](const cme::PreferredChargingTimeElement& time) { ids.insert(time.GetID()); });
        },
        __FILE__, __LINE__, {});
    return ids;
}

/// Whether done() came true within 10 s.
bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The jobs that one element's changes hand back to two request threads can
// run in either order; the collection ends as the model all the same. Each
// case holds the collection's mutex, so that the jobs of a first change, made
// on another thread, wait after its model step, while those of the next
// change of the same element run at once on this thread (the mutex is
// recursive).
TEST_F(NaroServerTemplateTest, ChangesHandedBackOutOfOrderLeaveTheCollectionAsTheModel) {
    using Time = cme::PreferredChargingTimeElement;
    // While this thread holds the mutex, first runs on another thread and has its handed-back jobs
    // wait. Once stepped shows that its model step happened, next runs on the worker. Unlocking
    // then lets the earlier change's jobs run last, and done.get() waits for them.
    const auto late = [this](const std::function<void()>& first, const std::function<bool()>& stepped,
                             const std::function<void()>& next) {
        std::unique_lock<std::recursive_mutex> held(*times->GetMutex());
        auto done = test_support::Async("naro-caller", first);
        EXPECT_TRUE(Eventually(stepped));
        OnWorker(next);
        held.unlock();
        done.get();
    };
    // Returns a check that stores in created a model id missing from before, and is true once
    // there is one. It captures both by reference, so they must outlive the check. With several
    // new ids, the last in set order wins.
    const auto created_since = [](const std::set<std::string>& before, std::string& created) {
        return [&before, &created] {
            for (const std::string& id : ModelTimeIds()) {
                if (before.count(id) == 0) {
                    created = id;
                }
            }
            return !created.empty();
        };
    };
    const char* const body = R"({"startTime":"08:00:00","endTime":"09:00:00"})";
    unsigned status = 0;

    // An add that runs after the removal that followed it.
    std::string added;
    const auto before_add = ModelTimeIds();
    // The removal's jobs run first and the add's jobs run late; the collection must not list the
    // removed element.
    late([&] { status = Send("POST", kTimesPath, body).status; }, created_since(before_add, added),
         [&] { Model::Instance()->Remove<Time>(added); });
    EXPECT_EQ(status, 201u);
    EXPECT_FALSE(times->FindByUuid(added)) << "listed without a model element";

    // A removal that runs after the element came back.
    const std::string readded = PostTime();
    // The removal runs on the worker from another thread, so its handed-back jobs wait on the
    // mutex. The element is then added again under the same id, and the late removal must not take
    // it out of the collection.
    late([&] { OnWorker([&] { Model::Instance()->Remove<Time>(readded); }); },
         [&] { return ModelTimeIds().count(readded) == 0; },
         [&] {
             Time again(readded);
             again.SetStartTime("08:00:00");
             again.SetEndTime("09:00:00");
             Model::Instance()->Add(again);
         });
    EXPECT_TRUE(times->FindByUuid(readded)) << "a model element missing from the collection";

    // An add that runs after an update of the element.
    std::string updated;
    const auto before_update = ModelTimeIds();
    // An update sets endTime to 10:00 and notifies before the add's jobs have run; the late add
    // must not overwrite the tree with the older text.
    late([&] { status = Send("POST", kTimesPath, body).status; }, created_since(before_update, updated),
         [&] {
             Model::Instance()->Get<Time>(updated)->SetEndTime("10:00:00");
             Model::Instance()->NotifyObservers<Time>(basic_functions::model::ObserverCallback::Update, updated);
         });
    EXPECT_EQ(status, 201u);
    EXPECT_NE(Stored(*times, updated).find("\"endTime\":\"10:00:00"), std::string::npos) << Stored(*times, updated);
    // The tree and the model must hold the same number of times after all three orders.
    EXPECT_EQ(times->GetSize(), ModelTimeIds().size());
}

/// Blocks the first notification that reaches it until released: as a model
/// observer its first add, as an element's registration its first change.
class BlockingObserver : public basic_functions::model::ModelObserver {
public:
    void AddElementCallback(const std::string& /*id*/) override { Block(); }
    void UpdateElementCallback(const std::string& /*id*/) override {}
    void RemoveElementCallback(const std::string& /*id*/) override {}

    void Block() {
        if (!m_blocked.exchange(true)) {
            m_entered.set_value();
            m_released.get_future().wait();
        }
    }
    void WaitEntered() { m_entered.get_future().wait(); }
    void Release() { m_released.set_value(); }

private:
    std::atomic<bool> m_blocked{false};
    std::promise<void> m_entered;
    std::promise<void> m_released;
};

// The model notifies on the queue's worker over a copy of its observer list,
// and an element over a copy of its registrations: a resource destroyed on
// another thread meanwhile waits until that notification has passed it,
// instead of freeing its subscription or its watch of the element under it.
TEST_F(NaroServerTemplateTest, SubscriptionEndsOnTheWorkerAfterARunningNotification) {
    using Time = cme::PreferredChargingTimeElement;
    // The model's observable for preferred times, used to register the blocker ahead of the
    // resource.
    auto& observable = Model::Instance()->GetObservable<Time>();
    const std::shared_ptr<Time> watched = ModelTime(PostTime());
    const struct {
        const char* name;
        // Registers the blocker before the resource subscribes; its registration.
        std::function<std::shared_ptr<void>(BlockingObserver&)> block;
        std::function<void()> change;
    } cases[] = {
        {"model notification",
         [&observable](BlockingObserver& blocker) {
             return std::shared_ptr<void>(
                 std::make_shared<basic_functions::model::ObserverReference<Time>>(&blocker, &observable));
         },
         [] { Model::Instance()->Add(Time(basic_functions::model::GetUUID())); }},
        {"element notification",
         [&watched](BlockingObserver& blocker) {
             return std::shared_ptr<void>(
                 watched->RegisterObserver([&blocker](const std::string& /*id*/) { blocker.Block(); }));
         },
         [&watched] { watched->SetIsActivated(true); }},
    };
    for (const auto& c : cases) {
        BlockingObserver blocker;
        std::shared_ptr<void> blocking;
        // Registered on the worker before the resource subscribes, so the blocker comes first in
        // the notification and the resource's turn is still pending while it blocks.
        OnWorker([&] { blocking = c.block(blocker); });
        auto subscribed = MakeResource<TimeResource>(kTimesPath);  // after the blocker
        subscribed->Init();
        // The change runs on the worker, where the blocker holds the notification until Release.
        plom::async::IDispatchQueue::SharedQueue()->Async(__FILE__, __LINE__, c.change, {});
        blocker.WaitEntered();

        auto destroyed = test_support::Async("naro-caller", [&subscribed] { subscribed.reset(); });
        // Dropping the resource must not finish while the notification that still has to pass it
        // is blocked.
        EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << c.name;
        blocker.Release();
        destroyed.get();
        // The registration is dropped on the worker, where the model and element notify.
        OnWorker([&] { blocking.reset(); });
    }
    EXPECT_TRUE(plom::async::IDispatchQueue::SharedQueue()->GetStatus());
    // The posted time and the time added in the model-notification case; the element case adds
    // none.
    EXPECT_EQ(times->GetSize(), 2u);
}

/// A model observer that drops what it holds inside its first add notification.
class DroppingObserver : public basic_functions::model::ModelObserver {
public:
    // Holds the only strong reference to the resource and drops it in its first add callback, so
    // the resource dies on the worker mid-notification.
    explicit DroppingObserver(std::shared_ptr<void> held) : m_held(std::move(held)) {}
    void AddElementCallback(const std::string& /*id*/) override { m_held.reset(); }
    void UpdateElementCallback(const std::string& /*id*/) override {}
    void RemoveElementCallback(const std::string& /*id*/) override {}

private:
    std::shared_ptr<void> m_held;
};

// A resource whose last holder lets it go inside a notification, on the
// worker: its subscription ends there at once, without waiting for the
// worker it runs on, and the rest of that notification passes it by.
TEST_F(NaroServerTemplateTest, ResourceDroppedInsideANotificationIsPassedBy) {
    using Time = cme::PreferredChargingTimeElement;
    auto& observable = Model::Instance()->GetObservable<Time>();
    auto resource = MakeResource<TimeResource>(kTimesPath);
    const std::weak_ptr<TimeResource> watched = resource;
    // After this move, the dropper is the resource's only owner; watched only observes it.
    DroppingObserver dropper(std::move(resource));
    std::unique_ptr<basic_functions::model::ObserverReference<Time>> dropping;
    OnWorker([&] {
        dropping = std::make_unique<basic_functions::model::ObserverReference<Time>>(&dropper, &observable);
        // Init runs after the dropper's registration, so the dropper is notified first and the
        // resource is already gone when its turn would come.
        watched.lock()->Init();  // after the dropper in the list
    });
    auto added = test_support::Async(
        "naro-caller", [] { OnWorker([] { Model::Instance()->Add(Time(basic_functions::model::GetUUID())); }); });
    // If ending the subscription waited on the worker from the worker itself, this add would never
    // return; the 10 s bound turns such a hang into a failure.
    ASSERT_EQ(added.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the worker waits for itself";
    EXPECT_TRUE(watched.expired());
    OnWorker([&] { dropping.reset(); });
    EXPECT_TRUE(plom::async::IDispatchQueue::SharedQueue()->GetStatus());
    // The served resource still receives the add that destroyed the other resource.
    EXPECT_EQ(times->GetSize(), 1u);
}

// A resource let go while the queue runs no jobs any more (a job that never
// returned) cannot end its subscription and its watches of elements on the
// worker: they are switched off and kept, so that a notification that still
// runs there later skips the resource that is gone.
TEST_F(NaroServerTemplateTest, SubscriptionOfAResourceGoneWhileTheQueueRunsNoJobsIsSwitchedOff) {
    using Time = cme::PreferredChargingTimeElement;
    plom::async::IDispatchQueue* const queue = plom::async::IDispatchQueue::SharedQueue();
    const std::shared_ptr<Time> watched = ModelTime(PostTime());
    auto resource = MakeResource<TimeResource>(kTimesPath);
    resource->Init();
    queue->SetPause(true, false);
    queue->SetStatus(false);
    auto released = test_support::Async("naro-caller", [&resource] { resource.reset(); });
    ASSERT_EQ(released.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "waits for a queue that is done";
    queue->SetStatus(true);
    queue->SetPause(false, false);
    OnWorker([&watched] {
        Model::Instance()->Add(Time(basic_functions::model::GetUUID()));
        // A model add and an element change, each notifying the subscription and the watch that
        // were left switched off.
        watched->SetIsActivated(true);
    });
    EXPECT_TRUE(queue->GetStatus());
    // The queue stays healthy, and the served resource lists both the posted time and the added
    // time.
    EXPECT_EQ(times->GetSize(), 2u);
}

// Ids the model took from storage written elsewhere may be upper case: the
// element is listed under the model's text and reads, takes updates and
// follows the model's notifications, whichever case a client writes.
TEST_F(NaroServerTemplateTest, UpperCaseModelIdIsServedAsAnyOther) {
    // An id in upper case, added directly to the model, must be listed under that exact text, read
    // and updated through either case and followed on model notifications. Deleting it removes it
    // from both model and tree.
    const std::string id = "0C8D3BC8-807F-58EA-B0FB-3CADB3C7AAA0";
    const std::string path = std::string(kTimesPath) + "/" + id;
    const std::string lower_path = std::string(kTimesPath) + "/0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa0";
    OnWorker([&] {
        cme::PreferredChargingTimeElement time(id);
        time.SetStartTime("08:00:00");
        time.SetEndTime("09:00:00");
        const auto [added, code] = Model::Instance()->Add(time);
        EXPECT_TRUE(added) << code;
    });
    // The lookup uses the model's text; the tree keeps that case in the uuid and the URI.
    const auto element = times->FindByUuid(id);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetUuid().ToString(), id);
    EXPECT_EQ(element->GetUri().ToString(false), path);

    for (const std::string& target : {path, lower_path}) {
        const HttpAnswer read = Send("GET", target);
        EXPECT_EQ(read.status, 200u) << target;
        EXPECT_NE(read.body.find("\"id\":\"" + id + "\""), std::string::npos) << read.body;
        EXPECT_NE(read.body.find("\"startTime\":\"08:00:00"), std::string::npos) << read.body;
    }

    EXPECT_EQ(Send("PUT", lower_path, R"({"endTime":"10:00:00"})").status, 200u);
    ASSERT_TRUE(ModelTime(id));
    // Only the first eight characters, HH:MM:SS, are compared, since the model may store more in
    // the end time.
    EXPECT_EQ(ModelTime(id)->GetEndTime().substr(0, 8), "10:00:00");
    EXPECT_NE(Stored(*times, id).find("\"endTime\":\"10:00:00"), std::string::npos) << Stored(*times, id);

    OnWorker([&] {
        Model::Instance()->Get<cme::PreferredChargingTimeElement>(id)->SetIsActivated(true);
        Model::Instance()->NotifyObservers<cme::PreferredChargingTimeElement>(
            basic_functions::model::ObserverCallback::Update, id);
    });
    // A notification for the upper-case id reaches the tree's element.
    EXPECT_NE(Stored(*times, id).find("\"isActivated\":true"), std::string::npos) << Stored(*times, id);
    const HttpAnswer listed = Send("GET", kTimesPath);
    EXPECT_NE(listed.body.find("\"uri\":\"" + path + "\""), std::string::npos) << listed.body;

    EXPECT_EQ(Send("DELETE", path).status, 200u);
    EXPECT_FALSE(ModelTime(id));
    EXPECT_FALSE(times->FindByUuid(id));
}

// The model's own logic changes elements without a notification of the
// model (a time sample rewrites a time, a skip sets the switch back, the
// vehicle's estimates fill an indication): every collection lists each
// element as the element reads on its own, and the collection of an element
// that left the model hears of it no more.
TEST_F(NaroServerTemplateTest, ChangesTheModelDoesNotReportReachTheCollection) {
    // The time, switch and indication are changed on the worker through the model's own setters,
    // without any model notification. Their stored texts and list items must follow anyway, and a
    // removed time changed later must not come back.
    const std::string time = PostTime();
    const std::string switch_id = SwitchId();
    const std::string indication = IndicationId();
    OnWorker([&] {
        Model* const model = Model::Instance();
        model->Get<cme::PreferredChargingTimeElement>(time)->SetStartTime("05:30:00");
        model->GetNextChargingTimers()->SetSkipTimerState(cme::SwitchControlElement::SwitchValue::timerSkipped);
        model->GetNextChargingTimers()->GetEstimatedStartTimeDateElement()->SetCurrentValue(7);
    });
    EXPECT_NE(Stored(*times, time).find("\"startTime\":\"05:30:00"), std::string::npos) << Stored(*times, time);
    for (const char* path : {kTimesPath, kSwitchesPath, kIndicationsPath}) {
        // Parsing without exceptions gives a discarded value on bad text; it has no "items", so
        // the ASSERT reports the path instead of throwing.
        const nlohmann::json listed = nlohmann::json::parse(Send("GET", path).body, nullptr, false);
        ASSERT_TRUE(listed.contains("items")) << path;
        for (const nlohmann::json& item : listed.at("items")) {
            const std::string element = std::string(path) + "/" + item.at("id").get<std::string>();
            // Each list item must equal the element's own read, field for field.
            EXPECT_EQ(item, nlohmann::json::parse(Send("GET", element).body, nullptr, false)) << element;
        }
    }

    std::shared_ptr<cme::PreferredChargingTimeElement> removed = ModelTime(time);
    EXPECT_EQ(Send("DELETE", std::string(kTimesPath) + "/" + time).status, 200u);
    // The element is removed over HTTP and then changed through a pointer that is still held; the
    // collection must not list it again.
    OnWorker([&] { removed->SetStartTime("06:00:00"); });
    EXPECT_FALSE(times->FindByUuid(time));
}

// Each time sample of the vehicle sets every timer and preferred time again,
// mostly to what it holds: the collections follow without a line at info
// level or above for each element, which would flood the log.
TEST_F(NaroServerTemplateTest, ChangesTheModelMakesByItselfLeaveTheInfoLogQuiet) {
    // Repeated sets of the same start time, then a real change, must reach the tree without any
    // log record at info level or a level ordered before it.
    const std::string time = PostTime();
    test_support::LogCapture log;
    OnWorker([&] {
        const auto element = Model::Instance()->Get<cme::PreferredChargingTimeElement>(time);
        for (const char* start : {"05:30:00", "05:30:00", "06:00:00"}) {
            element->SetStartTime(start);
        }
    });
    EXPECT_NE(Stored(*times, time).find("\"startTime\":\"06:00:00"), std::string::npos) << Stored(*times, time);
    for (const ara::log::LogRecord& record : log.Records()) {
        // Records must have a level value greater than kInfo, so any info-level line fails here.
        EXPECT_GT(record.level, ara::log::LogLevel::kInfo) << record.text;
    }
}

// MakeElement ignores the URI and name it is given: the object gets the collection path plus the
// uuid and its class name, and the collection stays empty.
TEST_F(NaroServerTemplateTest, MakeElementGivesTheObjectOfTheUuidAndAddsNothing) {
    const auto uuid = ara::rest::Uuid::MakeV5("some element");
    const auto made = times->MakeElement(uuid, MakeUri("/elsewhere"), "other");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetUuid(), uuid);
    EXPECT_EQ(made->GetUri().ToString(false), std::string(kTimesPath) + "/" + uuid.ToString());
    EXPECT_EQ(made->GetName(), "TimeObject");
    EXPECT_EQ(times->GetSize(), 0u);
}

}  // namespace
