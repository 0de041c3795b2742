/*
 * Drives naro::Server::Handle with raw requests against the TestTree fixture and checks status,
 * content type and body. The tests cover read paths, refusals of bad targets, methods and bodies,
 * and the JSON body limits. They also cover how callback results and callback answers become the
 * reply, withdrawn elements, handler exceptions and the resource mutex. A last test calls Dispatch
 * directly to check that two server cores on one base are routed and stopped independently.
 */
#include "naro/router.h"

#include "naro/server.h"
#include "naro_fixture.h"
#include "posix/named_thread.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using naro_test::Request;

class RouterTest : public ::testing::Test {
protected:
    // tree is declared before server, so it is already built when its service is added here, and
    // it outlives the server on destruction.
    RouterTest() : server("test", "/nonexistent/naro_config.json") {
        server.Add(tree.service);
        server.RegisterServices({naro_test::MakeUri("http://[::1]:0/")});
    }

    naro::detail::HttpResponse Send(const std::string& method, const std::string& target,
                                    const std::string& body = std::string()) {
        // Calls Handle directly, so each test is synchronous and needs no network.
        return server.Handle(Request(method, target, body));
    }

    std::string ElementPath(std::size_t index) const { return tree.elements[index]->Path(); }

    naro_test::TestTree tree;
    naro::Server server;
};

TEST_F(RouterTest, ReadsServiceCollectionAndElement) {
    const auto service = Send("GET", "/S");
    EXPECT_EQ(service.status, 200u);
    EXPECT_EQ(service.content_type, "application/json");
    EXPECT_NE(service.body.find(R"("versions":["0.3.0"])"), std::string::npos) << service.body;
    EXPECT_NE(service.body.find(R"("name":"items","uri":"/S/items")"), std::string::npos) << service.body;

    const auto collection = Send("GET", "/S/items");
    EXPECT_EQ(collection.status, 200u);
    for (const auto& element : tree.elements) {
        EXPECT_NE(collection.body.find(element->GetUuid().ToString()), std::string::npos);
    }
    // A plain collection GET lists the stored objects, so the ToOGM override must not be reached.
    EXPECT_EQ(collection.body.find("rendered"), std::string::npos) << "stored objects, not renderings";

    const auto expanded = Send("GET", "/S/items?$expand=1");
    EXPECT_EQ(expanded.status, 200u);
    // With $expand=1 the entries are renderings, which carry "rendered".
    EXPECT_NE(expanded.body.find(R"("value":"c","rendered":true)"), std::string::npos) << expanded.body;

    const auto element = Send("GET", ElementPath(0));
    EXPECT_EQ(element.status, 200u);
    EXPECT_NE(element.body.find(R"("name":"TestObject")"), std::string::npos);
    EXPECT_NE(element.body.find(R"("value":"a","rendered":true)"), std::string::npos) << element.body;
}

TEST_F(RouterTest, RefusesWhatItCannotServe) {
    const std::string element = ElementPath(0);
    const struct {
        const char* method;
        std::string target;
        std::string body;
        // Unknown paths give 404, methods outside the allowed set give 405, and malformed bodies
        // or non-origin targets give 400; every refusal must be text/plain with a non-empty body.
        unsigned status;
    } cases[] = {
        {"GET", "/", "", 404},
        {"GET", "/T", "", 404},
        {"GET", "/S/other", "", 404},
        {"GET", "/S/items/" + ara::rest::Uuid::MakeV5("z").ToString(), "", 404},
        {"GET", element + "/deeper", "", 404},
        {"PATCH", element, "{}", 405},
        {"HEAD", "/S", "", 405},
        {"POST", "/S", "{}", 405},
        {"PUT", "/S/items", "{}", 405},
        {"DELETE", "/S/items", "", 405},
        {"POST", element, R"({"value":)", 400},
        {"PUT", element, "[1,2]", 400},
        {"DELETE", element, "\"text\"", 400},
        {"GET", "S/items", "", 400},
        {"GET", "//host/S", "", 400},
        {"GET", "*", "", 400},
        {"GET", "/S/items/%zz", "", 400},
        {"GET", "/S#part", "", 400},
    };
    for (const auto& c : cases) {
        const auto response = Send(c.method, c.target, c.body);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(response.content_type, "text/plain") << c.method << " " << c.target;
        EXPECT_FALSE(response.body.empty()) << c.method << " " << c.target;
    }
    for (const auto& e : tree.elements) {
        // No refusal may reach any callback.
        EXPECT_EQ(e->updates + e->removes + e->field_removes, 0);
    }
}

