#ifndef ZUL_TESTS_SUPPORT_VEHICLE_SERVICE_FIXTURE_H
#define ZUL_TESTS_SUPPORT_VEHICLE_SERVICE_FIXTURE_H

// Set-up shared by the vehicle-service adapter tests: a fresh transport, a
// shared queue and a captured log per test, and polling helpers.

#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "async/dispatch_queue.h"
#include "async/serial_dispatch_queue.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/transport.h"
#include "com/testing/fake_provider.h"
#include "support/log_capture.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace test_support {

/// True once `condition` holds, polling for at most `limit`.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class VehicleServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitTestLogger(ara::log::LogLevel::kVerbose);
        transport = std::make_shared<ac::com::runtime::In_process_transport>();
        ac::com::runtime::Component_singleton::set_transport(transport);
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>());
    }
    void TearDown() override {
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
        // What the queue dropped as it went is no sample of the next test's.
        plom::services::SampleHold::Process().Drop();
    }

    static plom::async::IDispatchQueue& Queue() { return *plom::async::IDispatchQueue::SharedQueue(); }
    /// Returns once every job posted before has run.
    static void DrainQueue() {
        Queue().Sync([] {}, __FILE__, __LINE__, {});
    }

    /// Runs `send`, which posts samples, and returns once they have applied;
    /// when `rebuilding`, as a rebuild of the charging model meets them: the
    /// queue paused, dropping what waits, then running again and the
    /// process's hold replayed.
    static void SendAndApply(const std::function<void()>& send, bool rebuilding) {
        if (rebuilding) {
            Queue().SetPause(true, true);
        }
        send();
        if (rebuilding) {
            Queue().SetPause(false, true);
            plom::services::SampleHold::Process().Replay();
        }
        DrainQueue();
    }

    /// Runs `work` on the queue's worker, where the models live.
    static void OnWorker(const std::function<void()>& work) { Queue().Sync(work, __FILE__, __LINE__, {}); }

    /// Offers `service` on instance "1", then starts `adapter` and waits until it is bound.
    template <typename Adapter>
    std::unique_ptr<zul::com_testing::Fake_provider> OfferAndBind(const char* service, Adapter& adapter) {
        auto provider = std::make_unique<zul::com_testing::Fake_provider>(service, "1", transport);
        provider->offer();
        adapter.Init();
        EXPECT_TRUE(Eventually([&] { return adapter.IsBound(); }));
        return provider;
    }

    /// Sets the provider's field to `value` and returns once the job that
    /// its notification posts has run.
    template <typename T>
    static void SetFieldAndWait(zul::com_testing::Fake_provider& provider, std::uint16_t event, const T& value) {
        const auto posted = plom::async::SerialDispatchQueue::JobCounter();
        provider.set_field(event, value);
        EXPECT_TRUE(Eventually([&] { return plom::async::SerialDispatchQueue::JobCounter() > posted; }));
        DrainQueue();
    }

    /// Number of captured messages holding `text`.
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& t : log.Texts()) {
            n += t.find(text) != std::string::npos ? 1U : 0U;
        }
        return n;
    }

    LogCapture log;
    std::shared_ptr<ac::com::runtime::Transport> transport;
};

}  // namespace test_support

#endif  // ZUL_TESTS_SUPPORT_VEHICLE_SERVICE_FIXTURE_H
