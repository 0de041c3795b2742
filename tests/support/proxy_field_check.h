#ifndef ZUL_TESTS_PROXY_FIELD_CHECK_H
#define ZUL_TESTS_PROXY_FIELD_CHECK_H

// Checks that a generated proxy's field reaches the provider under the
// event and method indices it was built with.

#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy.h"
#include "com/runtime/transport.h"
#include "com/serialization/tlv.h"
#include "com/testing/fake_provider.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace zul {
namespace wire {

/// A provider of `Service` and a handle to it on a fresh transport.
template <typename Service>
struct Provided_service {
    std::shared_ptr<ac::com::runtime::Transport> transport = std::make_shared<ac::com::runtime::In_process_transport>();
    com_testing::Fake_provider provider{Service::interface_name(), "1", transport};
    ac::com::cpp_binding::proxy::Handle_type handle{Service::interface_name(), eb::com::runtime::Instance_id("1"),
                                                    transport};
    Provided_service() { provider.offer(); }
};

template <typename Future>
auto Get_within_5s(Future future) {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), eb::com::future_status::ready);
    return future.get();
}

/// Notify under `event`, Get under `get`.
template <typename Field>
void Expect_readable_field(com_testing::Fake_provider& provider, Field& field, std::uint16_t event, std::uint16_t get,
                           const typename Field::value_type& value) {
    provider.answer_with(get, value);
    EXPECT_EQ(Get_within_5s(field.Get()), value);

    provider.set_field(event, value);
    field.subscribe(1);
    bool received = false;
    for (int i = 0; i < 5000 && !received; ++i) {
        field.update();
        const auto samples = field.get_cached_samples();
        received = !samples.empty() && *samples.front() == value;
        if (!received) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(received) << "no sample on event " << event;
    field.unsubscribe();
}

/// As above, and Set under `set` with the value as the request.
template <typename Field>
void Expect_writable_field(com_testing::Fake_provider& provider, Field& field, std::uint16_t event, std::uint16_t get,
                           std::uint16_t set, const typename Field::value_type& value) {
    Expect_readable_field(provider, field, event, get, value);
    provider.answer_with(set, value);
    EXPECT_EQ(Get_within_5s(field.Set(value)), value);
    ASSERT_EQ(provider.requests(set).size(), 1U);
    EXPECT_EQ(provider.requests(set).front(), ac::com::someip::serialization::encode_field_value(value));
}

}  // namespace wire
}  // namespace zul

#endif  // ZUL_TESTS_PROXY_FIELD_CHECK_H
