#include "com/someip/backlog_triage.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Backlog_triage::Backlog_triage(const Triage_bounds& bounds) : m_bounds(bounds) {}

void Backlog_triage::Allowance::refill(Time now) {
    if (now > at) {
        left = std::min(per_second, left + per_second * std::chrono::duration<double>(now - at).count());
        at = now;
    }
}

bool Backlog_triage::Share::take(std::size_t weight) {
    if (weight <= per_batch) {
        if (weight > left) {
            return false;
        }
        left -= weight;
        return true;
    }
    // Heavier than a batch's share: of what batches before left unspent first.
    if (weight > left + saved) {
        return false;
    }
    const std::size_t of_saved = std::min(weight, saved);
    saved -= of_saved;
    left -= weight - of_saved;
    return true;
}

void Backlog_triage::save(Share& share, std::size_t per_batch) const {
    share.saved = std::min(m_bounds.heaviest, share.saved + share.left);
    share.per_batch = per_batch;
    share.left = per_batch;
}

void Backlog_triage::next_second(Time now) {
    if (now < m_second_ends) {
        return;
    }
    // The counts of a second that ended more than a second ago tell nothing of now.
    const bool next = now - m_second_ends < std::chrono::seconds(1);
    const Time second_began = m_second_ends - std::chrono::seconds(1);
    m_last_counts.clear();
    if (next) {
        m_last_counts.swap(m_counts);
    }
    m_counts.clear();
    m_beyond = 0;
    m_second_ends = now + std::chrono::seconds(1);
    // A sender silent for long is seen anew. One is steady from the first of
    // the seconds in a row in which it earned the senior rate; of those, the
    // ones steady longest are the seniors until the next second. One seen
    // later is not one of them before then, however many came with it.
    std::vector<Time> steady;
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        Seen& seen = it->second;
        if (now - seen.last > m_bounds.silence) {
            it = m_seen.erase(it);
            continue;
        }
        if (next && seen.earned >= m_bounds.senior_rate) {
            seen.steady = std::min(seen.steady, std::max(second_began, seen.since));
            steady.push_back(seen.steady);
        } else {
            seen.steady = Time::max();
        }
        seen.earned = 0;
        ++it;
    }
    m_seniors_since = Time::min();
    if (!steady.empty() && m_bounds.seniors > 0) {
        const auto last = steady.begin() + static_cast<std::ptrdiff_t>(std::min(steady.size(), m_bounds.seniors) - 1);
        std::nth_element(steady.begin(), last, steady.end());
        m_seniors_since = *last;
    }
}

std::size_t& Backlog_triage::count_of(std::uint32_t sender) {
    const auto found = m_counts.find(sender);
    if (found != m_counts.end()) {
        return found->second;
    }
    return m_counts.size() < m_bounds.senders ? m_counts[sender] : m_beyond;
}

Time Backlog_triage::seen_since(std::uint32_t sender) const {
    const auto found = m_seen.find(sender);
    return found == m_seen.end() ? Time::max() : found->second.since;
}

bool Backlog_triage::senior(std::uint32_t sender) const {
    const auto found = m_seen.find(sender);
    return found != m_seen.end() && found->second.steady != Time::max() && found->second.steady <= m_seniors_since;
}

bool Backlog_triage::within_allowance(const std::uint32_t* senders, const std::size_t* weights, std::size_t count,
                                      std::size_t index, Time now) {
    const auto found = m_earlier.find(senders[index]);
    if (found == m_earlier.end()) {
        return false;
    }
    Allowance& allowance = found->second;
    allowance.refill(now);
    double chosen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        chosen += m_read[i] && senders[i] == senders[index] ? static_cast<double>(weights[i]) : 0;
    }
    return allowance.left >= chosen + static_cast<double>(weights[index]);
}

