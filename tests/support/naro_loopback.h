#ifndef TESTS_SUPPORT_NARO_LOOPBACK_H
#define TESTS_SUPPORT_NARO_LOOPBACK_H

#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "async/dispatch_queue.h"
#include "async/serial_dispatch_queue.h"
#include "naro/server.h"
#include "naro/server_resource.h"
#include "naro/server_service.h"
#include "platform/naro/http_client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace test_support {

/// One REST service on a server on an ephemeral loopback port, with the
/// shared queue installed (its retry pause skipped). Resources are added
/// with `AddResource` before `Start`.
class NaroLoopback {
public:
    explicit NaroLoopback(const std::string& service_path) {
        auto clock = plom::async::QueueClock::Steady();
        clock.sleep = [](std::chrono::milliseconds) {};
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>(clock));
        m_config = ::testing::TempDir() + "naro_loopback_" + std::to_string(::getpid()) + ".json";
        std::ofstream(m_config) << R"({"threads":2})";
        ::setenv("NARO_LISTEN", "[::1]:0", 1);
        m_service = std::make_shared<naro::ServerService>(ara::rest::Uuid(), Uri(service_path), service_path.substr(1));
    }

    ~NaroLoopback() {
        if (m_server) {
            m_server->Stop(true);
        }
        m_server.reset();
        ::unsetenv("NARO_LISTEN");
        std::remove(m_config.c_str());
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
    }

    NaroLoopback(const NaroLoopback&) = delete;
    NaroLoopback& operator=(const NaroLoopback&) = delete;

    static ara::rest::Uri Uri(const std::string& text) { return ara::rest::Uri::Builder(text).ToUri(); }

    /// A resource of variant R at the object class's path, filled and subscribed.
    template <typename R, typename O>
    std::shared_ptr<naro::ServerResource> AddResource() {
        const std::string path = O::kResourcePath;
        const std::string name = path.substr(path.rfind('/') + 1);
        auto resource =
            ara::rest::MakeSharedPointer<R>(ara::rest::Uuid::MakeV5(path), Uri(path), name, "{\"" + name + "\": {}}");
        resource->Init();
        m_service->Add(resource);
        return resource;
    }

    void Start() {
        m_server = std::make_unique<naro::Server>("naro_loopback", m_config);
        m_server->Start(false);
        m_server->Add(m_service);
        m_server->RegisterServices({Uri("http://[::]:80/")});
    }

    naro_test::HttpAnswer Send(const std::string& method, const std::string& target,
                               const std::string& body = std::string()) const {
        naro_test::RawClient client(m_server->GetPort());
        return client.Exchange(method, target, body);
    }

    /// Runs step on the queue's worker and waits.
    static void OnWorker(const std::function<void()>& step) {
        plom::async::IDispatchQueue::SharedQueue()->Sync(step, __FILE__, __LINE__, {});
    }

private:
    std::string m_config;
    std::shared_ptr<naro::ServerService> m_service;
    std::unique_ptr<naro::Server> m_server;
};

/// A write answered as expected: 200 when expected is empty, otherwise 409
/// with expected as the error text.
inline void ExpectAnswer(const naro_test::HttpAnswer& answer, const std::string& expected, const std::string& what) {
    EXPECT_EQ(answer.status, expected.empty() ? 200u : 409u) << what << ": " << answer.body;
    if (!expected.empty()) {
        EXPECT_EQ(answer.body, expected) << what;
    }
}

}  // namespace test_support

#endif  // TESTS_SUPPORT_NARO_LOOPBACK_H
