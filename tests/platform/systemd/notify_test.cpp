/*
 * Tests systemd::Notify and systemd::WatchdogInterval against the process environment. Notify is
 * expected to send its state text to the socket named by NOTIFY_SOCKET, and to return false when
 * that variable is unset, empty or longer than a socket path. WatchdogInterval is read from
 * WATCHDOG_USEC and is withheld unless WATCHDOG_PID is unset or names this process. Each test
 * unsets what it set, because the environment is shared by every later test in the process.
 */
#include "systemd/notify.h"

#include "support/notify_socket.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using std::chrono::milliseconds;

TEST(SystemdNotifyTest, SendsTheStateToTheSocketNamedInTheEnvironment) {
    test_support::NotifySocket manager;
    EXPECT_TRUE(systemd::Notify("READY=1"));
    EXPECT_EQ(manager.Receive(), "READY=1");
}

TEST(SystemdNotifyTest, WithoutASocketNothingIsSent) {
    // The unset case and the empty case are run through the same check. An empty value must count
    // as no socket, just as a missing variable does.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value == nullptr) {
            ::unsetenv("NOTIFY_SOCKET");
        } else {
            ::setenv("NOTIFY_SOCKET", value, 1);
        }
        EXPECT_FALSE(systemd::Notify("READY=1"));
    }
    ::setenv("NOTIFY_SOCKET", (std::string(200, 'x')).c_str(), 1);  // longer than a socket path
    EXPECT_FALSE(systemd::Notify("READY=1"));
    ::unsetenv("NOTIFY_SOCKET");
}

TEST(SystemdNotifyTest, WatchdogIntervalIsForThisProcessOnly) {
    struct Case {
        const char* usec;
        std::string pid;
        std::optional<std::chrono::microseconds> interval;
    };
    std::string const own = std::to_string(::getpid());
    // Each row gives WATCHDOG_USEC (nullptr means unset), WATCHDOG_PID (empty means unset) and the
    // expected result. A valid interval is rejected when the pid names another process ("own" with
    // a "1" appended). It is also rejected when the value is zero, negative, has trailing
    // non-digits, or overflows.
    const Case cases[] = {
        {nullptr, "", std::nullopt},
        {"2000000", "", std::chrono::microseconds(2000000)},
        {"2000000", own, std::chrono::microseconds(2000000)},
        {"2000000", own + "1", std::nullopt},
        {"0", "", std::nullopt},
        {"-5", "", std::nullopt},
        {"12abc", "", std::nullopt},
        {"99999999999999999999999", "", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.usec == nullptr) {
            ::unsetenv("WATCHDOG_USEC");
        } else {
            ::setenv("WATCHDOG_USEC", c.usec, 1);
        }
        if (c.pid.empty()) {
            ::unsetenv("WATCHDOG_PID");
        } else {
            ::setenv("WATCHDOG_PID", c.pid.c_str(), 1);
        }
        // The streamed text names the failing row, because the whole table is checked in one loop.
        EXPECT_EQ(systemd::WatchdogInterval(), c.interval) << (c.usec ? c.usec : "unset") << " pid " << c.pid;
    }
    ::unsetenv("WATCHDOG_USEC");
    ::unsetenv("WATCHDOG_PID");
}

}  // namespace
