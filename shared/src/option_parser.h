#ifndef YORN_OPTION_PARSER_H
#define YORN_OPTION_PARSER_H

#include <cstdint>
#include <string>

namespace yorn {

/// The process's command-line options.
struct Options {
    std::uint8_t log_level{4};  // ara::log::LogLevel value, info
    std::uint8_t log_mode{1};   // ara::log::LogMode bits: 1 remote, 4 console, 5 both
    std::string naro_config_file{"/etc/naro_config.json"};
    std::string program_name;
    bool test{false};
};

/// Reads the options; on a bad option prints the usage text and ends the
/// process with status 255. A word of -l or -m that it does not take selects
/// off or remote, with one line on standard error naming it.
Options OptionParser(int argc, char** argv);

/// The usage text, each line ended by a line end.
std::string Usage(const std::string& program_name);

}  // namespace yorn

#endif  // YORN_OPTION_PARSER_H
