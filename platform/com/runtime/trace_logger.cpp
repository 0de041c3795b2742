#include "com/runtime/trace_logger.h"

#include "ara/log/logging.h"

#include <atomic>
#include <cstdlib>

namespace ac {
namespace com {
namespace runtime {

namespace {

constexpr int k_default_level = 4;  // info

int LevelFromEnvironment() {
    const char* text = std::getenv("ZUL_COM_TRACE_LEVEL");
    if (text == nullptr || text[0] < '0' || text[0] > '6' || text[1] != '\0') {
        return k_default_level;
    }
    return text[0] - '0';
}

std::atomic<int>& Level() {
    static std::atomic<int> level{LevelFromEnvironment()};
    return level;
}

}  // namespace

Trace_logger& Trace_logger::instance() {
    static Trace_logger logger;
    return logger;
}

bool Trace_logger::enabled(ara::log::LogLevel level) const {
    return static_cast<int>(level) <= Level().load();
}

void Trace_logger::set_level(ara::log::LogLevel level) {
    Level().store(static_cast<int>(level));
}

void Trace_logger::trace(ara::log::LogLevel level, const std::string& record, nlohmann::json fields) {
    if (!enabled(level)) {
        return;
    }
    nlohmann::json object = nlohmann::json::object();
    object[record] = std::move(fields);
    // Received texts may hold any bytes: replace what is not UTF-8 rather than throw.
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    ara::log::CreateLogger("ACOM", "Communication binding traces").Emit(level, text);
}

}  // namespace runtime
}  // namespace com
}  // namespace ac
