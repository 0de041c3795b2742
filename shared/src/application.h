#ifndef PLOM_APPLICATION_H
#define PLOM_APPLICATION_H

#include "posix/named_thread.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace plom {

/// The process's life-cycle: start-up hooks, a monitoring thread that calls
/// the delegate once per interval, and the orderly stop on SIGTERM or SIGINT.
class Application {
public:
    class Delegate {
    public:
        Delegate(int /*argc*/, const char** /*argv*/) {}
        Delegate(const Delegate&) = delete;
        Delegate& operator=(const Delegate&) = delete;

        virtual void will_start() = 0;
        virtual void did_start() = 0;
        virtual void startup_completed() {}
        virtual void will_terminate() = 0;
        virtual void did_terminate() = 0;
        virtual ~Delegate() = default;
        /// Seconds between two monitoring passes.
        virtual int monitoring_loop_interval() { return 100; }
        virtual void monitoring_loop_will_start() {}
        virtual void monitoring_loop_callback(unsigned long /*pass*/) {}
    };

    static Application& Instance();

    /// Runs the whole life-cycle; 0 after an orderly stop, -1 when it cannot begin.
    int start(std::unique_ptr<Delegate> delegate);
    /// The orderly stop; never call it from a monitoring hook (raise SIGTERM).
    void terminate();

    Delegate* GetDelegate() const { return m_delegate.get(); }

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    Application();
    ~Application() = default;
    void _run();

    std::unique_ptr<Delegate> m_delegate;
    posix::NamedThread m_monitoring_thread;
    std::condition_variable m_loop_condition;
    std::condition_variable m_startup_condition;
    std::mutex m_loop_mutex;
    std::mutex m_startup_mutex;
    bool m_startup_complete{false};
};

/// Set by `terminate`, under the loop mutex; ends the monitoring loop.
extern bool should_stop;
/// Set by the SIGTERM/SIGINT handler: an orderly stop was asked for.
extern std::atomic<bool> stop_requested;

void terminate_application(int signal);
void seg_fault_handler(int signal);
void terminate_handler();
void handle_eptr(std::exception_ptr eptr);

/// One frame of the stack trace as printed: "module : name+offset" with the
/// name demangled, or the whole symbol line when it has no name part.
std::string FormatStackFrame(const std::string& symbol_line);

}  // namespace plom

#endif  // PLOM_APPLICATION_H
