#ifndef AC_COM_SOMEIP_LINE_LIMITER_H
#define AC_COM_SOMEIP_LINE_LIMITER_H

#include "ara/log/line_rate.h"
#include "com/someip/someip_bounds.h"
#include "com/someip/transport_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>

namespace ac {
namespace com {
namespace someip {

/// The log lines that peers' messages could repeat without end: each line
/// about one peer and subject (a service instance, or 0) goes out at most
/// once per `Someip_bounds::log_interval`, with the count of those left out
/// since ("suppressed"), and each record within its `ara::log::LineRate`
/// for all peers together, with the count that rate left out
/// ("suppressed_all_peers"). Times come from the transport's clock.
/// Safe to call from any thread.
class Line_limiter {
public:
    enum class Line : std::uint8_t {
        refused,
        found,
        lost,
        rebooted,
        nacked,
        dropped,
        send_failed,
        socket_failed,
        count
    };

    /// What a line that goes out reports of those left out before it.
    struct Left_out {
        std::size_t suppressed{0};
        std::uint64_t suppressed_all_peers{0};
    };

    explicit Line_limiter(std::function<Time()> clock);

    /// Whether a line goes out now; empty when it is left out (and counted).
    std::optional<Left_out> admit(Line line, std::uint32_t address, std::uint32_t subject);

    /// Traces `line` about `address` and `subject` when `admit` lets it out;
    /// `fields` is made only for a line that goes out.
    void trace(Line line, std::uint32_t address, std::uint32_t subject, const std::function<nlohmann::json()>& fields);

    /// The record a line goes out as ("Someip_message_refused").
    static const char* record(Line line);

private:
    const std::function<Time()> m_clock;
    std::mutex m_mutex;
    // When each line went out last, and how many were left out since.
    std::map<std::tuple<std::uint32_t, Line, std::uint32_t>, std::pair<Time, std::size_t>> m_logged;
    ara::log::LineRate m_record_rates;  // by record, on the transport's clock
    // The records' names as the rates are keyed by, made once: lines are
    // admitted at the rate of the traffic that causes them.
    std::array<std::string, static_cast<std::size_t>(Line::count)> m_records;
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_LINE_LIMITER_H
