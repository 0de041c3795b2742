#include "com/runtime/trace_logger.h"

#include "ara/log/line_rate.h"
#include "ara/log/logging.h"
#include "com/runtime/number_setting.h"

#include <atomic>

namespace ac {
namespace com {
namespace runtime {

namespace {

std::atomic<int>& Level() {
    // A value refused at the start never gets here; elsewhere (tests) it is the default.
    static std::atomic<int> level{
        static_cast<int>(read_setting(k_trace_level_setting).value_or(k_trace_level_setting.fallback))};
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

void Trace_logger::trace_rated(ara::log::LogLevel level, const std::string& record, nlohmann::json fields) {
    if (!enabled(level)) {
        return;
    }
    const auto left_out = ara::log::LineRate::Process().Admit("ACOM " + record);
    if (!left_out) {
        return;
    }
    fields["suppressed_all_peers"] = *left_out;
    trace(level, record, std::move(fields));
}

}  // namespace runtime
}  // namespace com
}  // namespace ac
