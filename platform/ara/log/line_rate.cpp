#include "ara/log/line_rate.h"

#include <algorithm>
#include <utility>

namespace ara {
namespace log {

LineRate& LineRate::Process() {
    static LineRate* rate = new LineRate();
    return *rate;
}

std::optional<std::uint64_t> LineRate::Admit(const std::string& statement, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = rates_.find(statement);
    if (found == rates_.end() && rates_.size() < kMaxStatements) {
        found = rates_.emplace(statement, Rate{}).first;
    }
    Rate& rate = found == rates_.end() ? beyond_ : found->second;
    rate.next = std::max(rate.next, now);
    if (rate.next - now >= kPeriod * kBurst) {
        ++rate.left_out;
        return std::nullopt;
    }
    rate.next += kPeriod;
    return std::exchange(rate.left_out, 0);
}

void LineRate::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    rates_.clear();
    beyond_ = Rate{};
}

std::string LineRate::Note(const std::string& start, std::uint64_t left_out) {
    return start + "suppressed_all_peers: " + std::to_string(left_out);
}

}  // namespace log
}  // namespace ara
