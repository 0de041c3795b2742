#ifndef ZUL_COM_TESTING_TEST_CLIENT_H
#define ZUL_COM_TESTING_TEST_CLIENT_H

#include "com/runtime/component_singleton.h"
#include "com/runtime/exceptions.h"
#include "com/runtime/transport.h"
#include "com/serialization/plain.h"
#include "com/testing/fake_provider.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zul {
namespace com_testing {

/// Decodes and keeps every sample of one event; counts samples that fail to decode.
template <typename T>
class Sample_recorder : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload& bytes) override {
        T value{};
        bool decoded = true;
        try {
            ac::com::someip::serialization::Deserializer in(bytes.data(), bytes.size());
            ac::com::someip::serialization::read_payload(in, value);
        } catch (const std::exception&) {
            decoded = false;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (decoded) {
                m_samples.push_back(std::move(value));
            } else {
                ++m_failures;
            }
        }
        m_changed.notify_all();
    }

    std::vector<T> samples() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }
    std::size_t failures() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failures;
    }
    /// Waits until `count` samples are there; false after `timeout`.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_samples.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<T> m_samples;
    std::size_t m_failures{0};
};

/// A consumer straight on the transport, for driving an offered service
/// from tests: records samples, calls methods with a bounded wait.
class Test_client {
public:
    Test_client(
        std::string service, std::string instance,
        std::shared_ptr<ac::com::runtime::Transport> transport = ac::com::runtime::Component_singleton::transport());
    ~Test_client();
    Test_client(const Test_client&) = delete;
    Test_client& operator=(const Test_client&) = delete;

    template <typename T>
    std::shared_ptr<Sample_recorder<T>> subscribe(std::uint16_t event) {
        auto recorder = std::make_shared<Sample_recorder<T>>();
        m_subscriptions.push_back(m_transport->subscribe(m_service, m_instance, event, recorder));
        return recorder;
    }

    /// The reply to a call; a platform error after `timeout` without one.
    Reply call(std::uint16_t method, const Payload& request,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// A call whose reply must be a value of type R; anything else throws.
    template <typename R, typename... Args>
    R call_for(std::uint16_t method, const Args&... args) {
        Payload request;
        ac::com::someip::serialization::Serializer out(request);
        (ac::com::someip::serialization::write_payload(out, args), ...);
        const Reply reply = call(method, request);
        if (reply.kind != Reply::Kind::ok) {
            throw ac::com::Communication_exception("call failed: " + reply.error_text + " code " +
                                                   std::to_string(reply.return_code));
        }
        R value{};
        ac::com::someip::serialization::Deserializer in(reply.payload.data(), reply.payload.size());
        ac::com::someip::serialization::read_payload(in, value);
        return value;
    }

private:
    std::string m_service;
    ac::com::runtime::Instance_id m_instance;
    std::shared_ptr<ac::com::runtime::Transport> m_transport;
    std::vector<std::uint64_t> m_subscriptions;
};

}  // namespace com_testing
}  // namespace zul

#endif  // ZUL_COM_TESTING_TEST_CLIENT_H
