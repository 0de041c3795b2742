#include "com/someip/backlog_triage.h"

namespace ac {
namespace com {
namespace someip {

Backlog_triage::Backlog_triage(std::size_t read_while_backlogged, std::size_t senders)
    : m_read_while_backlogged(read_while_backlogged), m_senders(senders) {}

std::size_t& Backlog_triage::count_of(std::uint32_t sender) {
    const auto found = m_counts.find(sender);
    if (found != m_counts.end()) {
        return found->second;
    }
    return m_counts.size() < m_senders ? m_counts[sender] : m_beyond;
}

const std::vector<bool>& Backlog_triage::choose(const std::uint32_t* senders, std::size_t count, bool backlogged,
                                                Time now) {
    if (now >= m_second_ends) {
        m_counts.clear();
        m_beyond = 0;
        m_second_ends = now + std::chrono::seconds(1);
    }
    const bool all = !backlogged || count <= m_read_while_backlogged;
    m_read.assign(count, all);
    if (all) {
        return m_read;
    }
    m_counted.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_counted[i] = count_of(senders[i]);
    }
    // One at a time the datagram of the sender with the fewest read, counting
    // those picked before it; of as many, the one that came first.
    for (std::size_t pick = 0; pick < m_read_while_backlogged; ++pick) {
        std::size_t fewest = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (!m_read[i] && (fewest == count || m_counted[i] < m_counted[fewest])) {
                fewest = i;
            }
        }
        m_read[fewest] = true;
        for (std::size_t i = 0; i < count; ++i) {
            m_counted[i] += senders[i] == senders[fewest] ? 1 : 0;
        }
    }
    return m_read;
}

void Backlog_triage::read(std::uint32_t sender, std::size_t messages) {
    count_of(sender) += messages;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
