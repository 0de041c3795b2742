#include "logger.h"

#include "ara/log/line_rate.h"

namespace plom {
namespace log {

namespace {

constexpr const char* kContextId = "Adapter";
constexpr const char* kContextDescription = "ZUL Adapter logger.";

const char* PrefixText(LogLevel level) {
    switch (level) {
        case LogLevel::kFatal:
            return "[FATAL][";
        case LogLevel::kError:
            return "[ERROR][";
        case LogLevel::kWarn:
            return "[WARN][";
        case LogLevel::kInfo:
            return "[INFO][";
        case LogLevel::kDebug:
            return "[DEBUG][";
        case LogLevel::kVerbose:
            return "[VERBOSE][";
        default:
            return "[DEFAULT][";
    }
}

ara::log::LogLevel PlatformLevel(LogLevel level, bool force) {
    const auto value = static_cast<std::uint8_t>(level);
    if (force || value == 0 || value > 6) {
        return ara::log::LogLevel::kFatal;
    }
    return static_cast<ara::log::LogLevel>(value);
}

}  // namespace

LogLevel ConvertToPlomLogLevel(ara::log::LogLevel level) {
    const auto value = static_cast<std::uint8_t>(level);
    return value > 6 ? LogLevel::kFatal : static_cast<LogLevel>(value);
}

Logger& Logger::Instance() {
    // Never torn down, so that static destructors can still log.
    static Logger* logger = new Logger();
    return *logger;
}

void Logger::Init(const std::string& app_id, ara::log::LogLevel level, ara::log::LogMode mode, bool force) {
    // Every context of the process at this level; test mode writes everything.
    ara::log::InitLogging(app_id, app_id, force ? ara::log::LogLevel::kVerbose : level, mode, "");
    m_logger = &ara::log::CreateLogger(kContextId, kContextDescription);
    m_force = force;
    m_threshold = ConvertToPlomLogLevel(level);
}

Logger::LogSession Logger::Log(LogLevel level) {
    const bool enabled = static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(m_threshold);
    std::unique_ptr<ara::log::LogStream> stream;
    if (m_logger != nullptr) {
        stream = std::make_unique<ara::log::LogStream>(PlatformLevel(level, m_force), *m_logger);
    }
    return LogSession(enabled, m_force, std::move(stream));
}

bool Logger::Admits(LogLevel level, const char* file, unsigned long line, const char* function) {
    if (!Writes(level)) {
        return false;
    }
    // Debug and verbose lines are asked for to follow every step.
    if (static_cast<std::uint8_t>(level) > static_cast<std::uint8_t>(LogLevel::kInfo)) {
        return true;
    }
    const auto left_out = ara::log::LineRate::Process().Admit(std::string(file) + ':' + std::to_string(line));
    if (!left_out) {
        return false;
    }
    if (*left_out > 0) {
        m_logger->Emit(PlatformLevel(level, m_force),
                       ara::log::LineRate::Note(LogPrefix(level, file, line, function), *left_out));
    }
    return true;
}

Logger::LogSession::~LogSession() {
    if (m_written && m_stream) {
        m_stream->Flush();
    }
}

std::string Logger::LogPrefix(LogLevel level, const std::string& file, unsigned long line,
                              const std::string& function) {
    std::string::size_type const slash = file.find_last_of("/\\");
    std::string prefix = PrefixText(level);
    prefix.append(file, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
    prefix += ':';
    prefix += std::to_string(line);
    prefix += "]<";
    prefix += function;
    prefix += "> ";
    return prefix;
}

}  // namespace log

namespace diag {

std::string PrintData(std::vector<std::uint8_t> data) {
    return std::string(data.begin(), data.end());
}

}  // namespace diag
}  // namespace plom
