#include "ara/log/logging.h"

#include "ara/log/log_backend.h"
#include "posix/setting.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dlt.h>
#include <sys/stat.h>
#include <utility>

namespace ara {
namespace log {

namespace {

DltLogLevelType ToDlt(LogLevel level) {
    // Both number the levels alike, off 0 to verbose 6.
    return static_cast<DltLogLevelType>(static_cast<int>(level));
}

// DLT at exit retries flushing for 10 s when no daemon listens.
constexpr std::uint32_t kDltResendTimeoutAtExitMs = 100;

// What is wrong with DLT_PIPE_DIR, or nothing. libdlt, given no folder there,
// says so only on standard output and drops every message.
std::string PipeFolderProblem() {
    const char* folder = posix::Setting("DLT_PIPE_DIR");
    if (folder == nullptr) {
        return {};
    }
    struct stat status {};
    std::string what;
    if (::stat(folder, &status) != 0) {
        what = std::strerror(errno);
    } else if (!S_ISDIR(status.st_mode)) {
        what = "not a folder";
    } else {
        return {};
    }
    return std::string("DLT_PIPE_DIR=") + folder + ": " + what +
           "; remote logging is off (set DLT_PIPE_DIR to the folder of the DLT daemon's FIFO)";
}

}  // namespace

struct Logger::Remote {
    DltContext context{};
};

Logger::Logger(std::string context_id, std::string context_description, LogBackend& backend)
    : context_id_(std::move(context_id)), context_description_(std::move(context_description)), backend_(backend) {
    if (backend_.Remote()) {
        remote_ = std::make_unique<Remote>();
        // Registered at verbose: the application filters, DLT passes everything on.
        dlt_register_context_ll_ts(&remote_->context, DltId(context_id_).c_str(), context_description_.c_str(),
                                   DLT_LOG_VERBOSE, DLT_TRACE_STATUS_OFF);
    }
}

Logger::~Logger() {
    if (remote_) {
        dlt_unregister_context(&remote_->context);
    }
}

void Logger::Emit(LogLevel level, const std::string& text) {
    if (!backend_.Writes(level)) {
        return;
    }
    if (remote_) {
        // DLT takes a zero-terminated text: one with zero bytes goes escaped
        // as on the console, so that no byte after the first zero is lost.
        dlt_log_string(&remote_->context, ToDlt(level),
                       text.find('\0') == std::string::npos ? text.c_str() : ConsoleLine(text).c_str());
    }
    backend_.Write(*this, level, text);
}

LogStream& LogStream::operator=(LogStream&& other) noexcept {
    if (this != &other) {
        level_ = other.level_;
        logger_ = other.logger_;
        text_ = std::move(other.text_);
        emit_at_end_ = std::exchange(other.emit_at_end_, false);
    }
    return *this;
}

LogStream::~LogStream() {
    if (!emit_at_end_) {
        return;
    }
    try {
        Flush();
    } catch (...) {
        // Out of memory while handing the message over: it is lost.
    }
}

void LogStream::Flush() {
    logger_->Emit(level_, text_);
    text_.clear();
}

LogStream& LogStream::operator<<(const char* text) {
    if (text != nullptr) {
        text_ += text;
    }
    return *this;
}

LogStream& LogStream::operator<<(const std::string& text) {
    text_ += text;
    return *this;
}

LogStream& LogStream::operator<<(char value) {
    text_ += value;
    return *this;
}

LogStream& LogStream::operator<<(bool value) {
    text_ += value ? "true" : "false";
    return *this;
}

LogStream& LogStream::AppendSigned(std::int64_t value) {
    text_ += std::to_string(value);
    return *this;
}

LogStream& LogStream::AppendUnsigned(std::uint64_t value) {
    text_ += std::to_string(value);
    return *this;
}

LogStream& LogStream::operator<<(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    text_ += buffer;
    return *this;
}

LogStream& LogStream::operator<<(LogHex64 value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%016" PRIx64, value.value);
    text_ += buffer;
    return *this;
}

LogBackend& LogBackend::Instance() {
    // Never destroyed: messages logged during static destruction still go out.
    static LogBackend* backend = new LogBackend();
    return *backend;
}

void LogBackend::Init(std::string app_id, std::string app_description, LogLevel level, LogMode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    app_id_ = std::move(app_id);
    mode_ = mode;
    level_ = static_cast<std::uint8_t>(level);
    if (HasMode(mode_, LogMode::kRemote) && !remote_registered_) {
        if (const std::string problem = PipeFolderProblem(); !problem.empty()) {
            // On standard error: with no DLT to take the log, nobody else would say it.
            std::fprintf(stderr, "%s\n", problem.c_str());
            return;
        }
        dlt_register_app(DltId(app_id_).c_str(), app_description.c_str());
        dlt_set_resend_timeout_atexit(kDltResendTimeoutAtExitMs);
        remote_registered_ = true;
    }
}

Logger& LogBackend::GetLogger(const std::string& context_id, const std::string& context_description) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = loggers_.find(context_id);
    if (found == loggers_.end()) {
        found = loggers_.emplace(context_id, std::make_unique<Logger>(context_id, context_description, *this)).first;
    }
    return *found->second;
}

void LogBackend::SetSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

bool LogBackend::Writes(LogLevel level) const noexcept {
    return level != LogLevel::kOff && static_cast<std::uint8_t>(level) <= level_.load();
}

bool LogBackend::Remote() const {
    // Read while GetLogger holds the mutex; mode_ only changes in Init.
    return remote_registered_;
}

void LogBackend::Write(const Logger& logger, LogLevel level, const std::string& text) {
    std::shared_ptr<LogSink> sink;
    bool console = false;
    std::string app_id;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sink = sink_;
        console = HasMode(mode_, LogMode::kConsole);
        if (sink) {
            app_id = app_id_;
        }
    }
    if (console) {
        std::string line = ConsoleLine(text);
        line += '\n';
        // One write per message keeps lines of concurrent threads whole.
        std::lock_guard<std::mutex> lock(mutex_);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (sink) {
        sink->Write(LogRecord{app_id, logger.ContextId(), level, text});
    }
}

void InitLogging(std::string app_id, std::string app_description, LogLevel app_default_log_level, LogMode log_mode,
                 std::string /*directory_path*/) {
    LogBackend::Instance().Init(std::move(app_id), std::move(app_description), app_default_log_level, log_mode);
}

Logger& CreateLogger(std::string context_id, std::string context_description) {
    return LogBackend::Instance().GetLogger(context_id, context_description);
}

LogStream LogInfo() {
    return LogStream(LogLevel::kInfo, CreateLogger("DFLT", "Default log stream"), true);
}

void SetLogSink(std::shared_ptr<LogSink> sink) {
    LogBackend::Instance().SetSink(std::move(sink));
}

std::string DltId(const std::string& id) {
    return id.substr(0, 4);
}

std::string ConsoleLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            line += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            line += buffer;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

}  // namespace log
}  // namespace ara
