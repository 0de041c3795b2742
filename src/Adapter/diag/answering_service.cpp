#include "Adapter/diag/answering_service.h"

#include "ara/log/line_rate.h"
#include "ara/log/logging.h"
#include "logger.h"

namespace plom {
namespace diag {

void LogCall(const char* log_name, const char* operation) {
    // Any address can call at any rate: each service's operation has its rate.
    const std::string line = std::string(log_name) + ": " + operation;
    const auto left_out = ara::log::LineRate::Process().Admit(line);
    if (!left_out) {
        return;
    }
    if (*left_out > 0) {
        ara::log::LogInfo() << ara::log::LineRate::Note(line + " ", *left_out);
    }
    ara::log::LogInfo() << line;
}

void LogPlatformFailure(const std::string& who, const char* operation, const char* what) noexcept {
    try {
        PLOM_LOG(log::LogLevel::kError) << who << " " << operation << " failed: " << what;
    } catch (...) {
        // Out of memory while logging: nothing more to do.
    }
}

}  // namespace diag
}  // namespace plom
