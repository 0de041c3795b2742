#ifndef ARA_LOG_LOG_STREAM_H
#define ARA_LOG_LOG_STREAM_H

#include "ara/log/common.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ara {
namespace log {

class Logger;

/// One message under construction. Parts are appended as text; `Flush` emits
/// the message and starts a new one. Destroying an unflushed stream emits
/// nothing, so a message that was never filled never shows up, unless the
/// stream was made to emit at its end (the default log streams, `LogInfo`).
class LogStream {
public:
    LogStream(LogLevel level, Logger& logger) noexcept : level_(level), logger_(&logger) {}
    LogStream(LogLevel level, Logger& logger, bool emit_at_end) noexcept
        : level_(level), logger_(&logger), emit_at_end_(emit_at_end) {}
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    LogStream(LogStream&& other) noexcept
        : level_(other.level_),
          logger_(other.logger_),
          text_(std::move(other.text_)),
          emit_at_end_(std::exchange(other.emit_at_end_, false)) {}
    LogStream& operator=(LogStream&& other) noexcept;
    ~LogStream();

    void Flush();

    LogStream& operator<<(const char* text);
    /// Every byte, zero bytes included.
    LogStream& operator<<(const std::string& text);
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
    bool emit_at_end_{false};
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOG_STREAM_H
