#ifndef POSIX_NAMED_THREAD_H
#define POSIX_NAMED_THREAD_H

#include "posix/thread_name.h"

#include <cstddef>
#include <string>
#include <thread>
#include <utility>

namespace posix {

/// A thread that names itself before it runs its body: the one way the
/// process and its tools start a thread, so that each, however short-lived,
/// shows its name in top -H, gdb and a core dump. The `threads` CTest test
/// (cmake/check_threads.py) fails on a thread started any other way.
/// Otherwise as std::thread: join or detach it before it is destroyed.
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
    NamedThread(std::string name, Body&& body)
        : m_thread([name = std::move(name), body = std::forward<Body>(body)]() mutable {
              NameThisThread(name);
              body();
          }) {}

    NamedThread(NamedThread&&) noexcept = default;
    NamedThread& operator=(NamedThread&&) noexcept = default;

    bool joinable() const noexcept { return m_thread.joinable(); }
    std::thread::id get_id() const noexcept { return m_thread.get_id(); }
    std::thread::native_handle_type native_handle() { return m_thread.native_handle(); }
    void join() { m_thread.join(); }
    void detach() { m_thread.detach(); }

private:
    std::thread m_thread;
};

}  // namespace posix

#endif  // POSIX_NAMED_THREAD_H
