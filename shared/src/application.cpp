/*
 * Runs the process life-cycle. start installs the signal handlers, runs the start-up hooks while
 * the monitoring thread reports through the startup mutex that it is running, then blocks on a
 * semaphore until SIGTERM or SIGINT sets stop_requested. terminate then sets should_stop under the
 * loop mutex, which ends the monitoring loop, and start joins the thread and destroys the
 * delegate. A segfault or std::terminate prints a stack trace to stdout and exits with status 1.
 */
#include "application.h"

#include "posix/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <iostream>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

namespace plom {

// The monitoring loop reads it only while holding the loop mutex, which it gives up only inside
// wait_until.
bool should_stop = false;
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop request is set from a signal handler");

namespace {

constexpr int kMaxFrames = 64;

// Posted by the signal handler; the main thread waits on it for the stop request.
sem_t g_stop_wakeup;

void WriteRaw(const char* text) {
    posix::WriteAll(STDOUT_FILENO, text, std::strlen(text));
}

// No flags but SA_RESTART, so only the handled signal itself is blocked while its handler runs.
bool InstallHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal, &action, nullptr) == 0;
}

void WaitForStopRequest() {
    while (!stop_requested.load()) {
        // EINTR just means another signal came by; look at the flag again.
        sem_wait(&g_stop_wakeup);
    }
}

}  // namespace

Application& Application::Instance() {
    static Application application;
    return application;
}

Application::Application() {
    // Process-private and starting at zero, so WaitForStopRequest blocks until the first post.
    sem_init(&g_stop_wakeup, 0, 0);
    // The first backtrace() loads libgcc; do it now, not inside a signal handler.
    void* frames[1];
    backtrace(frames, 1);
    std::set_terminate(terminate_handler);
}

int Application::start(std::unique_ptr<Delegate> delegate) {
    if (!delegate) {
        return -1;
    }
    m_delegate = std::move(delegate);
    // Only SIGTERM must be installed; a failure for SIGINT or SIGSEGV is ignored.
    if (!InstallHandler(SIGTERM, terminate_application)) {
        return -1;
    }
    InstallHandler(SIGINT, terminate_application);
    InstallHandler(SIGSEGV, seg_fault_handler);

    m_delegate->will_start();
    {
        // Locked before the thread exists, so the thread's report blocks until wait has released
        // the mutex and cannot be missed.
        std::unique_lock<std::mutex> lock(m_startup_mutex);
        m_monitoring_thread = posix::NamedThread("monitoring", [this] { _run(); });
        m_startup_condition.wait(lock, [this] { return m_startup_complete; });
    }
    m_delegate->startup_completed();

    // The handler only posts, so will_terminate runs here on the main thread, not inside the
    // signal handler.
    WaitForStopRequest();
    terminate();

    m_monitoring_thread.join();
    m_delegate->did_terminate();
    // Destroyed here, not by the exit handlers: what it still saves may use
    // function-local statics that those handlers have already destroyed.
    m_delegate.reset();
    return 0;
}

void Application::terminate() {
    m_delegate->will_terminate();
    // The monitoring loop holds this mutex through each callback, so this waits until the loop
    // sleeps in wait_until; that is why a monitoring hook must not call it.
    std::lock_guard<std::mutex> lock(m_loop_mutex);
    should_stop = true;
    m_loop_condition.notify_all();
}

void Application::_run() {
    m_delegate->did_start();
    std::unique_lock<std::mutex> loop_lock(m_loop_mutex);
    {
        std::lock_guard<std::mutex> lock(m_startup_mutex);
        m_startup_complete = true;
        m_startup_condition.notify_all();
    }
    m_delegate->monitoring_loop_will_start();

    // Passes are numbered from 1.
    unsigned long pass = 0;
    while (!should_stop) {
        ++pass;
        m_delegate->monitoring_loop_callback(pass);
        // Steady clock: a step of the wall clock must not stall the passes.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(m_delegate->monitoring_loop_interval());
        if (should_stop) {
            break;
        }
        // Any wakeup before the deadline that is not a stop goes back to waiting; a timeout or a
        // passed deadline starts the next pass.
        while (m_loop_condition.wait_until(loop_lock, deadline) != std::cv_status::timeout &&
               std::chrono::steady_clock::now() < deadline) {
            if (should_stop) {
                break;
            }
        }
    }
}

