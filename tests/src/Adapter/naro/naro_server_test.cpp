/*
 * Tests adapter::naro::Server driven by a fake service whose elements and call counts live in the
 * static FakeModel. Each test starts a server, calls InitServices and RemoveServices in chosen
 * orders, and then checks the server's internal flags, the service tree and live HTTP answers from
 * a RawClient. NARO_LISTEN picks the listen address, and PortBlocker can hold that port so the
 * first registration fails. Because the FakeModel statics outlive each test, the fixture resets
 * them before every test.
 */
#include "Adapter/naro/naro_server.h"

#include "Adapter/naro/naro_server_service.h"
#include "ara/rest/allocator.h"
#include "naro/server_element.h"
#include "naro/server_resource.h"
#include "platform/naro/http_client.h"
#include "platform/naro/naro_fixture.h"
#include "posix/named_thread.h"
#include "support/log_capture.h"
#include "verbatim_texts.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using naro_test::HttpAnswer;
using naro_test::MakeUri;

/// The "model" the fake service follows: element names of its one resource.
struct FakeModel {
    // Element names that Fill puts under /Fake/things. Changing them between inits changes what
    // the next reload builds.
    static std::vector<std::string> names;
    // Counts every Make call, including those that throw. Tests use it to tell a fresh creation
    // from a reuse or reload.
    static int makes;
    static int throwing_makes;  // Make throws while this is above 0
    static int reloads;
};
std::vector<std::string> FakeModel::names;
int FakeModel::makes = 0;
int FakeModel::throwing_makes = 0;
int FakeModel::reloads = 0;

class FakeService : public adapter::naro::ServerService {
public:
    FakeService() : ServerService(ara::rest::Uuid(), MakeUri("/Fake"), "Fake") {}

    // Counts the call and may throw before building anything, so a failed Make leaves no
    // half-built service behind. Otherwise it creates the "things" resource, fills it from
    // FakeModel::names and attaches it to the new service.
    static std::shared_ptr<FakeService> Make() {
        ++FakeModel::makes;
        if (FakeModel::throwing_makes > 0) {
            --FakeModel::throwing_makes;
            throw std::runtime_error("no model");
        }
        auto service = ara::rest::MakeSharedPointer<FakeService>();
        service->things = std::make_shared<naro::ServerResource>(ara::rest::Uuid::MakeV5("/Fake/things"),
                                                                 MakeUri("/Fake/things"), "things");
        service->Fill();
        service->Add(service->things);
        return service;
    }

    // Only adds elements and removes none. The first test expects just the new names afterwards
    // because RemoveServices has already emptied the resource.
    void ReloadResources() noexcept override {
        ++FakeModel::reloads;
        Fill();
    }

    // Each element's UUID is MakeV5 of its path, so the same name always yields the same UUID
    // across fills.
    void Fill() {
        for (const auto& name : FakeModel::names) {
            const std::string path = "/Fake/things/" + name;
            things->Add(std::make_shared<naro::ServerElement>(ara::rest::Uuid::MakeV5(path), MakeUri(path), name));
        }
    }

    std::shared_ptr<naro::ServerResource> things;
};

using FakeServer = adapter::naro::Server<FakeService>;

/// A listening socket on [::1] that no server of the process shares.
class PortBlocker {
public:
    // Binding to port 0 lets the kernel choose a free loopback port, which getsockname then reads
    // back. The socket keeps listening, so a server told to use that port cannot bind it until
    // Release.
    PortBlocker() : m_fd(::socket(AF_INET6, SOCK_STREAM, 0)) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(m_fd, raw, length), 0);
        EXPECT_EQ(::listen(m_fd, 1), 0);
        EXPECT_EQ(::getsockname(m_fd, raw, &length), 0);
        m_port = ntohs(address.sin6_port);
    }
    ~PortBlocker() { Release(); }
    PortBlocker(const PortBlocker&) = delete;
    PortBlocker& operator=(const PortBlocker&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Setting m_fd to -1 makes Release idempotent, so the destructor closes nothing after an
    // explicit Release.
    void Release() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
    std::uint16_t m_port{0};
};

class NaroServerTest : public ::testing::Test {
protected:
    // The port "0" in "[::1]:0" asks for any free port, so tests do not collide over a fixed one.
    NaroServerTest() {
        FakeModel::names = {"a", "b"};
        FakeModel::makes = 0;
        FakeModel::throwing_makes = 0;
        FakeModel::reloads = 0;
        test_support::InitTestLogger();
        ::setenv("NARO_LISTEN", "[::1]:0", 1);
    }
    ~NaroServerTest() override { ::unsetenv("NARO_LISTEN"); }

