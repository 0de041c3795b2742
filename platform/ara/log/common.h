#ifndef ARA_LOG_COMMON_H
#define ARA_LOG_COMMON_H

#include <cstdint>

namespace ara {
namespace log {

/// Severity of a message; the numbers are those of the DLT protocol.
enum class LogLevel : std::uint8_t {
    kOff = 0x00,
    kFatal = 0x01,
    kError = 0x02,
    kWarn = 0x03,
    kInfo = 0x04,
    kDebug = 0x05,
    kVerbose = 0x06
};

/// Sinks of the process's messages, a bit set.
enum class LogMode : std::uint8_t { kRemote = 0x01, kFile = 0x02, kConsole = 0x04 };

constexpr LogMode operator|(LogMode lhs, LogMode rhs) {
    return static_cast<LogMode>(static_cast<std::uint8_t>(lhs) | static_cast<std::uint8_t>(rhs));
}

constexpr bool HasMode(LogMode set, LogMode mode) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(mode)) != 0;
}

/// A 64-bit value to be shown in hexadecimal.
struct LogHex64 {
    std::uint64_t value;
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_COMMON_H