// Only an atomic store and sem_post; errno is restored because sem_post may change it under the
// interrupted code.
void terminate_application(int /*signal*/) {
    const int saved_errno = errno;
    stop_requested.store(true);
    sem_post(&g_stop_wakeup);
    errno = saved_errno;
}

void seg_fault_handler(int /*signal*/) {
    // Only async-signal-safe calls from here on.
    WriteRaw("stack trace:\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // A count of 1 is only this handler's own frame, so nothing is printed for it.
    if (count <= 0) {
        WriteRaw("  <empty, possibly corrupt>\n");
    } else if (count > 1) {
        backtrace_symbols_fd(frames + 1, count - 1, STDOUT_FILENO);
    }
    // _exit skips exit handlers and stdio flushing, which a signal handler must not run.
    _exit(1);
}

void handle_eptr(std::exception_ptr eptr) {
    if (!eptr) {
        return;
    }
    try {
        std::rethrow_exception(eptr);
    } catch (const std::exception& e) {
        std::cout << "Uncaught exception: \"" << e.what() << "\"" << std::endl;
    } catch (...) {
        std::cout << "Could not inspect exception " << std::endl;
    }
}

// Takes the last '(' and '+' before the first ')' after a '+': "./app(_ZN4plom3fooEv+0x1a)
// [0x4005]" gives "  ./app : plom::foo()+0x1a".
std::string FormatStackFrame(const std::string& line) {
    std::string::size_type open = std::string::npos;
    std::string::size_type plus = std::string::npos;
    std::string::size_type close = std::string::npos;
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        if (line[i] == '(') {
            open = i;
        } else if (line[i] == '+') {
            plus = i;
        } else if (line[i] == ')' && plus != std::string::npos) {
            close = i;
            break;
        }
    }
    // A line such as "./app() [0x4005]", with no '+', is printed whole.
    if (close == std::string::npos || open == std::string::npos || open >= plus) {
        return "  " + line;
    }
    std::string const module = line.substr(0, open);
    std::string const name = line.substr(open + 1, plus - open - 1);
    std::string const offset = line.substr(plus + 1, close - plus - 1);
    int status = -1;
    // On failure demangled stays null; a plain C name keeps its text with "()" appended.
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string frame;
    if (status == 0 && demangled != nullptr) {
        frame = "  " + module + " : " + demangled + "+" + offset;
    } else {
        frame = "  " + module + " : " + name + "()+" + offset;
    }
    std::free(demangled);
    return frame;
}

void terminate_handler() {
    // Static, so a nested terminate or another thread's exits at once.
    static std::atomic<bool> entered{false};
    if (entered.exchange(true)) {
        _exit(1);  // a fault while reporting one: no second report
    }
    // Null when terminate was not caused by an exception; then handle_eptr prints nothing.
    handle_eptr(std::current_exception());
    std::cout << "stack trace:" << std::endl;

    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    if (count <= 0) {
        std::cout << "  <empty, possibly corrupt>" << std::endl;
        // std::exit, unlike _exit, runs the exit handlers and flushes cout.
        std::exit(1);
    }
    // One malloc'd block for all strings, freed by the single free below.
    char** symbols = backtrace_symbols(frames, count);
    if (symbols != nullptr) {
        // The first frame is this handler.
        for (int i = 1; i < count; ++i) {
            std::cout << FormatStackFrame(symbols[i]) << std::endl;
        }
        std::free(symbols);
    }
    std::exit(1);
}

}  // namespace plom