TEST_F(RouterTest, ABodyRefusedForALimitSaysWhich) {
    // depth levels of objects, the body's own included.
    const auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 1; i < depth; ++i) {
            text += "{\"a\":";
        }
        return text + "{}" + std::string(depth - 1, '}');
    };
    const std::string too_deep = "Body is nested deeper than 32 levels";
    const std::string out_of_range = "Body holds a number out of range";
    const std::string no_object = "Body is no JSON object";
    const std::string twice = "Body names a field twice in one object";
    const struct {
        const char* method;
        std::string body;
        unsigned status;
        std::string text;
    } cases[] = {
        {"PUT", nested(32), 200, ""},
        {"PUT", nested(33), 400, too_deep},
        {"POST", R"({"a":[)" + std::string(40, '[') + std::string(40, ']') + "]}", 400, too_deep},
        {"DELETE", nested(33), 400, too_deep},
        {"PUT", R"({"a":9223372036854775807})", 200, ""},
        {"PUT", R"({"a":9223372036854775808})", 400, out_of_range},
        {"PUT", R"({"a":-9223372036854775809})", 400, out_of_range},
        {"POST", R"({"a":[1,18446744073709551616]})", 400, out_of_range},
        {"PUT", R"({"a":1e400})", 400, out_of_range},
        {"PUT", "[]", 400, no_object},
        {"PUT", R"({"a":)", 400, no_object},
        {"PUT", R"({"value":"x","value":"y"})", 400, twice},
        {"POST", R"({"a":[{"b":1,"b":2}]})", 400, twice},
        {"DELETE", R"({"value":null,"value":null})", 400, twice},
        {"PUT", R"({"a":{"b":1},"b":{"a":1}})", 200, ""},
    };
    for (const auto& c : cases) {
        const auto response = Send(c.method, ElementPath(0), c.body);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.body.substr(0, 60);
        EXPECT_EQ(response.body, c.text) << c.method << " " << c.body.substr(0, 60);
    }
    // Only the three 200 cases, all PUTs, reach the update callback; every DELETE case is refused
    // before a field-remove callback.
    EXPECT_EQ(tree.elements[0]->updates, 3);
    EXPECT_EQ(tree.elements[0]->field_removes, 0);
}

TEST_F(RouterTest, WritesRunTheCallbacksAndAcceptedOnesAre200) {
    auto& a = *tree.elements[0];
    EXPECT_EQ(Send("POST", a.Path(), R"({"value":"x"})").status, 200u);
    // An empty PUT body is still accepted and still runs the update callback.
    EXPECT_EQ(Send("PUT", a.Path(), "").status, 200u);
    EXPECT_EQ(a.updates, 2);
    EXPECT_TRUE(a.HasField("value")) << "an accepted callback owns the write; the stored object stays";

    EXPECT_EQ(Send("DELETE", a.Path(), R"({"value":null})").status, 200u);
    EXPECT_EQ(a.field_removes, 1);
    EXPECT_TRUE(a.HasField("value")) << "an accepted callback owns the field delete too";
    EXPECT_EQ(a.removes, 0);

    // Any DELETE with a body, even one without fields, goes to the field-remove callback rather
    // than the remove callback.
    EXPECT_EQ(Send("DELETE", a.Path(), "{}").status, 200u) << "a body without fields is a field delete";
    EXPECT_EQ(a.field_removes, 2);

    // Only a DELETE with no body removes the element: it is marked deleted, the collection shrinks
    // from 3 to 2, and later requests get 404.
    EXPECT_EQ(Send("DELETE", a.Path()).status, 200u);
    EXPECT_EQ(a.removes, 1);
    EXPECT_TRUE(a.IsDeleted());
    EXPECT_EQ(tree.resource->GetSize(), 2u);
    EXPECT_EQ(Send("GET", a.Path()).status, 404u);
}

