#include "answer_heads.h"
#include "http_client.h"
#include "naro/server.h"
#include "naro_fixture.h"
#include "posix/named_thread.h"
#include "posix/unique_fd.h"
#include "support/named_async.h"
#include "support/temporary_path.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using naro_test::HttpAnswer;
using naro_test::RawClient;
using std::chrono::milliseconds;

/// count connections that send nothing, accepted (and idle from then on) in this order.
std::vector<std::unique_ptr<RawClient>> Silent(std::uint16_t port, int count) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<RawClient>(port));
        EXPECT_TRUE(clients.back()->Connected());
    }
    return clients;
}

/// A socket listening on a port the kernel picks on a loopback address, as
/// another process's would.
posix::UniqueFd ListenOnAFreePort(const std::string& address) {
    const bool v6 = address.find(':') != std::string::npos;
    posix::UniqueFd fd(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0));
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (v6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr);
        size = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
        in4.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &in4.sin_addr);
        size = sizeof in4;
    }
    if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&storage), size) != 0 ||
        ::listen(fd.Get(), 1) != 0) {
        return posix::UniqueFd();
    }
    return fd;
}

/// The local port of a socket, 0 when it has none.
std::uint16_t PortOf(int fd) {
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) != 0) {
        return 0;
    }
    return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(storage).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(storage).sin_port);
}

/// A server on a free loopback port with short deadlines.
class HttpServerTest : public ::testing::Test {
protected:
    HttpServerTest() {
        config = test_support::TemporaryPath("naro_http_server_test.json");
        std::ofstream(config)
            << R"({"threads":4,"header_timeout_ms":400,"body_timeout_ms":400,"stop_timeout_ms":2000})";
        ::setenv("NARO_LISTEN", "[::1]:0", 1);
        server = MakeServer(tree.service);
    }
    ~HttpServerTest() override {
        server.reset();
        ::unsetenv("NARO_LISTEN");
        std::remove(config.c_str());
        std::remove(other_config.c_str());
    }

    /// A server of the tree with these settings in place of the first:
    /// servers on one address and port share one socket and its settings.
    std::unique_ptr<naro::Server> MakeServerWith(const std::string& settings) {
        server.reset();
        std::ofstream(other_config) << settings;
        return MakeServer(tree.service, other_config);
    }

    std::unique_ptr<naro::Server> MakeServer(const std::shared_ptr<naro::ServerService>& service) {
        return MakeServer(service, config);
    }
    std::unique_ptr<naro::Server> MakeServer(const std::shared_ptr<naro::ServerService>& service,
                                             const std::string& path) {
        auto made = std::make_unique<naro::Server>("test", path);
        made->Start(false);
        made->Add(service);
        made->RegisterServices({naro_test::MakeUri("http://[::]:80/")});
        return made;
    }

    std::uint16_t Port() const { return server->GetPort(); }
    HttpAnswer Once(const std::string& method, const std::string& target, const std::string& body = std::string()) {
        RawClient client(Port());
        return client.Exchange(method, target, body);
    }
    std::string ElementPath(std::size_t index) const { return tree.elements[index]->Path(); }

    /// Sends a PUT to the first element whose callback then waits for
    /// released; returns once the callback runs.
    test_support::NamedAsync<HttpAnswer> StartStuckPut(std::shared_future<void> released) {
        auto entered = std::make_shared<std::promise<void>>();
        auto has_entered = entered->get_future();
        tree.elements[0]->hook = [entered, released](const ara::rest::ogm::Object&, naro::ServerReply&) {
            entered->set_value();
            released.wait();
            return true;
        };
        auto answer = test_support::Async("http-client", [this] { return Once("PUT", ElementPath(0), "{}"); });
        has_entered.wait();
        return answer;
    }

    /// The service S, its collection and an element answer status with text,
    /// a DELETE too, while the other server's service T is served.
    void ExpectPathsOfS(RawClient& client, unsigned status, const std::string& text) {
        for (const auto& path : {std::string("/S"), std::string("/S/items"), ElementPath(0)}) {
            const auto answer = client.Exchange("GET", path);
            EXPECT_EQ(answer.status, status) << path;
            EXPECT_EQ(answer.body, text) << path;
        }
        EXPECT_EQ(client.Exchange("DELETE", ElementPath(0)).status, status);
        EXPECT_EQ(client.Exchange("GET", "/T").status, 200u);
    }

