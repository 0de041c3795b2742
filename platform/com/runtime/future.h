#ifndef EB_COM_FUTURE_H
#define EB_COM_FUTURE_H

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace eb {
namespace com {

enum class future_status { ready, timeout };

namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void<T>::value, bool, T>;

/// State shared by a promise and its future: the value or the error, and
/// at most one continuation, run once on the thread that makes it ready.
template <typename T>
class Shared_state {
public:
    template <typename... A>
    void set_value(A&&... value) {
        std::function<void()> continuation;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            check_unset();
            if constexpr (std::is_void<T>::value) {
                m_value.emplace(true);
            } else {
                m_value.emplace(std::forward<A>(value)...);
            }
            continuation = std::move(m_continuation);
        }
        m_ready.notify_all();
        if (continuation) {
            continuation();
        }
    }

    void set_exception(std::exception_ptr error) {
        std::function<void()> continuation;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            check_unset();
            m_error = std::move(error);
            continuation = std::move(m_continuation);
        }
        m_ready.notify_all();
        if (continuation) {
            continuation();
        }
    }

    bool ready() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value.has_value() || m_error;
    }

    void wait() const {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return m_value.has_value() || m_error; });
    }

    template <typename R, typename P>
    bool wait_for(const std::chrono::duration<R, P>& timeout) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_ready.wait_for(lock, timeout, [this] { return m_value.has_value() || m_error; });
    }

    /// Runs `continuation` when ready: at once when already ready.
    void then(std::function<void()> continuation) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_value.has_value() && !m_error) {
                m_continuation = std::move(continuation);
                return;
            }
        }
        continuation();
    }

    Stored<T> take() {
        wait();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return std::move(*m_value);
    }

    std::exception_ptr error() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }

private:
    void check_unset() const {
        if (m_value.has_value() || m_error) {
            throw std::logic_error("promise already satisfied");
        }
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ready;
    std::optional<Stored<T>> m_value;
    std::exception_ptr m_error;
    std::function<void()> m_continuation;
};

}  // namespace detail

/// The result of an asynchronous operation. `get` waits without a limit, as
/// callers of the platform expect; `wait_for` bounds the wait for callers
/// that must not hang.
template <typename T>
class Future {
public:
    Future() = default;
    explicit Future(std::shared_ptr<detail::Shared_state<T>> state) : m_state(std::move(state)) {}

    bool valid() const noexcept { return m_state != nullptr; }
    bool is_ready() const { return m_state && m_state->ready(); }

    /// The value, or the error rethrown. The future is no longer valid afterwards.
    T get() {
        auto state = release();
        if constexpr (std::is_void<T>::value) {
            state->take();
        } else {
            return state->take();
        }
    }

    void wait() const { state().wait(); }

    template <typename R, typename P>
    future_status wait_for(const std::chrono::duration<R, P>& timeout) const {
        return state().wait_for(timeout) ? future_status::ready : future_status::timeout;
    }

    /// Runs `continuation` with this future, once it is ready, on the thread
    /// that makes it ready (or at once).
    void then(std::function<void(Future<T>)> continuation) {
        auto state = release();
        state->then([state, continuation = std::move(continuation)] { continuation(Future<T>(state)); });
    }

private:
    detail::Shared_state<T>& state() const {
        if (!m_state) {
            throw std::future_error(std::future_errc::no_state);
        }
        return *m_state;
    }
    std::shared_ptr<detail::Shared_state<T>> release() {
        state();
        return std::move(m_state);
    }

    std::shared_ptr<detail::Shared_state<T>> m_state;
};

template <typename T>
class Promise {
public:
    Promise() : m_state(std::make_shared<detail::Shared_state<T>>()) {}
    Promise(Promise&&) noexcept = default;
    Promise& operator=(Promise&&) noexcept = default;
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;

    Future<T> get_future() { return Future<T>(m_state); }

    template <typename... A>
    void set_value(A&&... value) {
        m_state->set_value(std::forward<A>(value)...);
    }
    void set_exception(std::exception_ptr error) { m_state->set_exception(std::move(error)); }

private:
    std::shared_ptr<detail::Shared_state<T>> m_state;
};

/// A future that already holds `value`.
template <typename T>
Future<T> make_ready_future(T value) {
    Promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future();
}

inline Future<void> make_ready_future() {
    Promise<void> promise;
    promise.set_value();
    return promise.get_future();
}

}  // namespace com
}  // namespace eb

#endif  // EB_COM_FUTURE_H
