#ifndef PLOM_LOGGER_H
#define PLOM_LOGGER_H

#include "ara/log/logging.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace plom {
namespace log {

/// Message levels, numbered as the platform's.
enum class LogLevel : std::uint8_t { kOff = 0, kFatal = 1, kError = 2, kWarn = 3, kInfo = 4, kDebug = 5, kVerbose = 6 };

/// 0 to 6 keep their value; anything above 6 is fatal.
LogLevel ConvertToPlomLogLevel(ara::log::LogLevel level);

/// The process-wide logging front end. Before `Init` every message is dropped.
class Logger {
public:
    /// One message being built; emitted when the log statement ends.
    class LogSession {
    public:
        LogSession(bool enabled, bool force, std::unique_ptr<ara::log::LogStream> stream) noexcept
            : m_enabled(enabled), m_force(force), m_stream(std::move(stream)) {}
        LogSession(LogSession&&) noexcept = default;
        LogSession& operator=(LogSession&&) noexcept = default;
        LogSession(const LogSession&) = delete;
        LogSession& operator=(const LogSession&) = delete;
        ~LogSession();

        template <typename T>
        LogSession& operator<<(T&& value) {
            if (!m_enabled && !m_force) {
                return *this;
            }
            m_written = true;
            if (m_stream) {
                Write(std::forward<T>(value));
            }
            return *this;
        }

    private:
        // Every byte, zero bytes included: raw data is logged as it came.
        void Write(const std::string& value) { *m_stream << value; }
        void Write(const char* value) { *m_stream << value; }
        // Without this, texts such as strerror()'s would match the pointer overload.
        void Write(char* value) { *m_stream << static_cast<const char*>(value); }
        void Write(char value) { *m_stream << value; }
        void Write(bool value) { *m_stream << value; }
        void Write(double value) { *m_stream << value; }
        template <typename T>
        std::enable_if_t<std::is_integral<std::decay_t<T>>::value && std::is_signed<std::decay_t<T>>::value> Write(
            T value) {
            *m_stream << static_cast<std::int64_t>(value);
        }
        template <typename T>
        std::enable_if_t<std::is_integral<std::decay_t<T>>::value && std::is_unsigned<std::decay_t<T>>::value> Write(
            T value) {
            if (sizeof(T) <= sizeof(std::uint16_t)) {
                *m_stream << static_cast<std::uint16_t>(value);
            } else {
                *m_stream << static_cast<std::uint64_t>(value);
            }
        }
        template <typename T>
        std::enable_if_t<std::is_enum<std::decay_t<T>>::value> Write(T value) {
            Write(static_cast<std::underlying_type_t<std::decay_t<T>>>(value));
        }
        // Object addresses are shown in hexadecimal.
        template <typename T>
        void Write(T* value) {
            *m_stream << ara::log::LogHex64{reinterpret_cast<std::uintptr_t>(value)};
        }

        bool m_enabled;
        bool m_force;
        bool m_written{false};
        std::unique_ptr<ara::log::LogStream> m_stream;
    };

    static Logger& Instance();

    void Init(const std::string& app_id, ara::log::LogLevel level, ara::log::LogMode mode, bool force);

    LogSession Log(LogLevel level);

    /// True when a message of this level would be written: the logger is
    /// initialised and the level is within the threshold or test mode is on.
    bool Writes(LogLevel level) const noexcept {
        return m_logger != nullptr &&
               (m_force || static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(m_threshold));
    }

    /// True when the statement at `file`:`line` writes its message now: it
    /// `Writes(level)` and, at info level and above, the statement is within
    /// its rate (`ara::log::LineRate`).
    /// Before the first message after some were left out, writes the note
    /// that counts them, with the statement's prefix.
    bool Admits(LogLevel level, const char* file, unsigned long line, const char* function);

    static std::string LogPrefix(LogLevel level, const std::string& file, unsigned long line,
                                 const std::string& function);

private:
    Logger() = default;
    ~Logger() = default;

    LogLevel m_threshold{LogLevel::kDebug};
    ara::log::Logger* m_logger{nullptr};
    bool m_force{false};
};

/// Turns a finished log statement into void, so that PLOM_LOG can be one
/// conditional expression.
struct LogStatementEnd {
    void operator&(const Logger::LogSession& /*session*/) const noexcept {}
};

}  // namespace log

namespace diag {

/// The bytes one for one as a string, for raw data in log messages.
std::string PrintData(std::vector<std::uint8_t> data);

}  // namespace diag
}  // namespace plom

/// One log statement: level given once, source location taken from the call site.
/// The level and the statement's rate are decided first: a message that is not
/// written builds neither its prefix, nor its stream, nor its parts.
#define PLOM_LOG(level) PLOM_LOG_IN(level, __func__)

/// A log statement whose prefix names `function` (for code shared by several
/// classes that logs under each class's own operation name).
#define PLOM_LOG_IN(level, function)                                                  \
    !::plom::log::Logger::Instance().Admits(level, __FILE__, __LINE__, function)      \
        ? static_cast<void>(0)                                                        \
        : ::plom::log::LogStatementEnd() & ::plom::log::Logger::Instance().Log(level) \
                                               << ::plom::log::Logger::LogPrefix(level, __FILE__, __LINE__, function)

#endif  // PLOM_LOGGER_H
