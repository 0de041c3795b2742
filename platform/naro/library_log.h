#ifndef NARO_LIBRARY_LOG_H
#define NARO_LIBRARY_LOG_H

#include "ara/log/common.h"
#include "ara/log/logger.h"

#include <string>

namespace naro {

/// The library's own logging context ("NARO"); resources log through it too.
ara::log::Logger& GetLibraryLogger();
/// One message at level on the library's context.
void LogLibrary(ara::log::LogLevel level, const std::string& text);

}  // namespace naro

#endif  // NARO_LIBRARY_LOG_H