// A plain ServerElement has no callbacks, so the library itself applies the POST fields and the
// field delete to the stored object.
TEST_F(RouterTest, WithoutCallbacksTheLibraryWritesTheStoredObject) {
    const std::string key = "plain";
    auto plain = std::make_shared<naro::ServerElement>(
        ara::rest::Uuid::MakeV5(key), naro_test::MakeUri("/S/items/" + ara::rest::Uuid::MakeV5(key).ToString()),
        "TestObject");
    tree.resource->Add(plain);
    const std::string path = plain->GetUri().ToString(false);
    EXPECT_EQ(Send("POST", path, R"({"value":"x","other":1})").status, 200u);
    EXPECT_TRUE(plain->HasField("value"));
    EXPECT_EQ(Send("DELETE", path, R"({"value":null})").status, 200u);
    EXPECT_FALSE(plain->HasField("value"));
    EXPECT_TRUE(plain->HasField("other"));
}

TEST_F(RouterTest, ARefusalSentByTheCallbackIsTheAnswer) {
    auto& b = *tree.elements[1];
    b.hook = [](const ara::rest::ogm::Object&, naro::ServerReply& reply) {
        reply.SendError("error_code=(2020709) reason=(InvalidValue)", 409);
        return false;
    };
    // The hook both sends 409 and returns false; the status and text it sent must come back
    // unchanged.
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        const auto response = Send(method, b.Path(), "{}");
        EXPECT_EQ(response.status, 409u) << method;
        EXPECT_EQ(response.content_type, "text/plain");
        EXPECT_EQ(response.body, "error_code=(2020709) reason=(InvalidValue)");
    }
    // A refused whole delete leaves the element in place and the collection at three.
    const auto refused_delete = Send("DELETE", b.Path());
    EXPECT_EQ(refused_delete.status, 409u);
    EXPECT_FALSE(b.IsDeleted());
    EXPECT_EQ(tree.resource->GetSize(), 3u);
}

TEST_F(RouterTest, AnAnswerSentByAnAcceptingCallbackIsTheOnlyAnswer) {
    // As the system's element delete does: answer, then accept.
    const struct {
        const char* method;
        const char* body;
    } cases[] = {{"POST", "{}"}, {"PUT", "{}"}, {"DELETE", R"({"value":null})"}, {"DELETE", ""}};
    auto& a = *tree.elements[0];
    a.hook = [](const ara::rest::ogm::Object&, naro::ServerReply& reply) {
        reply.SendSuccess(R"({"answeredBy":"callback"})");
        return true;
    };
    test_support::LogCapture log;
    for (const auto& c : cases) {
        const auto response = Send(c.method, a.Path(), c.body);
        EXPECT_EQ(response.status, 200u) << c.method << " " << c.body;
        EXPECT_EQ(response.body, R"({"answeredBy":"callback"})") << c.method << " " << c.body;
    }
    EXPECT_EQ(a.updates + a.field_removes + a.removes, 4);
    EXPECT_TRUE(a.IsDeleted()) << "the library still takes an accepted delete out";
    EXPECT_EQ(tree.resource->GetSize(), 2u);
    // Each captured record must rank above kWarn in ara::log's ordering, so a callback that
    // answers and accepts must not cause a warning or error.
    for (const auto& record : log.Records()) {
        EXPECT_GT(record.level, ara::log::LogLevel::kWarn) << record.text;
    }
}

