#ifndef POSIX_NAMED_THREAD_H
#define POSIX_NAMED_THREAD_H

#include "posix/thread_name.h"

#include <cstddef>
#include <string>
#include <thread>
#include <utility>

namespace posix {

/// Whether the calling thread is starting a NamedThread at this moment. The
/// test builds' programs end on a thread started while it is false
/// (tests/main/thread_guard.cpp).
inline bool& StartingNamedThread() noexcept {
    thread_local bool starting = false;
    return starting;
}

/// A thread that names itself before it runs its body: the one way the
/// process and its tools start a thread, so that each, however short-lived,
/// shows its name in top -H, gdb and a core dump. The test builds of the
/// programs end on a thread started any other way (tests/main/thread_guard.cpp),
/// and the `threads` CTest test (cmake/check_threads.py) fails on one in the
/// sources. Otherwise as std::thread: join or detach it before it is destroyed.
class NamedThread {
public:
    NamedThread() noexcept = default;

    /// A name written in the code is checked when it is compiled.
    template <std::size_t N, typename Body>
    NamedThread(const char (&name)[N], Body&& body) : NamedThread(std::string(name), std::forward<Body>(body)) {
        static_assert(N - 1 <= kThreadNameMax, "the kernel keeps 15 characters of a thread's name");
    }

    /// A longer name is cut to kThreadNameMax.
    template <typename Body>
    NamedThread(std::string name, Body&& body) : m_thread(Start(std::move(name), std::forward<Body>(body))) {}

    NamedThread(NamedThread&&) noexcept = default;
    NamedThread& operator=(NamedThread&&) noexcept = default;

    bool joinable() const noexcept { return m_thread.joinable(); }
    std::thread::id get_id() const noexcept { return m_thread.get_id(); }
    std::thread::native_handle_type native_handle() { return m_thread.native_handle(); }
    void join() { m_thread.join(); }
    void detach() { m_thread.detach(); }

private:
    template <typename Body>
    static std::thread Start(std::string name, Body&& body) {
        struct Starting {
            Starting() noexcept { StartingNamedThread() = true; }
            ~Starting() { StartingNamedThread() = false; }
            Starting(const Starting&) = delete;
            Starting& operator=(const Starting&) = delete;
        } starting;
        return std::thread([name = std::move(name), body = std::forward<Body>(body)]() mutable {
            NameThisThread(name);
            body();
        });
    }

    std::thread m_thread;
};

}  // namespace posix

#endif  // POSIX_NAMED_THREAD_H