void Backlog_triage::choose_fewest(const std::uint32_t* senders, const std::size_t* weights, std::size_t count,
                                   Share& share) {
    m_counted.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_counted[i] = count_of(senders[i]);
        for (std::size_t j = 0; j < count; ++j) {
            m_counted[i] += m_read[j] && senders[j] == senders[i] ? weights[j] : 0U;
        }
    }
    // One at a time the datagram of the sender with the fewest read, counting
    // those chosen before it; of as many, the one that came first. Those
    // that fit a batch's share first, then those heavier; one that does not
    // fit what is left is passed over.
    m_passed.assign(count, false);
    for (const bool heavy : {false, true}) {
        while (share.left + share.saved > 0) {
            std::size_t fewest = count;
            for (std::size_t i = 0; i < count; ++i) {
                if (!m_read[i] && !m_passed[i] && (weights[i] > share.per_batch) == heavy &&
                    (fewest == count || m_counted[i] < m_counted[fewest])) {
                    fewest = i;
                }
            }
            if (fewest == count) {
                break;
            }
            if (!share.take(weights[fewest])) {
                m_passed[fewest] = true;
                continue;
            }
            m_read[fewest] = true;
            for (std::size_t i = 0; i < count; ++i) {
                m_counted[i] += senders[i] == senders[fewest] ? weights[fewest] : 0U;
            }
        }
    }
}

const std::vector<bool>& Backlog_triage::choose(const std::uint32_t* senders, const std::size_t* weights,
                                                std::size_t count, bool backlogged,
                                                const std::vector<std::uint32_t>& providers, Time now) {
    next_second(now);
    if (backlogged) {
        if (now >= m_backlog_ends) {
            // A backlog begins: who was read in the second before, and how
            // much; one more, which a second may cut off a steady sender's,
            // and at least the least rate, which a client that began
            // reading within that second takes.
            m_earlier.clear();
            for (const auto& last : m_last_counts) {
                const auto rate = static_cast<double>(std::max(last.second + 1, m_bounds.least_rate));
                m_earlier[last.first] = Allowance{rate, rate, now};
            }
            m_standing = Share{};
            m_newcomers = Share{};
        }
        m_backlog_ends = now + m_bounds.quiet;
        save(m_standing, m_bounds.standing);
        save(m_newcomers, m_bounds.newcomers);
    } else if (now >= m_backlog_ends && !m_earlier.empty()) {
        m_earlier.clear();
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += weights[i];
    }
    const bool all = !backlogged || total <= m_bounds.newcomers;
    m_read.assign(count, all);
    if (all) {
        return m_read;
    }
    m_order.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (std::binary_search(providers.begin(), providers.end(), senders[i])) {
            m_read[i] = true;
        } else if (m_earlier.count(senders[i]) != 0) {
            m_order.emplace_back(seen_since(senders[i]), i);
        }
    }
    // Standing by how long the sender has been seen, which a stranger cannot
    // have at once, within what a share of the batch allows; of senders seen
    // as long, the datagram that came first.
    std::sort(m_order.begin(), m_order.end());
    for (const bool heavy : {false, true}) {
        for (const auto& candidate : m_order) {
            const std::size_t i = candidate.second;
            if (m_standing.left + m_standing.saved == 0) {
                break;
            }
            if ((weights[i] > m_standing.per_batch) == heavy && within_allowance(senders, weights, count, i, now) &&
                m_standing.take(weights[i])) {
                m_read[i] = true;
            }
        }
    }
    choose_fewest(senders, weights, count, m_newcomers);
    return m_read;
}

void Backlog_triage::read(std::uint32_t sender, std::size_t messages, std::size_t earned, Time now) {
    count_of(sender) += messages;
    const auto found = m_earlier.find(sender);
    if (found != m_earlier.end()) {
        found->second.refill(now);
        found->second.left -= static_cast<double>(messages);
    }
    const auto seen = m_seen.find(sender);
    if (seen == m_seen.end()) {
        if (m_seen.size() < m_bounds.senders) {
            m_seen.emplace(sender, Seen{now, now, earned});
        }
    } else {
        if (now - seen->second.last > m_bounds.silence) {
            seen->second.since = now;
        }
        seen->second.last = now;
        seen->second.earned += earned;
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