TEST_F(RouterTest, WithdrawnElementIs404BeforeAnyCallback) {
    auto& c = *tree.elements[2];
    // Marking the element new and deleted withdraws it while it stays in the collection.
    c.SetNew(true);
    c.SetDeleted(true);  // withdrawn, still listed
    for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
        EXPECT_EQ(Send(method, c.Path(), "{}").status, 404u) << method;
    }
    // A request that found the element just before it was withdrawn.
    naro::ServerReply reply;
    // This calls OnPost directly with the element's three matches, as if routing had found the
    // element just before it was withdrawn.
    const naro::ServerRequest request(ara::rest::Header(ara::rest::RequestMethod::kPost, naro_test::MakeUri(c.Path())),
                                      "{}");
    c.OnPost(request, reply, ara::rest::Matches({"S", "items", c.GetUuid().ToString()}));
    EXPECT_EQ(reply.GetStatus(), 404);
    EXPECT_EQ(c.updates + c.removes + c.field_removes, 0);
    // A withdrawn element is also left out of the collection listing.
    EXPECT_EQ(Send("GET", "/S/items").body.find(c.GetUuid().ToString()), std::string::npos);
}

TEST_F(RouterTest, HandlerExceptionIs500AndTheServerGoesOn) {
    auto& a = *tree.elements[0];
    // Run counts before the hook throws, so the exception escapes from inside the callback.
    a.hook = [](const ara::rest::ogm::Object&, naro::ServerReply&) -> bool { throw std::runtime_error("broken"); };
    const auto failed = Send("PUT", a.Path(), "{}");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.content_type, "text/plain");
    // Clearing the hook restores the default accept, which shows the server still handles later
    // requests after the 500.
    a.hook = nullptr;
    EXPECT_EQ(Send("PUT", a.Path(), "{}").status, 200u);
}

TEST_F(RouterTest, ResourceMutexIsFreeWhileAHandlerRuns) {
    // A job on another thread that try-locks the resource mutex while a
    // request is inside its callback must get it.
    auto& a = *tree.elements[0];
    bool locked_elsewhere = false;
    // The helper thread is joined inside the hook, so locked_elsewhere is set before Send returns.
    // A recursive mutex held by the request thread would make the helper's try-lock fail.
    a.hook = [&](const ara::rest::ogm::Object&, naro::ServerReply&) {
        posix::NamedThread("helper", [&] {
            std::unique_lock<std::recursive_mutex> lock(*tree.resource->GetMutex(), std::try_to_lock);
            locked_elsewhere = lock.owns_lock();
        }).join();
        return true;
    };
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        locked_elsewhere = false;
        EXPECT_EQ(Send(method, a.Path(), "{}").status, 200u);
        EXPECT_TRUE(locked_elsewhere) << method;
    }
}

TEST(RouterDispatchTest, TwoServersShareOneBase) {
    naro_test::TestTree first;
    auto second = std::make_shared<naro::ServerService>(ara::rest::Uuid(), naro_test::MakeUri("/T"), "T");
    auto first_core = std::make_shared<naro::detail::ServerCore>();
    auto second_core = std::make_shared<naro::detail::ServerCore>();
    first_core->Add(first.service);
    second_core->Add(second);
    // Both routes have an empty base, so Dispatch must pick between the two cores by the paths
    // their services hold.
    const std::vector<naro::detail::Route> routes{{{}, first_core}, {{}, second_core}};
    EXPECT_EQ(naro::detail::Dispatch(Request("GET", "/S/items"), routes).status, 200u);
    EXPECT_EQ(naro::detail::Dispatch(Request("GET", "/T"), routes).status, 200u);
    // After kStop, paths of the stopped core get 503 while the other core still serves.
    second_core->BeginStop(naro::detail::Ending::kStop);
    EXPECT_EQ(naro::detail::Dispatch(Request("GET", "/T"), routes).status, 503u);
    EXPECT_EQ(naro::detail::Dispatch(Request("GET", "/S"), routes).status, 200u);
    // After kWithdrawal, the same path gets 404 instead of 503.
    second_core->BeginStop(naro::detail::Ending::kWithdrawal);
    EXPECT_EQ(naro::detail::Dispatch(Request("GET", "/T"), routes).status, 404u);
    EXPECT_EQ(naro::detail::Dispatch(Request("GET", "/S"), routes).status, 200u);
}

}  // namespace
