#include "Adapter/diag/answering_service.h"

#include "ara/log/logging.h"
#include "logger.h"

namespace plom {
namespace diag {

void LogCall(const char* log_name, const char* operation) {
    ara::log::LogInfo() << log_name << ": " << operation;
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
