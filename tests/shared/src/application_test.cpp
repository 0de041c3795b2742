/*
 * Runs Application::start, which drives a process-wide singleton, inside gtest death tests, so
 * each run happens in its own child process with its own signal handling. RecordingDelegate writes
 * each life-cycle hook to stderr as "<event>", and RunAndExit appends "<result N>". The regex
 * given to EXPECT_EXIT therefore checks both the order of the hooks and the value start returned.
 * Further tests drive plom::terminate_handler, uncaught exceptions and SIGSEGV, whose reports must
 * end the process with code 1. FormatStackFrame is tested directly, without a child process.
 */
#include "application.h"

#include "posix/named_thread.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using plom::Application;

/// Writes each life-cycle event to standard error, where death tests read it.
class RecordingDelegate : public Application::Delegate {
public:
    // The Delegate base gets an argument count of 0 and a null argument vector, so the delegate
    // starts with no command-line arguments.
    RecordingDelegate() : Application::Delegate(0, nullptr) {}
    void will_start() override { Note("will_start"); }
    void did_start() override { Note("did_start"); }
    void startup_completed() override { Note("startup_completed"); }
    void will_terminate() override { Note("will_terminate"); }
    void did_terminate() override { Note("did_terminate"); }

protected:
    // stderr is unbuffered by default, so each note reaches the parent even if the child dies
    // right after writing it.
    static void Note(const std::string& event) { std::fprintf(stderr, "<%s>", event.c_str()); }
};

/// Runs the whole life-cycle in this (child) process and exits with its result.
[[noreturn]] void RunAndExit(std::unique_ptr<Application::Delegate> delegate) {
    const int result = Application::Instance().start(std::move(delegate));
    std::fprintf(stderr, "<result %d>", result);
    // Every non-zero result becomes exit code 2, so ExitedWithCode(0) in the tests means start
    // returned exactly 0.
    std::exit(result == 0 ? 0 : 2);
}