    static std::shared_ptr<FakeServer> StartServer() {
        // Tests expect that starting creates no services: both flags stay false until
        // InitServices.
        auto server = ara::rest::MakeSharedPointer<FakeServer>("fake", "/nonexistent/naro_config.json");
        server->Start(false);
        return server;
    }

    static HttpAnswer Get(const FakeServer& server, const std::string& target) {
        // Opens a fresh connection to whatever port the server reports it is bound to.
        naro_test::RawClient client(server.GetPort());
        return client.Exchange("GET", target, "");
    }

    // Flattens names in service, resource and element order. With the default model this gives
    // {"a", "b"}.
    static std::vector<std::string> Names(const FakeServer& server) {
        std::vector<std::string> names;
        for (const auto& service : server.GetServices()) {
            for (const auto& resource : service->GetResources()) {
                for (const auto& element : resource->GetElements()) {
                    names.push_back(element->GetName());
                }
            }
        }
        return names;
    }
};

// Removing and then re-initialising must reload the existing service instead of calling Make
// again: makes stays 1, reloads becomes 1 and only "c" remains.
TEST_F(NaroServerTest, FirstInitAddsAndRegistersOnceLaterInitsOnlyReload) {
    const auto server = StartServer();
    EXPECT_FALSE(server->m_services_created);
    EXPECT_FALSE(server->m_services_active);
    server->InitServices();
    EXPECT_TRUE(server->m_services_created);
    ASSERT_EQ(server->GetServices().size(), 1u);
    const auto versions = server->GetServices().front()->GetVersions();
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.front().ToString(), "0.3.0");
    EXPECT_EQ(Get(*server, "/Fake/things").status, 200u);

    server->RemoveServices();
    FakeModel::names = {"c"};
    server->InitServices();
    EXPECT_EQ(FakeModel::makes, 1);
    EXPECT_EQ(FakeModel::reloads, 1);
    EXPECT_EQ(server->GetServices().size(), 1u);
    EXPECT_EQ(Names(*server), std::vector<std::string>{"c"});
    const HttpAnswer answer = Get(*server, "/Fake/things");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_NE(answer.body.find("/Fake/things/c"), std::string::npos) << answer.body;
    // The absence of "a" shows that RemoveServices withdrew the old elements before the reload
    // added new ones.
    EXPECT_EQ(answer.body.find("/Fake/things/a"), std::string::npos) << answer.body;
}

TEST_F(NaroServerTest, FailedFirstInitIsFinishedByTheNextWithOneServiceRegisteredOnce) {
    // Make throws once.
    {
        const auto server = StartServer();
        FakeModel::throwing_makes = 1;
        // After the throw, m_services_created stays false and no service is kept, so the next
        // InitServices calls Make again. This gives makes 2 with no reload.
        EXPECT_THROW(server->InitServices(), std::runtime_error);
        EXPECT_FALSE(server->m_services_created);
        EXPECT_TRUE(server->GetServices().empty());
        server->InitServices();
        EXPECT_EQ(FakeModel::makes, 2);
        EXPECT_EQ(FakeModel::reloads, 0);
        ASSERT_EQ(server->GetServices().size(), 1u);
        EXPECT_EQ(Get(*server, "/Fake/things").status, 200u);
    }
    // The port is taken at the first registration.
    FakeModel::makes = 0;
    PortBlocker blocker;
    ::setenv("NARO_LISTEN", ("[::1]:" + std::to_string(blocker.Port())).c_str(), 1);
    const auto server = StartServer();
    // Make has already run here (makes becomes 1) and only the registration fails, on the blocked
    // port.
    EXPECT_THROW(server->InitServices(), std::system_error);
    EXPECT_FALSE(server->m_services_created);
    blocker.Release();
    FakeModel::names = {"b", "c"};
    server->InitServices();
    EXPECT_TRUE(server->m_services_created);
    // makes stays 1 while the names follow the new model {"b", "c"}. So the retry reuses what the
    // failed init built instead of making it again.
    EXPECT_EQ(FakeModel::makes, 1);
    ASSERT_EQ(server->GetServices().size(), 1u);
    EXPECT_EQ(Names(*server), (std::vector<std::string>{"b", "c"}));
    // The retry binds exactly the configured port once the blocker has freed it.
    EXPECT_EQ(server->GetPort(), blocker.Port());
    EXPECT_EQ(Get(*server, "/Fake/things").status, 200u);
}

