#ifndef AC_COM_RUNTIME_TRACE_LOGGER_H
#define AC_COM_RUNTIME_TRACE_LOGGER_H

#include "ara/log/common.h"

#include <nlohmann/json.hpp>
#include <string>

namespace ac {
namespace com {
namespace runtime {

/// The binding's trace records: one JSON object per record, named by its
/// only key ({"Service_offered": {...}}), written to the logging context
/// "ACOM". The level comes from ZUL_COM_TRACE_LEVEL (0 off to 6 verbose;
/// default 4, info), so sample dumps at debug are off unless asked for.
class Trace_logger {
public:
    static Trace_logger& instance();

    bool enabled(ara::log::LogLevel level) const;
    void set_level(ara::log::LogLevel level);
    void trace(ara::log::LogLevel level, const std::string& record, nlohmann::json fields);
    /// A record that traffic can repeat without end: it goes out within the
    /// process's rate of each record (`ara::log::LineRate`), with the count
    /// of those the rate left out before it (`suppressed_all_peers`).
    void trace_rated(ara::log::LogLevel level, const std::string& record, nlohmann::json fields);

private:
    Trace_logger() = default;
};

}  // namespace runtime
}  // namespace com
}  // namespace ac

#endif  // AC_COM_RUNTIME_TRACE_LOGGER_H
