#ifndef ARA_LOG_LOG_STREAM_H
#define ARA_LOG_LOG_STREAM_H

#include "ara/log/common.h"

#include <cstdint>
#include <string>

namespace ara {
namespace log {

class Logger;

/// One message under construction. Parts are appended as text; `Flush` emits
/// the message and starts a new one. Destroying an unflushed stream emits
/// nothing, so a message that was never filled never shows up.
class LogStream {
public:
    LogStream(LogLevel level, Logger& logger) noexcept : level_(level), logger_(&logger) {}
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    LogStream(LogStream&&) noexcept = default;
    LogStream& operator=(LogStream&&) noexcept = default;
    ~LogStream() = default;

    void Flush();

    LogStream& operator<<(const char* text);
    LogStream& operator<<(char value);
    LogStream& operator<<(bool value);
    LogStream& operator<<(std::int8_t value) { return AppendSigned(value); }
    LogStream& operator<<(std::int16_t value) { return AppendSigned(value); }
    LogStream& operator<<(std::int32_t value) { return AppendSigned(value); }
    LogStream& operator<<(std::int64_t value) { return AppendSigned(value); }
    LogStream& operator<<(std::uint8_t value) { return AppendUnsigned(value); }
    LogStream& operator<<(std::uint16_t value) { return AppendUnsigned(value); }
    LogStream& operator<<(std::uint32_t value) { return AppendUnsigned(value); }
    LogStream& operator<<(std::uint64_t value) { return AppendUnsigned(value); }
    LogStream& operator<<(double value);
    LogStream& operator<<(LogHex64 value);

    LogLevel Level() const { return level_; }
    const std::string& Text() const { return text_; }

private:
    LogStream& AppendSigned(std::int64_t value);
    LogStream& AppendUnsigned(std::uint64_t value);

    LogLevel level_;
    Logger* logger_;
    std::string text_;
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOG_STREAM_H
