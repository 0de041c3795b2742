/*
 * Rate-limits the transport's log lines in two layers: first a window per peer address, line and
 * subject, then a LineRate per record shared by all peers. `admit` makes both decisions under the
 * mutex and returns the counts to report. `trace` builds the JSON fields only for a line that goes
 * out, and hands it to the trace logger at the level the record table gives.
 */
#include "com/someip/line_limiter.h"

#include "com/runtime/trace_logger.h"

#include <array>
#include <utility>

namespace ac {
namespace com {
namespace someip {

namespace {

struct Line_record {
    ara::log::LogLevel level;
    const char* name;
};

// In the order of `Line`; nothing to destroy, so that a transport still
// running while the program's statics go can log.
constexpr std::array<Line_record, static_cast<std::size_t>(Line_limiter::Line::count)> k_line_records = {{
    {ara::log::LogLevel::kWarn, "Someip_message_refused"},
    {ara::log::LogLevel::kInfo, "Someip_service_found"},
    {ara::log::LogLevel::kInfo, "Someip_service_lost"},
    {ara::log::LogLevel::kInfo, "Someip_peer_rebooted"},
    {ara::log::LogLevel::kWarn, "Someip_subscription_refused"},
    {ara::log::LogLevel::kWarn, "Someip_subscription_dropped"},
    {ara::log::LogLevel::kWarn, "Someip_send_failed"},
    {ara::log::LogLevel::kWarn, "Someip_socket_failed"},
}};

}  // namespace

// Copies each record's name into a string once, because the rates are keyed by these strings and
// admit runs at the rate of the traffic.
Line_limiter::Line_limiter(std::function<Time()> clock) : m_clock(std::move(clock)) {
    for (std::size_t line = 0; line < m_records.size(); ++line) {
        m_records[line] = k_line_records[line].name;
    }
}

const char* Line_limiter::record(Line line) {
    return k_line_records[static_cast<std::size_t>(line)].name;
}

std::optional<Line_limiter::Left_out> Line_limiter::admit(Line line, std::uint32_t address, std::uint32_t subject) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once the map holds the bound of keys it is emptied whole, which also drops the counts of
    // left-out lines, so each key's next line goes out reporting 0 suppressed.
    if (m_logged.size() >= Someip_bounds::logged_lines) {
        m_logged.clear();
    }
    // A new key starts as {Time{}, 0}, which the check below treats as never logged.
    auto& last = m_logged[std::make_tuple(address, line, subject)];
    const Time now = m_clock();
    if (last.first != Time{} && now - last.first < Someip_bounds::log_interval) {
        ++last.second;
        return std::nullopt;
    }
    const auto all_peers = m_record_rates.Admit(m_records[static_cast<std::size_t>(line)], now);
    if (!all_peers) {
        return std::nullopt;
    }
    const Left_out left_out{last.second, *all_peers};
    last = {now, 0};
    return left_out;
}

void Line_limiter::trace(Line line, std::uint32_t address, std::uint32_t subject,
                         const std::function<nlohmann::json()>& fields) {
    const auto left_out = admit(line, address, subject);
    if (!left_out) {
        return;
    }
    nlohmann::json record = fields();
    record["suppressed"] = left_out->suppressed;
    record["suppressed_all_peers"] = left_out->suppressed_all_peers;
    const Line_record& kind = k_line_records[static_cast<std::size_t>(line)];
    runtime::Trace_logger::instance().trace(kind.level, kind.name, std::move(record));
}

}  // namespace someip
}  // namespace com
}  // namespace ac