class ApplicationDeathTest : public ::testing::Test {
protected:
    // With the "threadsafe" style, each death test re-runs the test binary instead of forking a
    // parent that may already have threads running.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ApplicationDeathTest, NullDelegateIsRefused) {
    EXPECT_EXIT(
        {
            if (Application::Instance().start(nullptr) != -1) {
                // Exiting with code 1 here makes a return value other than -1 fail the
                // KilledBySignal check.
                std::exit(1);
            }
            // No handler was installed: SIGTERM still ends the process by default.
            raise(SIGTERM);
            std::exit(3);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(ApplicationDeathTest, StopAskedForDuringStartUpRunsAfterStartUpCompletes) {
    struct Delegate : RecordingDelegate {
        void will_start() override {
            Note("will_start");
            // SIGTERM arrives before start-up has completed. The expected order shows the stop is
            // held until after startup_completed, and at most one monitoring pass may fall into
            // each optional slot.
            raise(SIGTERM);
        }
        void monitoring_loop_callback(unsigned long pass) override { Note("pass " + std::to_string(pass)); }
    };
    EXPECT_EXIT(RunAndExit(std::make_unique<Delegate>()), ::testing::ExitedWithCode(0),
                "^<will_start><did_start>(<pass 1>)?<startup_completed>(<pass 1>)?<will_terminate>(<pass 1>)?"
                "<did_terminate><result 0>$");
}

TEST_F(ApplicationDeathTest, TwoSignalsStopOnce) {
    struct Delegate : RecordingDelegate {
        void startup_completed() override {
            raise(SIGINT);
            // Two SIGINTs arrive back to back. The expected text allows exactly one
            // will_terminate/did_terminate pair.
            raise(SIGINT);
        }
    };
    EXPECT_EXIT(RunAndExit(std::make_unique<Delegate>()), ::testing::ExitedWithCode(0),
                "^<will_start><did_start><will_terminate><did_terminate><result 0>$");
}

TEST_F(ApplicationDeathTest, DelegateIsDestroyedBeforeStartReturns) {
    struct Delegate : RecordingDelegate {
        ~Delegate() override { Note("destroyed"); }
        void startup_completed() override { raise(SIGTERM); }
    };
    // "<destroyed>" must appear between did_terminate and the result, so start has already
    // released the delegate it owns before it returns.
    EXPECT_EXIT(RunAndExit(std::make_unique<Delegate>()), ::testing::ExitedWithCode(0),
                "<did_terminate><destroyed><result 0>$");
}

TEST_F(ApplicationDeathTest, PassesAreNumberedWithoutGapsAndNoneFollowsTheStop) {
    struct Delegate : RecordingDelegate {
        void will_start() override {}
        void did_start() override {}
        void startup_completed() override {}
        void will_terminate() override {}
        // Back to back until the stop is asked for, then a long wait that the stop ends.
        int monitoring_loop_interval() override { return stop_asked ? 100 : 0; }
        void monitoring_loop_will_start() override { Note("loop"); }
        void monitoring_loop_callback(unsigned long pass) override {
            Note(std::to_string(pass));
            if (pass == 5) {
                raise(SIGTERM);  // a hook may not call terminate itself
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                stop_asked = true;
                Note("callback returns");
            }
        }
        bool stop_asked{false};
    };
    // Passes 1 to 5 must appear with no gap. Nothing may come between the callback's return and
    // did_terminate, so the pending stop ends the loop before a sixth pass. The long interval seen
    // after stop_asked is set must not hold up shutdown.
    EXPECT_EXIT(RunAndExit(std::make_unique<Delegate>()), ::testing::ExitedWithCode(0),
                "<loop><1><2><3><4><5><callback returns><did_terminate><result 0>$");
}

TEST_F(ApplicationDeathTest, DefaultIntervalWaitEndsAtOnceOnStop) {
    struct Delegate : RecordingDelegate {
        void startup_completed() override {
            // Give the monitoring thread time to enter its 100 s wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            raise(SIGTERM);
        }
    };
    // Only the end of the output is matched. The test passes when start still returns 0 after
    // SIGTERM, even though the monitoring thread is inside its default wait.
    EXPECT_EXIT(RunAndExit(std::make_unique<Delegate>()), ::testing::ExitedWithCode(0), "<result 0>$");
}

TEST_F(ApplicationDeathTest, FastDidStartDoesNotLeaveStartWaiting) {
    struct Delegate : RecordingDelegate {
        void will_start() override {}
        void did_start() override {}
        // With empty hooks, start-up is as short as it can be. The test passes only if start still
        // goes on to stop and return 0.
        void startup_completed() override { raise(SIGTERM); }
    };
    EXPECT_EXIT(RunAndExit(std::make_unique<Delegate>()), ::testing::ExitedWithCode(0), "<result 0>$");
}

TEST_F(ApplicationDeathTest, UncaughtExceptionPrintsTextAndStackAndExits1) {
    EXPECT_EXIT(
        {
            Application::Instance();
            dup2(STDERR_FILENO, STDOUT_FILENO);
            posix::NamedThread("helper", [] { throw std::runtime_error("abc"); }).join();
        },
        ::testing::ExitedWithCode(1), "Uncaught exception: \"abc\"\nstack trace:\n  ");
}

TEST_F(ApplicationDeathTest, ForeignExceptionIsReportedAsUninspectable) {
    EXPECT_EXIT(
        {
            Application::Instance();
            dup2(STDERR_FILENO, STDOUT_FILENO);
            posix::NamedThread("helper", [] { throw 42; }).join();
        },
        ::testing::ExitedWithCode(1), "Could not inspect exception \nstack trace:\n");
}

TEST_F(ApplicationDeathTest, TerminateHandlerEnteredTwiceEndsAtOnce) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            struct Reenter {
                ~Reenter() {
                    std::fprintf(stderr, "<again>");
                    // This second entry into terminate_handler comes from a static destructor
                    // during the first entry's exit. The output must end right after "<again>",
                    // with exit code 1.
                    plom::terminate_handler();
                }
            };
            static Reenter reenter;  // runs during exit(1) from the first entry
            plom::terminate_handler();
        },
        ::testing::ExitedWithCode(1), "stack trace:\n.*<again>$");
}

TEST_F(ApplicationDeathTest, SegmentationFaultPrintsStackAndExits1) {
    EXPECT_EXIT(
        {
            struct Delegate : RecordingDelegate {
                void will_start() override {
                    dup2(STDERR_FILENO, STDOUT_FILENO);
                    // A SIGSEGV raised during will_start must give a stack trace and exit code 1,
                    // not death by the signal.
                    raise(SIGSEGV);
                }
            };
            RunAndExit(std::make_unique<Delegate>());
        },
        ::testing::ExitedWithCode(1), "stack trace:\n");
}

TEST(FormatStackFrameTest, DemanglesNamesAndKeepsUnknownShapes) {
    struct Case {
        std::string symbol;
        std::string frame;
    };
    // Each frame is indented by two spaces. Only "module(name+offset)" is rewritten, as "module :
    // demangled()+offset". For example, "_ZN4plom11Application5startEv+0x10" becomes
    // "plom::Application::start()+0x10", and an empty name gives "()+0x99". Text with no
    // parentheses, with empty parentheses, or with no "+" inside them is kept as it is.
    const Case cases[] = {
        {"./prog(main+0x1a) [0x42]", "  ./prog : main()+0x1a"},
        {"./prog(_ZN4plom11Application5startEv+0x10) [0x42]", "  ./prog : plom::Application::start()+0x10"},
        {"./prog() [0x42]", "  ./prog() [0x42]"},
        {"./prog(+0x99) [0x42]", "  ./prog : ()+0x99"},
        {"no marks at all", "  no marks at all"},
        {"lib+1(x) [0x1]", "  lib+1(x) [0x1]"},
        {"", "  "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plom::FormatStackFrame(c.symbol), c.frame) << c.symbol;
    }
}

}  // namespace
