/*
 * Declares a test service: the `Demo` description with two fields and one method, a skeleton that
 * serves it, a proxy that calls it, and helpers for tests. The skeleton and the proxy pass the
 * same `Demo::k_word` to their bases and build their fields and method with the same numeric ids,
 * so both ends address the same events and methods. Each method type in `Demo` supplies
 * `GetApplicationErrorExceptionPtr`, which maps an error code and payload to an exception; only
 * `add` maps a code (5) to one, `Add_failed`. `Counted` builds sample values and `WaitUntil` polls
 * a condition until it holds or time runs out.
 */
#ifndef ZUL_TESTS_PLATFORM_COM_RUNTIME_DEMO_SERVICE_H
#define ZUL_TESTS_PLATFORM_COM_RUNTIME_DEMO_SERVICE_H

#include "com/runtime/exceptions.h"
#include "com/runtime/proxy.h"
#include "com/runtime/skeleton.h"
#include "com/testing/all_types_record.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace demo {

using Bytes = std::vector<std::uint8_t>;
using Value = std::vector<zul::com_testing::All_types_record>;

struct No_errors {
    // Every code and payload map to no exception; used by methods that declare no application
    // errors.
    static std::exception_ptr GetApplicationErrorExceptionPtr(unsigned char, const Bytes&) { return nullptr; }
};

/// The application error of `add`: code 5, one byte of detail.
class Add_failed : public ac::com::cpp_binding::Application_error_exception {
public:
    explicit Add_failed(std::uint8_t detail) : m_detail(detail) {}
    // Takes the detail from the first payload byte; `at` throws std::out_of_range if the payload
    // is empty.
    explicit Add_failed(const Bytes& payload) : m_detail(payload.at(0)) {}
    const char* what() const noexcept override { return "Demo::Add_failed::5"; }
    std::uint8_t error() const noexcept override { return 5; }
    // Writes the detail byte alone, the same single byte the payload constructor reads back.
    void serialize(ac::com::someip::serialization::Serializer& out) const override { out.write(m_detail); }
    std::uint8_t detail() const { return m_detail; }

private:
    std::uint8_t m_detail;
};

/// Two fields (events 0 and 1) and a method of its own; methods: counters
/// Get 0, values Get 1 and Set 2, add 3.
struct Demo {
    static const char* interface_name() { return "zul::test::Demo"; }
    static constexpr std::uint32_t k_word = 0x00040002;

    struct counters {
        using value_type = Value;
        struct Get : No_errors {};
    };
    struct values {
        using value_type = Value;
        struct Get : No_errors {};
        struct Set : No_errors {};
    };
    struct add {
        // Codes other than 5 give a null pointer; code 5 with an empty payload throws
        // std::out_of_range instead of returning; otherwise the first byte becomes the detail, so
        // code 5 with payload {7} gives an `Add_failed` with detail 7.
        static std::exception_ptr GetApplicationErrorExceptionPtr(unsigned char code, const Bytes& payload) {
            if (code != 5) {
                return nullptr;
            }
            if (payload.empty()) {
                throw std::out_of_range("Read beyond the end of the data buffer");
            }
            return std::make_exception_ptr(Add_failed(payload));
        }
    };
};

class Demo_skeleton : public ara::com::internal::skeleton::Skeleton<Demo> {
public:
    using Add_handler = std::function<eb::com::Future<std::uint32_t>(std::uint32_t, std::uint32_t)>;

    // The base is built first, so `impl()` is ready when `counters`, `values` and `m_add` are
    // built in declaration order; their ids match those given in `Demo_proxy`.
    Demo_skeleton(const std::string& instance, ac::com::cpp_binding::Method_call_processing_mode mode,
                  Add_handler handler)
        : Skeleton(eb::com::runtime::Instance_id(instance), mode, Demo::k_word),
          counters(impl(), 0, 0),
          values(impl(), 1, 1, 2),
          m_add(impl(), 3, std::move(handler)) {}
    // Runs before any member is destroyed, so the offer stops while the fields and the method
    // still exist.
    ~Demo_skeleton() override { StopOfferService(); }

    ara::com::internal::skeleton::Field<Demo::counters> counters;
    ara::com::internal::skeleton::Field<Demo::values> values;

private:
    ara::com::internal::skeleton::Method<Demo::add, std::uint32_t(std::uint32_t, std::uint32_t)> m_add;
};

class Demo_proxy : public ara::com::internal::proxy::Proxy<Demo> {
public:
    explicit Demo_proxy(const Handle_type& handle)
        : Proxy(handle, Demo::k_word), counters(handle, 0, 0), values(handle, 1, 1, 2), add(handle, 3) {}

    ara::com::internal::proxy::Field<Demo::counters> counters;
    ara::com::internal::proxy::Field<Demo::values> values;
    ara::com::internal::proxy::Method<Demo::add, std::uint32_t(std::uint32_t, std::uint32_t)> add;
};

/// One record whose `count` is `n`.
inline Value Counted(std::uint32_t n) {
    zul::com_testing::All_types_record record;
    record.count = n;
    return Value{record};
}

/// Polls `done` for up to 5 s.
template <typename F>
bool WaitUntil(F done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // `done` is checked before the deadline each time, so a condition that is already true returns
    // at once; otherwise it is rechecked about every millisecond and false comes only after the
    // deadline has passed.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace demo

#endif  // ZUL_TESTS_PLATFORM_COM_RUNTIME_DEMO_SERVICE_H