    std::string config;
    naro_test::TestTree tree;
    std::unique_ptr<naro::Server> server;
    std::string other_config = test_support::TemporaryPath("naro_http_server_test_other.json");
};

TEST_F(HttpServerTest, CreatesWithLocationAndRefusesWithA409Text) {
    ASSERT_NE(Port(), 0);
    const auto created = Once("POST", "/S/items", R"({"value":"n"})");
    EXPECT_EQ(created.status, 201u);
    ASSERT_EQ(created.fields.count("location"), 1u);
    const auto read = Once("GET", created.fields.at("location"));
    EXPECT_EQ(read.status, 200u);
    EXPECT_EQ(read.fields.at("content-type"), "application/json");
    EXPECT_NE(read.body.find(R"("value":"n")"), std::string::npos) << read.body;

    tree.elements[0]->hook = [](const ara::rest::ogm::Object&, naro::ServerReply& reply) {
        reply.SendError("error_code=(2020709) resource=(chargingTimers) reason=(InvalidValue)", 409);
        return false;
    };
    const auto refused = Once("PUT", ElementPath(0), R"({"value":"x"})");
    EXPECT_EQ(refused.status, 409u);
    EXPECT_EQ(refused.fields.at("content-type"), "text/plain");
    EXPECT_EQ(refused.body, "error_code=(2020709) resource=(chargingTimers) reason=(InvalidValue)");
}

// A client parses by Content-Type: an answer without a body names none,
// and every 405 names in Allow what its target takes.
TEST_F(HttpServerTest, OnlyABodyHasATypeAndA405NamesWhatTheTargetTakes) {
    const std::string element = ElementPath(0);
    naro_test::ExpectHeads(
        {
            {"POST", "/S/items", R"({"value":"n"})", 201, "", ""},
            {"PUT", element, R"({"value":"x"})", 200, "", ""},
            {"POST", element, "{}", 200, "", ""},
            {"DELETE", element, R"({"value":null})", 200, "", ""},
            {"GET", element, "", 200, "", "application/json"},
            {"GET", "/S/items/specification", "", 404, "", "text/plain"},
            {"POST", "/S", "{}", 405, "GET", "text/plain"},
            {"PUT", "/S", "{}", 405, "GET", "text/plain"},
            {"DELETE", "/S", "", 405, "GET", "text/plain"},
            {"PATCH", "/S", "{}", 405, "GET", "text/plain"},
            {"PUT", "/S/items", "{}", 405, "GET, POST", "text/plain"},
            {"DELETE", "/S/items", "", 405, "GET, POST", "text/plain"},
            {"OPTIONS", "/S/items", "", 405, "GET, POST", "text/plain"},
            {"PATCH", element, "{}", 405, "GET, POST, PUT, DELETE", "text/plain"},
            {"POST", "/S/specification", "{}", 405, "GET", "text/plain"},
            {"PATCH", "/S/items/specification", "", 405, "GET", "text/plain"},
            {"PATCH", "/S/missing", "", 404, "", "text/plain"},
            {"DELETE", element, "", 200, "", ""},
        },
        [this](const std::string& method, const std::string& target, const std::string& body) {
            return Once(method, target, body);
        });
}

TEST_F(HttpServerTest, DeleteWithAndWithoutBody) {
    auto& a = *tree.elements[0];
    EXPECT_EQ(Once("DELETE", a.Path(), R"({"value":null})").status, 200u);
    EXPECT_EQ(a.field_removes, 1);
    EXPECT_EQ(a.removes, 0);
    EXPECT_EQ(Once("DELETE", a.Path()).status, 200u);
    EXPECT_EQ(a.removes, 1);
    EXPECT_EQ(Once("GET", a.Path()).status, 404u);
}

