#ifndef ZUL_TEST_SUPPORT_NAMED_ASYNC_H
#define ZUL_TEST_SUPPORT_NAMED_ASYNC_H

#include "posix/named_thread.h"

#include <chrono>
#include <cstddef>
#include <future>
#include <type_traits>
#include <utility>

namespace test_support {

/// What std::async(std::launch::async, body) gives a test, on a
/// posix::NamedThread, as every thread of a test program is started: the
/// body's result, and a destructor (and assignment) that waits for the body
/// to end.
template <typename Result>
class NamedAsync {
public:
    NamedAsync() = default;
    template <std::size_t N, typename Body>
    NamedAsync(const char (&name)[N], Body&& body) {
        std::packaged_task<Result()> task(std::forward<Body>(body));
        m_future = task.get_future();
        m_thread = posix::NamedThread(name, [task = std::move(task)]() mutable { task(); });
    }
    NamedAsync(NamedAsync&&) noexcept = default;
    NamedAsync& operator=(NamedAsync&& other) noexcept {
        Join();
        m_future = std::move(other.m_future);
        m_thread = std::move(other.m_thread);
        return *this;
    }
    NamedAsync(const NamedAsync&) = delete;
    NamedAsync& operator=(const NamedAsync&) = delete;
    ~NamedAsync() { Join(); }

    Result get() { return m_future.get(); }
    void wait() const { m_future.wait(); }
    template <typename Rep, typename Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period>& limit) const {
        return m_future.wait_for(limit);
    }
    bool valid() const noexcept { return m_future.valid(); }

private:
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::future<Result> m_future;
    posix::NamedThread m_thread;
};

/// std::async(std::launch::async, body) on a thread named `name`.
template <std::size_t N, typename Body>
NamedAsync<std::invoke_result_t<std::decay_t<Body>&>> Async(const char (&name)[N], Body&& body) {
    return {name, std::forward<Body>(body)};
}

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_NAMED_ASYNC_H
