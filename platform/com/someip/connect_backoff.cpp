/*
 * Keeps, per IPv4 host, the earliest time a connection may next be tried and the wait that set it;
 * attempt() doubles that wait up to a limit, and the map never grows past its capacity.
 */
#include "com/someip/connect_backoff.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Connect_backoff::Connect_backoff(std::size_t capacity) : m_capacity(capacity) {}

Clock::duration Connect_backoff::wait(std::uint32_t address, Time now) const {
    const auto found = m_hosts.find(address);
    return found == m_hosts.end() || found->second.retry <= now ? Clock::duration::zero() : found->second.retry - now;
}

void Connect_backoff::attempt(std::uint32_t address, Time now) {
    const Clock::duration limit = Someip_bounds::connect_backoff_limit;
    Clock::duration wait = Someip_bounds::connect_backoff;
    const auto found = m_hosts.find(address);
    // Doubling applies while the last wait has not ended or ended less than the limit ago; an
    // older entry starts over at the base wait.
    if (found != m_hosts.end() && now - found->second.retry < limit) {
        wait = std::min(limit, 2 * found->second.waited);
    }
    if (found == m_hosts.end() && m_hosts.size() >= m_capacity) {
        for (auto it = m_hosts.begin(); it != m_hosts.end();) {
            it = it->second.retry <= now ? m_hosts.erase(it) : std::next(it);
        }
        if (m_hosts.size() >= m_capacity) {
            // Still full with nothing expired: the host whose wait ends soonest gives way.
            m_hosts.erase(std::min_element(m_hosts.begin(), m_hosts.end(), [](const auto& a, const auto& b) {
                return a.second.retry < b.second.retry;
            }));
        }
    }
    m_hosts[address] = Attempts{now + wait, wait};
}

}  // namespace someip
}  // namespace com
}  // namespace ac