TEST_F(NaroServerTest, RemoveWithdrawsEveryElementInOrderAndLogsThrowingCallbacks) {
    {
        const auto server = StartServer();
        // A server that never created services still clears both flags on RemoveServices without
        // throwing.
        server->m_services_active = true;
        server->RemoveServices();
        EXPECT_FALSE(server->m_services_active);
        EXPECT_FALSE(server->m_services_created);
    }
    FakeModel::names = {"a", "b", "c"};
    const auto server = StartServer();
    server->m_services_active = true;
    server->InitServices();
    const auto service = server->GetServices().front();
    auto things = service->GetResources().front();
    // A second resource after the one whose callback throws.
    auto others = std::make_shared<naro::ServerResource>(ara::rest::Uuid::MakeV5("/Fake/others"),
                                                         MakeUri("/Fake/others"), "others");
    for (const char* name : {"x", "y"}) {
        const std::string path = std::string("/Fake/others/") + name;
        others->Add(std::make_shared<naro::ServerElement>(ara::rest::Uuid::MakeV5(path), MakeUri(path), name));
    }
    service->Add(others);
    // A snapshot taken before removal, since both resources end up empty. It is used for the
    // IsDeleted checks and the 404 lookup.
    auto elements = things->GetElements();
    const auto other_elements = others->GetElements();
    elements.insert(elements.end(), other_elements.begin(), other_elements.end());

    std::vector<std::string> reported;
    // Records the callback order and checks the element is already flagged deleted. A helper
    // thread then try-locks both resources' mutexes. That lock probe needs another thread, because
    // the calling thread could relock a recursive mutex it already owns.
    const auto report = [&](const naro::BaseXObject& element, const naro::ServerResource& held,
                            const naro::ServerResource& free) {
        EXPECT_TRUE(element.IsNew());
        EXPECT_TRUE(element.IsDeleted());
        reported.push_back(element.GetName());
        // Only the walked resource's mutex is held, one at a time.
        bool held_locked = false;
        bool free_locked = false;
        posix::NamedThread("helper", [&] {
            std::unique_lock<std::recursive_mutex> a(*held.GetMutex(), std::try_to_lock);
            std::unique_lock<std::recursive_mutex> b(*free.GetMutex(), std::try_to_lock);
            held_locked = a.owns_lock();
            free_locked = b.owns_lock();
        }).join();
        EXPECT_FALSE(held_locked) << element.GetName();
        EXPECT_TRUE(free_locked) << element.GetName();
    };
    things->SetPostRemoveCallback([&](const std::shared_ptr<naro::BaseXObject>& element) {
        report(*element, *things, *others);
        // things throws for "a" and "c" but not "b". Together with the two throws from others,
        // this gives four logged failures.
        if (element->GetName() != "b") {
            throw std::runtime_error("callback");
        }
    });
    others->SetPostRemoveCallback([&](const std::shared_ptr<naro::BaseXObject>& element) {
        report(*element, *others, *things);
        // An exception that is not a std::exception must also be caught, or the walk would stop
        // before "y".
        throw 7;  // not a std::exception
    });
    test_support::LogCapture log;
    server->RemoveServices();
    EXPECT_FALSE(server->m_services_active);
    // The full order a, b, c, x, y shows that a throwing callback neither skips nor reorders the
    // remaining elements.
    EXPECT_EQ(reported, (std::vector<std::string>{"a", "b", "c", "x", "y"}));
    EXPECT_EQ(things->GetSize(), 0u);
    EXPECT_EQ(others->GetSize(), 0u);
    for (const auto& element : elements) {
        EXPECT_TRUE(element->IsDeleted());
    }
    int logged = 0;
    for (const auto& record : log.Records()) {
        if (record.text == plom::text::kPostRemoveCallbackThrows) {
            EXPECT_EQ(record.level, ara::log::LogLevel::kError);
            // Every matching record, including those from others' callbacks, must carry the
            // context id of things' logger.
            EXPECT_EQ(record.context_id, things->GetLogger().ContextId()) << "the resource's own logger";
            ++logged;
        }
    }
    EXPECT_EQ(logged, 4) << "once per throwing call";
    // A withdrawn element's UUID address no longer resolves on the live server.
    EXPECT_EQ(Get(*server, "/Fake/things/" + elements.front()->GetUuid().ToString()).status, 404u);
}

}  // namespace
