#include "option_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace yorn {

namespace {

struct Word {
    const char* text;
    std::uint8_t value;
};

// The words each option takes, in the order of the usage text; any other word
// selects the fallback, as the usage text says.
constexpr Word kLevels[] = {{"verbose", 6}, {"debug", 5}, {"info", 4}, {"warn", 3},
                            {"error", 2},   {"fatal", 1}, {"off", 0}};
constexpr Word kModes[] = {{"both", 5}, {"remote", 1}, {"console", 4}};
constexpr std::uint8_t kLevelFallback = 0;  // off
constexpr std::uint8_t kModeFallback = 1;   // remote

template <std::size_t N>
std::string Words(const Word (&words)[N], const char* separator) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : separator) + std::string(word.text);
    }
    return text;
}

// A word not in the list is no error (the fallback stays, as documented), but
// a mistyped word would otherwise silence the process without a trace: one
// line on standard error says so. The logger is not set up yet.
template <std::size_t N>
std::uint8_t ParseWord(const Word (&words)[N], std::uint8_t fallback, const char* fallback_text,
                       const std::string& program_name, const char* option, const char* text) {
    for (const auto& word : words) {
        if (std::strcmp(text, word.text) == 0) {
            return word.value;
        }
    }
    std::string const line = program_name + ": " + option + " \"" + text + "\" is none of " + Words(words, ", ") +
                             "; " + fallback_text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return fallback;
}

}  // namespace

std::string Usage(const std::string& program_name) {
    return "Usage: " + program_name +
           " [OPTION]...\n"
           "Supported options:\n"
           "  -l, --loglevel [" +
           Words(kLevels, "|") + "], default info; any other word: off\n" + "  -m, --logmode [" + Words(kModes, "|") +
           "], default remote; any other word: remote\n" + "  -t, --test\n";
}

Options OptionParser(int argc, char** argv) {
    Options options;
    options.program_name = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";

    static const struct option kLongOptions[] = {{"loglevel", required_argument, nullptr, 'l'},
                                                 {"logmode", required_argument, nullptr, 'm'},
                                                 {"test", no_argument, nullptr, 't'},
                                                 {nullptr, 0, nullptr, 0}};
    if (argc < 1 || argv == nullptr) {
        return options;
    }
    optind = 0;  // glibc: start a fresh scan
    for (;;) {
        int long_index = -1;
        const int option = getopt_long(argc, argv, "l:m:t?h", kLongOptions, &long_index);
        if (option == -1) {
            break;
        }
        switch (option) {
            case 'l':
                options.log_level = ParseWord(kLevels, kLevelFallback, "logging is off", options.program_name,
                                              long_index >= 0 ? "--loglevel" : "-l", optarg);
                break;
            case 'm':
                options.log_mode = ParseWord(kModes, kModeFallback, "logging goes to DLT only (remote)",
                                             options.program_name, long_index >= 0 ? "--logmode" : "-m", optarg);
                break;
            case 't':
                options.test = true;
                break;
            default: {
                std::string const usage = Usage(options.program_name);
                std::fwrite(usage.data(), 1, usage.size(), stdout);
                std::fflush(stdout);
                std::exit(-1);
            }
        }
    }
    return options;
}

}  // namespace yorn
