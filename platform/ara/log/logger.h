#ifndef ARA_LOG_LOGGER_H
#define ARA_LOG_LOGGER_H

#include "ara/log/common.h"

#include <memory>
#include <string>

namespace ara {
namespace log {

class LogBackend;

/// A logging context of the process (one DLT context when logging remotely).
class Logger {
public:
    Logger(std::string context_id, std::string context_description, LogBackend& backend);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string& ContextId() const { return context_id_; }
    const std::string& ContextDescription() const { return context_description_; }

    /// Hands one finished message to the outputs.
    void Emit(LogLevel level, const std::string& text);

private:
    std::string context_id_;
    std::string context_description_;
    LogBackend& backend_;
    struct Remote;
    std::unique_ptr<Remote> remote_;
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOGGER_H
