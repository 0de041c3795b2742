#ifndef ARA_LOG_LINE_RATE_H
#define ARA_LOG_LINE_RATE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ara {
namespace log {

/// How often each log statement may write, whoever makes it write: a burst
/// of `kBurst` lines, then one per `kPeriod`, so that no traffic makes the
/// log grow faster than the number of statements allows. The burst lets a
/// statement that runs once for each of the eleven monitors or the seven
/// consumed services write two rounds whole. A statement is named by where
/// it is written (file:line); the table holds at most `kMaxStatements`, and
/// those beyond share one rate.
class LineRate {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kBurst = 32;
    static constexpr Clock::duration kPeriod = std::chrono::milliseconds(250);
    static constexpr std::size_t kMaxStatements = 1024;

    /// The table of the process, never destroyed, so that static
    /// destructors can still log.
    static LineRate& Process();

    /// Empty when the line of `statement` is left out now; otherwise the
    /// count of its lines left out since the last one that went out.
    std::optional<std::uint64_t> Admit(const std::string& statement, Clock::time_point now = Clock::now());

    /// Forgets every statement's rate (a test starts from a fresh table).
    void Clear();

    /// The note that goes out before a statement's next line when the rate
    /// left lines of it out: `start` (what names the statement) and the count.
    static std::string Note(const std::string& start, std::uint64_t left_out);

private:
    struct Rate {
        Clock::time_point next{};  // when the next line is due at the rate; a burst may run ahead of it
        std::uint64_t left_out{0};
    };

    std::mutex mutex_;
    std::unordered_map<std::string, Rate> rates_;
    Rate beyond_;  // the statements the table has no room for
};

}  // namespace log
}  // namespace ara

#endif  // ARA_LOG_LINE_RATE_H
