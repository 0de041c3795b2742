// Linked into the test programs and the test builds of the application and
// its tools: every thread the program starts must be a posix::NamedThread,
// or the program ends at once, naming the fault and the stack that started
// the thread. Defined in the program, pthread_create takes the place of the
// C library's (and a sanitizer's) for every caller, std::thread inside
// libstdc++ included, which a link-time --wrap would not reach. Threads the C
// library starts inside itself (a timer or message queue whose notice runs
// on a thread, SIGEV_THREAD) are refused where they are asked for. libdlt's
// own threads, which it names, are let through.
#include "posix/named_thread.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <mqueue.h>
#include <pthread.h>
#include <unistd.h>

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using TimerCreate = int (*)(clockid_t, sigevent*, timer_t*);
using MqNotify = int (*)(mqd_t, const sigevent*);

// A sanitizer's own wrappers, where one is in the program: a statically
// linked runtime's pthread_create is a weak alias that this one replaces.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));
extern "C" int __interceptor_timer_create(clockid_t, sigevent*, timer_t*) __attribute__((weak));
extern "C" int __interceptor_mq_notify(mqd_t, const sigevent*) __attribute__((weak));

namespace {

void Say(const char* text) {
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;  // nothing better to do on a failed write before abort
}

[[noreturn]] void Refuse(const char* what) {
    Say("FATAL: ");
    Say(what);
    Say(": start every thread as a posix::NamedThread (platform/posix/named_thread.h), which names it (in a "
        "test, test_support::Async of tests/support/named_async.h stands for std::async); started at (addr2line "
        "-Cfe <program> <+offset> names a frame of the program):\n");
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    std::abort();
}

/// The function `name` the program would call without this file: a
/// sanitizer's wrapper, else the next definition after the program's.
template <typename Function>
Function Next(Function interceptor, const char* name) {
    if (interceptor != nullptr) {
        return interceptor;
    }
    void* found = ::dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        Say(name);
        Refuse(": not found after the program's own definition");
    }
    Function next = nullptr;
    static_assert(sizeof next == sizeof found, "a function pointer as wide as an object pointer");
    std::memcpy(&next, &found, sizeof next);
    return next;
}

bool CalledFromLibdlt(const void* caller) {
    Dl_info info{};
    return ::dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libdlt") != nullptr;
}

bool NoticeOnAThread(const sigevent* event) {
    return event != nullptr && event->sigev_notify == SIGEV_THREAD;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) noexcept {
    static const Create next = Next<Create>(__interceptor_pthread_create, "pthread_create");
    if (!posix::StartingNamedThread() && !CalledFromLibdlt(__builtin_return_address(0))) {
        Refuse("a thread started without its name (std::thread, std::async, pthread_create, a pool of a library)");
    }
    return next(thread, attributes, body, argument);
}

extern "C" int timer_create(clockid_t clock, sigevent* event, timer_t* timer) noexcept {
    static const TimerCreate next = Next<TimerCreate>(__interceptor_timer_create, "timer_create");
    if (NoticeOnAThread(event)) {
        Refuse("a timer whose expiry starts an unnamed thread (SIGEV_THREAD); use a NamedThread or timerfd");
    }
    return next(clock, event, timer);
}

extern "C" int mq_notify(mqd_t queue, const sigevent* event) noexcept {
    static const MqNotify next = Next<MqNotify>(__interceptor_mq_notify, "mq_notify");
    if (NoticeOnAThread(event)) {
        Refuse("a message queue whose notice starts an unnamed thread (SIGEV_THREAD)");
    }
    return next(queue, event);
}
