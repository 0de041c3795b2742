#ifndef ARA_LOG_LOG_BACKEND_H
#define ARA_LOG_LOG_BACKEND_H

#include "ara/log/common.h"
#include "ara/log/log_sink.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ara {
namespace log {

class Logger;

/// The process's logging set-up: where messages go and who registered.
class LogBackend {
public:
    static LogBackend& Instance();

    void Init(std::string app_id, std::string app_description, LogLevel level, LogMode mode);
    Logger& GetLogger(const std::string& context_id, const std::string& context_description);
    void SetSink(std::shared_ptr<LogSink> sink);

    /// Writes one message to the console and the sink; DLT is the logger's own.
    void Write(const Logger& logger, LogLevel level, const std::string& text);

    bool Remote() const;
    /// True when a message of this level is written: as severe as the level
    /// Init set or more (before Init, every level).
    bool Writes(LogLevel level) const noexcept;

private:
    LogBackend() = default;

    mutable std::mutex mutex_;
    std::string app_id_;
    LogMode mode_{LogMode::kRemote};
    bool remote_registered_{false};
    std::atomic<std::uint8_t> level_{static_cast<std::uint8_t>(LogLevel::kVerbose)};
    std::shared_ptr<LogSink> sink_;
    std::map<std::string, std::unique_ptr<Logger>> loggers_;
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOG_BACKEND_H
