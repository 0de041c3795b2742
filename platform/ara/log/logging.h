#ifndef ARA_LOG_LOGGING_H
#define ARA_LOG_LOGGING_H

#include "ara/log/common.h"
#include "ara/log/log_stream.h"
#include "ara/log/logger.h"

#include <string>

namespace ara {
namespace log {

/// Sets up the process's logging: its application id (at most four
/// characters reach DLT, the description carries the full name), the level of
/// every context (a less severe message is dropped), the outputs, and a
/// folder for file logging (unused here).
void InitLogging(std::string app_id, std::string app_description, LogLevel app_default_log_level, LogMode log_mode,
                 std::string directory_path);

/// The logger of one context; asking twice for one id gives the same logger.
Logger& CreateLogger(std::string context_id, std::string context_description);

/// A message at info level on the process's default context, emitted when
/// the stream goes (at the end of the statement that wrote it).
LogStream LogInfo();

/// The first four characters of an id: DLT keeps no more.
std::string DltId(const std::string& id);

/// The text as one console line: control bytes and backslashes are escaped,
/// so that no message can split or forge lines.
std::string ConsoleLine(const std::string& text);

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LOGGING_H