TEST_F(HttpServerTest, ErrorAnswersHaveAShortTextBody) {
    const struct {
        const char* method;
        std::string target;
        std::string body;
        unsigned status;
    } cases[] = {
        {"POST", ElementPath(0), R"({"value":)", 400},
        {"POST", ElementPath(0), "[]", 400},
        {"GET", "/S/missing", "", 404},
        {"PATCH", ElementPath(0), "{}", 405},
        {"PUT", ElementPath(0), R"({"value":")" + std::string(70000, 'x') + R"("})", 413},
    };
    for (const auto& c : cases) {
        const auto answer = Once(c.method, c.target, c.body);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target.substr(0, 40);
        EXPECT_EQ(answer.fields.count("content-type") ? answer.fields.at("content-type") : "", "text/plain");
        EXPECT_FALSE(answer.body.empty());
        EXPECT_LT(answer.body.size(), 64u);
    }
    EXPECT_EQ(tree.elements[0]->updates, 0);
}

// A stopped server's paths answer 503 while the other keeps the socket: a 404
// would tell a client that its elements were deleted.
TEST_F(HttpServerTest, TwoServersShareOnePortUntilTheLastStops) {
    auto other_service = std::make_shared<naro::ServerService>(ara::rest::Uuid(), naro_test::MakeUri("/T"), "T");
    auto other = MakeServer(other_service);
    ASSERT_EQ(other->GetPort(), Port());
    const auto port = Port();
    EXPECT_EQ(Once("GET", "/S").status, 200u);
    EXPECT_EQ(Once("GET", "/T").status, 200u);

    server->Stop(true);
    RawClient client(port);
    ASSERT_TRUE(client.Connected()) << "the other server keeps the socket";
    ExpectPathsOfS(client, 503u, "Service unavailable");
    EXPECT_EQ(client.Exchange("GET", "/U").status, 404u) << "never served here";

    server->Start(false);
    EXPECT_EQ(client.Exchange("GET", ElementPath(0)).status, 200u) << "started again";
    server->Stop(true);
    EXPECT_EQ(client.Exchange("GET", ElementPath(0)).status, 503u) << "stopped again";

    other->Stop(true);
    EXPECT_FALSE(RawClient(port).Connected());
}

// A service turned off while the process runs is not found, as one never
// served there; only a stop answers 503 (above). A withdrawal also ends the
// 503 that an earlier stop left for the service.
TEST_F(HttpServerTest, AWithdrawnServerIsNotFoundWhileTheOtherKeepsTheSocket) {
    auto other = MakeServer(std::make_shared<naro::ServerService>(ara::rest::Uuid(), naro_test::MakeUri("/T"), "T"));
    RawClient client(Port());
    server->Stop(true);
    ASSERT_EQ(client.Exchange("GET", ElementPath(0)).status, 503u);
    server = MakeServer(tree.service);
    ASSERT_EQ(client.Exchange("GET", ElementPath(0)).status, 200u) << "served again";

    server->Withdraw(true);
    ExpectPathsOfS(client, 404u, "Not found");
}

TEST_F(HttpServerTest, UnderAListenHoldTheSharedSocketOpensOnReleaseWithEveryService) {
    server.reset();
    naro::ListenHold hold;
    auto first = MakeServer(tree.service);
    auto other = MakeServer(std::make_shared<naro::ServerService>(ara::rest::Uuid(), naro_test::MakeUri("/T"), "T"));
    EXPECT_EQ(first->GetPort(), 0) << "listening under the hold";
    hold.Release();
    const auto port = first->GetPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(other->GetPort(), port);
    RawClient client(port);
    EXPECT_EQ(client.Exchange("GET", ElementPath(0)).status, 200u);
    EXPECT_EQ(client.Exchange("GET", "/T").status, 200u);
}

