/*
 * Limits per sender address with token buckets each kept as one time. Every take moves a bucket's
 * `full` one period ahead, and a take is allowed while that stays within burst periods of now.
 * take finds or makes the address's bucket, checks it and optionally the all-senders bucket, then
 * spends.
 */
#include "com/someip/sender_rates.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Sender_rates::Sender_rates(Rate each, std::optional<Rate> all, std::size_t addresses)
    : m_each(each), m_all(all), m_addresses(addresses) {}

bool Sender_rates::holds(const Bucket& bucket, const Rate& rate, Time now) {
    // Take burst 3 and period 100 ms: a fresh bucket allows three takes, which leave full at now +
    // 300 ms. A fourth fails until 100 ms have passed.
    return std::max(bucket.full, now) + rate.period <= now + rate.period * rate.burst;
}

void Sender_rates::take(Bucket& bucket, const Rate& rate, Time now) {
    bucket.full = std::max(bucket.full, now) + rate.period;
}

Sender_rates::Bucket* Sender_rates::bucket_of_locked(std::uint32_t address, Time now) {
    const auto found = m_buckets.find(address);
    if (found != m_buckets.end()) {
        return &found->second;
    }
    if (m_buckets.size() >= m_addresses && now >= m_next_sweep) {
        // A bucket full again is as good as none. Any bucket is full again
        // within one refill time, so one sweep in that time frees what can be.
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            it = it->second.full <= now ? m_buckets.erase(it) : std::next(it);
        }
        m_next_sweep = now + m_each.period * m_each.burst;
    }
    if (m_buckets.size() >= m_addresses) {
        // New addresses at a table that is still full share m_beyond, so they are limited
        // together.
        return &m_beyond;
    }
    return &m_buckets[address];
}

bool Sender_rates::take(std::uint32_t address, Time now, bool own_alone) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Bucket* bucket = bucket_of_locked(address, now);
    const bool all = m_all && !own_alone;
    // Both buckets are checked before either is spent, so a refusal by one leaves the other
    // untouched.
    if (!holds(*bucket, m_each, now) || (all && !holds(m_every, *m_all, now))) {
        return false;
    }
    take(*bucket, m_each, now);
    if (all) {
        take(m_every, *m_all, now);
    }
    return true;
}

bool Sender_rates::holds(std::uint32_t address, Time now) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_buckets.find(address);
    if (found != m_buckets.end()) {
        return holds(found->second, m_each, now);
    }
    // An unknown address at a table with room would get a fresh bucket, which is full.
    return m_buckets.size() < m_addresses || holds(m_beyond, m_each, now);
}

std::size_t Sender_rates::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buckets.size();
}

}  // namespace someip
}  // namespace com
}  // namespace ac
