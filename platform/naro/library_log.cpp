/*
 * Gives the library one logger, created on first call and kept for the process, and emits single
 * messages through it.
 */
#include "naro/library_log.h"

#include "ara/log/logging.h"

namespace naro {

ara::log::Logger& GetLibraryLogger() {
    static ara::log::Logger& logger = ara::log::CreateLogger("NARO", "REST data-bus server library");
    return logger;
}

void LogLibrary(ara::log::LogLevel level, const std::string& text) {
    GetLibraryLogger().Emit(level, text);
}

}  // namespace naro
