#include "option_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace yorn {

namespace {

std::uint8_t ParseLogLevel(const char* text) {
    struct Entry {
        const char* name;
        std::uint8_t level;
    };
    static constexpr Entry kLevels[] = {{"verbose", 6}, {"debug", 5}, {"info", 4},
                                        {"warn", 3},    {"error", 2}, {"fatal", 1}};
    for (const auto& entry : kLevels) {
        if (std::strcmp(text, entry.name) == 0) {
            return entry.level;
        }
    }
    return 0;  // off
}

std::uint8_t ParseLogMode(const char* text) {
    if (std::strcmp(text, "both") == 0) {
        return 5;
    }
    if (std::strcmp(text, "console") == 0) {
        return 4;
    }
    return 1;  // remote
}

}  // namespace

std::string Usage(const std::string& program_name) {
    return "Usage: " + program_name +
           " [OPTION]...\n"
           "Supported options:\n"
           "  -l, --loglevel [verbose|debug|info|warn|error|fatal|off], default info\n"
           "  -m, --logmode [both|remote|console], default remote\n"
           "  -t, --test\n";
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
        const int option = getopt_long(argc, argv, "l:m:t?h", kLongOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
            case 'l':
                options.log_level = ParseLogLevel(optarg);
                break;
            case 'm':
                options.log_mode = ParseLogMode(optarg);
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
