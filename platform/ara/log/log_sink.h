#ifndef ARA_LOG_LOG_SINK_H
#define ARA_LOG_LOG_SINK_H

#include "ara/log/common.h"

#include <memory>
#include <string>

namespace ara {
namespace log {

/// One emitted message as the sinks see it.
struct LogRecord {
    std::string app_id;
    std::string context_id;
    LogLevel level;
    std::string text;
};

/// Receiver of every emitted message besides the configured outputs.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

/// Installs an observer of all messages (null removes it). This is how tests
/// read what the process logs without scraping its standard output.
void SetLogSink(std::shared_ptr<LogSink> sink);

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOG_SINK_H
