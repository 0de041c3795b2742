#include "com/someip/backlog_triage.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Backlog_triage::Backlog_triage(std::size_t read_while_backlogged, std::size_t senders, Clock::duration quiet)
    : m_read_while_backlogged(read_while_backlogged), m_senders(senders), m_quiet(quiet) {}

void Backlog_triage::Allowance::refill(Time now) {
    if (now > at) {
        left = std::min(per_second, left + per_second * std::chrono::duration<double>(now - at).count());
        at = now;
    }
}

void Backlog_triage::next_second(Time now) {
    if (now < m_second_ends) {
        return;
    }
    // The counts of a second that ended more than a second ago tell nothing of now.
    m_last_counts.clear();
    if (now - m_second_ends < std::chrono::seconds(1)) {
        m_last_counts.swap(m_counts);
    }
    m_counts.clear();
    m_beyond = 0;
    m_second_ends = now + std::chrono::seconds(1);
}

std::size_t& Backlog_triage::count_of(std::uint32_t sender) {
    const auto found = m_counts.find(sender);
    if (found != m_counts.end()) {
        return found->second;
    }
    return m_counts.size() < m_senders ? m_counts[sender] : m_beyond;
}

bool Backlog_triage::within_allowance(const std::uint32_t* senders, std::size_t index, Time now) {
    const auto found = m_earlier.find(senders[index]);
    if (found == m_earlier.end()) {
        return false;
    }
    Allowance& allowance = found->second;
    allowance.refill(now);
    double chosen = 0;
    for (std::size_t i = 0; i < index; ++i) {
        chosen += m_read[i] && senders[i] == senders[index] ? 1 : 0;
    }
    return allowance.left >= chosen + 1;
}

const std::vector<bool>& Backlog_triage::choose(const std::uint32_t* senders, std::size_t count, bool backlogged,
                                                const std::vector<std::uint32_t>& providers, Time now) {
    next_second(now);
    if (backlogged) {
        if (now >= m_backlog_ends) {
            // A backlog begins: who was read in the second before, and how much.
            m_earlier.clear();
            for (const auto& last : m_last_counts) {
                const auto rate = static_cast<double>(last.second);
                m_earlier[last.first] = Allowance{rate, rate, now};
            }
        }
        m_backlog_ends = now + m_quiet;
    } else if (now >= m_backlog_ends && !m_earlier.empty()) {
        m_earlier.clear();
    }
    const bool all = !backlogged || count <= m_read_while_backlogged;
    m_read.assign(count, all);
    if (all) {
        return m_read;
    }
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::binary_search(providers.begin(), providers.end(), senders[i]) || within_allowance(senders, i, now)) {
            m_read[i] = true;
            ++chosen;
        }
    }
    m_counted.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_counted[i] = count_of(senders[i]);
        for (std::size_t j = 0; j < count; ++j) {
            m_counted[i] += m_read[j] && senders[j] == senders[i] ? 1U : 0U;
        }
    }
    // One at a time the datagram of the sender with the fewest read, counting
    // those chosen before it; of as many, the one that came first.
    for (; chosen < m_read_while_backlogged; ++chosen) {
        std::size_t fewest = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (!m_read[i] && (fewest == count || m_counted[i] < m_counted[fewest])) {
                fewest = i;
            }
        }
        if (fewest == count) {
            break;
        }
        m_read[fewest] = true;
        for (std::size_t i = 0; i < count; ++i) {
            m_counted[i] += senders[i] == senders[fewest] ? 1U : 0U;
        }
    }
    return m_read;
}

void Backlog_triage::read(std::uint32_t sender, std::size_t messages, Time now) {
    count_of(sender) += messages;
    const auto found = m_earlier.find(sender);
    if (found != m_earlier.end()) {
        found->second.refill(now);
        found->second.left -= static_cast<double>(messages);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
