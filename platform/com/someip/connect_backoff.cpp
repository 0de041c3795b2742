#include "com/someip/connect_backoff.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Connect_backoff::Connect_backoff(std::size_t capacity) : m_capacity(capacity) {}

Clock::duration Connect_backoff::wait(const Peer& endpoint, Time now) const {
    const auto found = m_endpoints.find(endpoint);
    return found == m_endpoints.end() || found->second.retry <= now ? Clock::duration::zero()
                                                                    : found->second.retry - now;
}

void Connect_backoff::attempt(const Peer& endpoint, Time now) {
    const Clock::duration limit = Someip_bounds::connect_backoff_limit;
    Clock::duration wait = Someip_bounds::connect_backoff;
    const auto found = m_endpoints.find(endpoint);
    if (found != m_endpoints.end() && now - found->second.retry < limit) {
        wait = std::min(limit, 2 * found->second.waited);
    }
    if (found == m_endpoints.end() && m_endpoints.size() >= m_capacity) {
        for (auto it = m_endpoints.begin(); it != m_endpoints.end();) {
            it = it->second.retry <= now ? m_endpoints.erase(it) : std::next(it);
        }
        if (m_endpoints.size() >= m_capacity) {
            m_endpoints.erase(
                std::min_element(m_endpoints.begin(), m_endpoints.end(),
                                 [](const auto& a, const auto& b) { return a.second.retry < b.second.retry; }));
        }
    }
    m_endpoints[endpoint] = Attempts{now + wait, wait};
}

}  // namespace someip
}  // namespace com
}  // namespace ac