TEST_F(HttpServerTest, AnAddressInUseFailsTheReleaseOnceAndANewStartListensThere) {
    const auto taken = Port();
    ::setenv("NARO_LISTEN", ("[::1]:" + std::to_string(taken)).c_str(), 1);
    naro::ListenHold hold;
    auto first = MakeServer(std::make_shared<naro::ServerService>(ara::rest::Uuid(), naro_test::MakeUri("/T"), "T"));
    auto other = MakeServer(std::make_shared<naro::ServerService>(ara::rest::Uuid(), naro_test::MakeUri("/U"), "U"));
    int failures = 0;
    try {
        hold.Release();
    } catch (const std::system_error& error) {
        ++failures;
        EXPECT_NE(std::string(error.what()).find("[::1]:" + std::to_string(taken)), std::string::npos) << error.what();
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(first->GetPort(), 0);
    EXPECT_EQ(other->GetPort(), 0);

    server->Stop(true);
    first->Stop(true);
    first->Start(false);
    ASSERT_EQ(first->GetPort(), taken);
    EXPECT_EQ(RawClient(taken).Exchange("GET", "/T").status, 200u);
}

// A user who sets NARO_LISTEN from the message finds the address in the
// form it takes and the start logs ("Listening on 127.0.0.1:8090").
TEST_F(HttpServerTest, AnAddressInUseIsNamedAsNaroListenNamesIt) {
    for (const std::string address : {"127.0.0.1", "::1"}) {
        const posix::UniqueFd holder = ListenOnAFreePort(address);
        const std::uint16_t taken = PortOf(holder.Get());
        ASSERT_NE(taken, 0) << address;
        const std::string listen = (address == "::1" ? "[::1]" : address) + ":" + std::to_string(taken);
        ::setenv("NARO_LISTEN", listen.c_str(), 1);
        std::string what;
        try {
            MakeServer(std::make_shared<naro::ServerService>(ara::rest::Uuid(), naro_test::MakeUri("/T"), "T"));
        } catch (const std::system_error& error) {
            what = error.what();
        }
        EXPECT_EQ(what.rfind("naro: cannot listen on " + listen + ": ", 0), 0u) << what;
    }
}

TEST_F(HttpServerTest, KeepAliveAndPipelinedRequestsAnswerInOrder) {
    RawClient client(Port());
    const std::string get = "GET " + ElementPath(1) + " HTTP/1.1\r\nHost: t\r\n\r\n";
    const std::string put = "PUT " + ElementPath(2) + " HTTP/1.1\r\nHost: t\r\nContent-Length: 2\r\n\r\n{}";
    client.Send(get + put + "GET /S/missing HTTP/1.1\r\nHost: t\r\n\r\n" + get);
    const auto first = client.Read();
    EXPECT_EQ(first.status, 200u);
    EXPECT_NE(first.body.find(R"("value":"b")"), std::string::npos);
    EXPECT_EQ(client.Read().status, 200u);
    EXPECT_EQ(client.Read().status, 404u);
    EXPECT_EQ(client.Read().status, 200u);
    EXPECT_EQ(tree.elements[2]->updates, 1);
    EXPECT_EQ(client.Exchange("GET", "/S").status, 200u) << "still open after the pipeline";

    client.Send("GET /S HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(client.Read().status, 200u);
    EXPECT_TRUE(client.ServerClosed());
}

// No answer to HEAD has a body, whatever its status and its target: a client
// that reads one answer after the other on a kept-alive connection finds
// the next answer right after the head, and the connection stays open.
TEST_F(HttpServerTest, AnswersToHeadHaveNoBodyAndLeaveTheConnectionToTheNext) {
    RawClient client(Port());
    for (const std::string& target : {std::string("/S"), std::string("/S/items"), ElementPath(0),
                                      std::string("/S/specification"), std::string("/S/missing")}) {
        SCOPED_TRACE(target);
        client.Send("HEAD " + target + " HTTP/1.1\r\nHost: t\r\n\r\n");
        auto head = client.Read(milliseconds(5000), true);
        EXPECT_EQ(head.status, target == "/S/missing" ? 404u : 405u);
        EXPECT_EQ(head.fields.count("content-length"), 0u) << head.fields["content-length"];
        const auto next = client.Exchange("GET", ElementPath(0));
        EXPECT_EQ(next.status, 200u);
        EXPECT_NE(next.body.find(R"("value":"a")"), std::string::npos) << next.body;
    }
    EXPECT_EQ(tree.elements[0]->updates, 0);
}

// A client that knows the idle time gives a kept-alive connection up before
// the server closes it under its next request: the head's deadline, the
// first byte's near capacity, in whole seconds rounded down. An answer that
// closes the connection says so and names none.
TEST_F(HttpServerTest, KeepAliveAnswersNameTheIdleTimeInForce) {
    const auto capped =
        MakeServerWith(R"({"threads":4,"max_connections":8,"header_timeout_ms":7999,"first_byte_timeout_ms":2500})");
    const auto port = capped->GetPort();
    const struct {
        const char* request;
        const char* connection;
        const char* keep_alive;  // "": absent
    } cases[] = {
        {"GET /S HTTP/1.1\r\nHost: t\r\n\r\n", "keep-alive", "timeout=7"},
        {"GET /S/missing HTTP/1.1\r\nHost: t\r\n\r\n", "keep-alive", "timeout=7"},
        {"GET /S HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "keep-alive", "timeout=7"},
        {"GET /S HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n", "close", ""},
        {"GET /S HTTP/1.0\r\n\r\n", "", ""},
    };
    for (const auto& c : cases) {
        RawClient client(port);
        client.Send(c.request);
        auto answer = client.Read();
        EXPECT_EQ(answer.fields["connection"], c.connection) << c.request;
        EXPECT_EQ(answer.fields["keep-alive"], c.keep_alive) << c.request;
    }
    // 6 of 8 open is near capacity: at the sixth connection at the latest.
    std::vector<std::unique_ptr<RawClient>> open;
    HttpAnswer sixth;
    for (int i = 0; i < 6; ++i) {
        open.push_back(std::make_unique<RawClient>(port));
        sixth = open.back()->Exchange("GET", "/S");
    }
    EXPECT_EQ(sixth.fields["keep-alive"], "timeout=2");
}

TEST_F(HttpServerTest, MalformedRequestsAre4xxOrClosedAndOthersAreStillServed) {
    const std::string big_header = "GET /S HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n";
    const std::string cases[] = {
        "GARBAGE\r\n\r\n",
        "GET /S HTTP/1.1\r\nHost: t\r\nContent-Length: -1\r\n\r\n",
        "GET /S HTTP/1.1\r\nHost: t\r\nContent-Length: 99999999999999999999999\r\n\r\n",
        "PUT /S HTTP/1.1\r\nHost: t\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
        "PUT /S HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
        "PUT /S HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n-2\r\n{}\r\n0\r\n\r\n",
        "PUT /S HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\n",
        big_header,
        "GET /S HTTP/1.1\r\nHost: t\r\nBad Field: x\r\n\r\n",
        "GET /S HTTP/1.1\r\nHost: t\r\n: empty\r\n\r\n",
        "GET /S\x01 HTTP/1.1\r\nHost: t\r\n\r\n",
        "GET /S HTTP/2.7\r\nHost: t\r\n\r\n",
        std::string("\0\0\0\0\r\n\r\n", 8),
        "GET /S HTTP/1.1\nHost: t\n\n\n",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string& bytes = cases[i];
        RawClient client(Port());
        client.Send(bytes);
        const auto answer = client.Read(milliseconds(2000));
        const bool refused = answer.closed || (answer.status >= 400 && answer.status < 500);
        EXPECT_TRUE(refused) << "status " << answer.status << " for case " << i;
    }
    EXPECT_EQ(Once("GET", "/S").status, 200u);
}

TEST_F(HttpServerTest, IdleSlowAndVanishingClientsDoNotStopTheOthers) {
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawClient>(Port()));
        ASSERT_TRUE(idle.back()->Connected());
        if (i % 2 == 0) {
            idle.back()->Send("PUT " + ElementPath(0) + " HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\n{");
        }
    }
    {
        RawClient vanishing(Port());
        vanishing.Send("PUT " + ElementPath(0) + " HTTP/1.1\r\nHost: t\r\nContent-Length: 100\r\n\r\n{\"va");
    }
    EXPECT_EQ(Once("GET", "/S/items").status, 200u);

    // Past the 400 ms deadlines every idle and half-sent connection is closed.
    for (auto& client : idle) {
        EXPECT_TRUE(client->ServerClosed(milliseconds(3000)));
    }
    EXPECT_EQ(tree.elements[0]->updates, 0);
    EXPECT_EQ(Once("GET", "/S").status, 200u);
}

// While the requests in flight finish, a stop answers 503 and a withdrawal
// 404, each as it answers once they have.
TEST_F(HttpServerTest, EndingWaitsForARequestInFlightAndAnswersMeanwhileAsAfterwards) {
    const struct {
        const char* name;
        void (naro::Server::*end)(bool);
        unsigned meanwhile;
    } endings[] = {{"stop", &naro::Server::Stop, 503u}, {"withdrawal", &naro::Server::Withdraw, 404u}};
    for (const auto& ending : endings) {
        server = MakeServer(tree.service);
        std::promise<void> release;
        const auto port = Port();
        auto in_flight = StartStuckPut(release.get_future().share());
        auto ended = test_support::Async("http-client", [&] { ((*server).*ending.end)(true); });
        EXPECT_EQ(ended.wait_for(milliseconds(100)), std::future_status::timeout) << ending.name;
        RawClient late(port);
        EXPECT_EQ(late.Exchange("GET", "/S").status, ending.meanwhile) << ending.name;
        release.set_value();
        ended.get();
        EXPECT_EQ(in_flight.get().status, 200u) << ending.name;
        EXPECT_FALSE(RawClient(port).Connected()) << ending.name;
    }
}

TEST_F(HttpServerTest, ARequestInFlightLeavesTheOtherThreadsServing) {
    std::promise<void> release;
    auto in_flight = StartStuckPut(release.get_future().share());
    // Connections go round the four threads: the next three land on free ones.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Once("GET", "/S/items").status, 200u) << i;
    }
    release.set_value();
    EXPECT_EQ(in_flight.get().status, 200u);
}

