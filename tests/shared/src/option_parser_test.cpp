#include "option_parser.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

yorn::Options Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return yorn::OptionParser(static_cast<int>(args.size()), argv.data());
}

TEST(OptionParserTest, Defaults) {
    yorn::Options const options = Parse({});
    EXPECT_EQ(options.log_level, 4);
    EXPECT_EQ(options.log_mode, 1);
    EXPECT_FALSE(options.test);
    EXPECT_EQ(options.naro_config_file, "/etc/naro_config.json");
    EXPECT_EQ(options.program_name, "prog");
}

TEST(OptionParserTest, ReadsLevelModeAndTest) {
    struct Case {
        std::vector<std::string> args;
        int level;
        int mode;
        bool test;
    };
    const Case cases[] = {
        {{"-l", "verbose"}, 6, 1, false},
        {{"--loglevel", "debug"}, 5, 1, false},
        {{"-l", "warn"}, 3, 1, false},
        {{"-l", "error"}, 2, 1, false},
        {{"-l", "fatal"}, 1, 1, false},
        {{"-l", "off"}, 0, 1, false},
        {{"-l", "OFF"}, 0, 1, false},
        {{"-l", "Info"}, 0, 1, false},
        {{"--logmode=both", "-t"}, 4, 5, true},
        {{"-m", "console"}, 4, 4, false},
        {{"-m", "consol"}, 4, 1, false},
        {{"-m", "remote"}, 4, 1, false},
        {{"-l", "error", "-l", "debug"}, 5, 1, false},
        {{"stray", "-t", "another"}, 4, 1, true},
    };
    for (const auto& c : cases) {
        yorn::Options const options = Parse(c.args);
        EXPECT_EQ(options.log_level, c.level) << c.args[0];
        EXPECT_EQ(options.log_mode, c.mode) << c.args[0];
        EXPECT_EQ(options.test, c.test) << c.args[0];
    }
}

// A mistyped word keeps its documented fallback but says so on standard
// error, one line naming the option as given, the word and the words it takes.
TEST(OptionParserTest, AWordNotTakenFallsBackWithOneLineOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        int level;
        int mode;
        std::string line;
    };
    const Case cases[] = {
        {{"-l", "warning"},
         0,
         1,
         "prog: -l \"warning\" is none of verbose, debug, info, warn, error, fatal, off; logging is off\n"},
        {{"--loglevel=Info"},
         0,
         1,
         "prog: --loglevel \"Info\" is none of verbose, debug, info, warn, error, fatal, off; logging is off\n"},
        {{"-m", "consol"},
         4,
         1,
         "prog: -m \"consol\" is none of both, remote, console; logging goes to DLT only (remote)\n"},
        {{"--logmode", ""},
         4,
         1,
         "prog: --logmode \"\" is none of both, remote, console; logging goes to DLT only (remote)\n"},
        {{"-l", "off", "-m", "console", "-l", "warn", "-m", "both"}, 3, 5, ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        yorn::Options const options = Parse(c.args);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.args[0];
        EXPECT_EQ(options.log_level, c.level) << c.args[0];
        EXPECT_EQ(options.log_mode, c.mode) << c.args[0];
    }
}

TEST(OptionParserDeathTest, BadOptionsPrintUsageAndExit255) {
    std::string const usage =
        "Usage: prog \\[OPTION\\]\\.\\.\\.\n"
        "Supported options:\n"
        "  -l, --loglevel \\[verbose\\|debug\\|info\\|warn\\|error\\|fatal\\|off\\], default info; any other "
        "word: off\n"
        "  -m, --logmode \\[both\\|remote\\|console\\], default remote; any other word: remote\n"
        "  -t, --test\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"-?"}, {"-l"}, {"--bogus"}, {"-x"}}) {
        // The usage goes to standard output; the death test reads standard error.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                Parse(args);
            },
            ::testing::ExitedWithCode(255), usage)
            << args[0];
    }
}

}  // namespace