TEST_F(HttpServerTest, StopIsBoundedWhenARequestIsStuck) {
    std::promise<void> release;
    auto in_flight = StartStuckPut(release.get_future().share());
    auto stopping = test_support::Async("http-client", [&] { server->Stop(true); });
    // 2000 ms stop timeout, for the requests in flight and again for the threads.
    EXPECT_EQ(stopping.wait_for(milliseconds(10000)), std::future_status::ready);
    release.set_value();
    in_flight.get();
}

TEST_F(HttpServerTest, AtCapacityANewConnectionTakesThePlaceOfTheOneIdleLongest) {
    const auto capped =
        MakeServerWith(R"({"threads":4,"max_connections":4,"header_timeout_ms":20000,"first_byte_timeout_ms":20000})");
    const auto port = capped->GetPort();
    const auto idle = Silent(port, 4);
    RawClient newcomer(port);
    EXPECT_EQ(newcomer.Exchange("GET", "/S").status, 200u);
    EXPECT_TRUE(idle[0]->ServerClosed(milliseconds(3000)));
    for (std::size_t i = 1; i < idle.size(); ++i) {
        EXPECT_EQ(idle[i]->Exchange("GET", "/S").status, 200u) << i;
    }
}

TEST_F(HttpServerTest, AtCapacityConnectionsInARequestKeepTheirPlaces) {
    const auto capped = MakeServerWith(R"({"threads":4,"max_connections":2})");
    const auto port = capped->GetPort();
    std::promise<void> all_inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> inside{0};
    tree.elements[0]->hook = [&](const ara::rest::ogm::Object&, naro::ServerReply&) {
        if (++inside == 2) {
            all_inside.set_value();
        }
        released.wait();
        return true;
    };
    std::vector<test_support::NamedAsync<HttpAnswer>> stuck;
    for (int i = 0; i < 2; ++i) {
        stuck.push_back(test_support::Async(
            "http-client", [&] { return RawClient(port).Exchange("PUT", tree.elements[0]->Path(), "{}"); }));
    }
    all_inside.get_future().wait();
    RawClient late(port);
    late.Send("GET /S HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_TRUE(late.Read(milliseconds(3000)).closed);
    release.set_value();
    for (auto& answer : stuck) {
        EXPECT_EQ(answer.get().status, 200u);
    }
}

TEST_F(HttpServerTest, NearCapacityAConnectionThatSendsNothingIsClosedSooner) {
    // 6 of 8 is near capacity.
    const auto capped =
        MakeServerWith(R"({"threads":4,"max_connections":8,"header_timeout_ms":20000,"first_byte_timeout_ms":500})");
    const auto port = capped->GetPort();
    const auto early = Silent(port, 5);
    RawClient started(port);
    started.Send("GET /S HTTP/1.1\r\n");
    RawClient silent(port);
    EXPECT_TRUE(silent.ServerClosed(milliseconds(5000)));
    // The first byte came in time: the head has its whole deadline.
    started.Send("Host: t\r\n\r\n");
    EXPECT_EQ(started.Read().status, 200u);
    for (auto& client : early) {
        EXPECT_EQ(client->Exchange("GET", "/S").status, 200u) << "accepted before the server came near capacity";
    }
}

/// Clients that hold count connections open without a request, each reopened
/// as soon as the server closes it, until destroyed.
class IdleFlood {
public:
    IdleFlood(std::uint16_t port, int count)
        : m_holders("idle-holders", [this, port, count] {
              auto held = Silent(port, count);
              while (!m_stop) {
                  std::vector<pollfd> waiting;
                  for (const auto& client : held) {
                      waiting.push_back(pollfd{client->Descriptor(), POLLIN, 0});
                  }
                  ::poll(waiting.data(), waiting.size(), 10);
                  for (std::size_t i = 0; i < held.size(); ++i) {
                      if (waiting[i].revents != 0 && held[i]->ServerClosed(milliseconds(0))) {
                          held[i] = std::make_unique<RawClient>(port);
                      }
                  }
              }
          }) {}
    ~IdleFlood() {
        m_stop = true;
        m_holders.join();
    }
    IdleFlood(const IdleFlood&) = delete;
    IdleFlood& operator=(const IdleFlood&) = delete;

private:
    std::atomic<bool> m_stop{false};
    posix::NamedThread m_holders;
};

// Idle connections, twice as many as the server takes, leave a client that
// sends one request at a time its answers.
TEST_F(HttpServerTest, IdleConnectionsBeyondCapacityLeaveOthersTheirAnswers) {
    const auto capped = MakeServerWith(R"({"threads":4,"max_connections":16})");
    const auto port = capped->GetPort();
    int answered = 0;
    constexpr int kRequests = 100;
    {
        const IdleFlood flood(port, 32);
        for (int i = 0; i < kRequests; ++i) {
            RawClient client(port);
            if (client.Exchange("GET", "/S").status == 200u) {
                ++answered;
            }
        }
    }
    EXPECT_GE(answered, kRequests * 95 / 100);
}

// A connection kept alive between requests may be closed as the one idle
// longest, but not once its next request has begun to arrive: a client that
// opens a new connection only when the server has closed its last one, and
// never sends a request again, gets an answer to the requests that reached
// the server before it shut the connection down. One sent as the server shut
// it down crosses its closing and is never acknowledged; one that lands in
// the instant between the server's last look at the socket and its close is
// acknowledged and lost, as no TCP server can look and close at once (HTTP
// has the client retry it), so a few such are allowed, where a server that
// threw away what arrived after choosing the connection lost one in ten.
// Deadlines far off: only evictions close connections, even on a machine
// slowed down.
TEST_F(HttpServerTest, IdleConnectionsBeyondCapacityLeaveAKeepAliveClientEveryAnswer) {
    const auto capped =
        MakeServerWith(R"({"threads":4,"max_connections":16,"header_timeout_ms":60000,"first_byte_timeout_ms":60000})");
    const auto port = capped->GetPort();
    const IdleFlood flood(port, 32);
    auto client = std::make_unique<RawClient>(port);
    bool closing = false;  // the last answer said the server closes
    constexpr int kRequests = 400;
    std::vector<int> lost;  // requests that arrived and were not answered
    for (int i = 0; i < kRequests; ++i) {
        if (client->ServerClosed(milliseconds(i % 4)) || closing) {
            client = std::make_unique<RawClient>(port);
        }
        const std::uint64_t acked = client->BytesAcked();
        const auto answer = client->Exchange("GET", "/S");
        if (answer.closed) {
            if (client->BytesAcked() != acked) {
                lost.push_back(i);
            }
        } else {
            EXPECT_EQ(answer.status, 200u);
        }
        closing = answer.fields.count("connection") != 0 && answer.fields.at("connection") == "close";
    }
    EXPECT_LE(lost.size(), kRequests / 100u) << "requests arrived and not answered: " << testing::PrintToString(lost);
}

}  // namespace
