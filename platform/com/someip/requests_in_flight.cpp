#include "com/someip/requests_in_flight.h"

namespace ac {
namespace com {
namespace someip {

bool Requests_in_flight::has_room(std::uint32_t address, bool senior) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return has_room_locked(address, Request_kind{senior, false});
}

bool Requests_in_flight::has_room_locked(std::uint32_t address, Request_kind kind) const {
    const auto sender = m_by_sender.find(address);
    const std::size_t held = sender == m_by_sender.end() ? 0 : sender->second;
    if (held >= Someip_bounds::requests_per_sender) {
        return false;
    }
    constexpr std::size_t unreserved = Someip_bounds::requests_in_flight - Someip_bounds::requests_reserved;
    if (kind.write) {
        return m_writes < Someip_bounds::writes_in_flight && m_in_flight < unreserved;
    }
    if (m_in_flight < unreserved) {
        return true;
    }
    // The reserve: a senior's share of it each.
    constexpr std::size_t share = Someip_bounds::requests_reserved / Someip_bounds::senior_senders;
    return kind.senior && held < share && m_in_flight < Someip_bounds::requests_in_flight;
}

bool Requests_in_flight::admit(std::uint32_t address, Request_kind kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!has_room_locked(address, kind)) {
        return false;
    }
    ++m_in_flight;
    m_writes += kind.write ? 1U : 0U;
    ++m_by_sender[address];
    return true;
}

void Requests_in_flight::answered(std::uint32_t address, Request_kind kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_in_flight;
    m_writes -= kind.write ? 1U : 0U;
    const auto sender = m_by_sender.find(address);
    if (sender != m_by_sender.end() && --sender->second == 0) {
        m_by_sender.erase(sender);
    }
}

std::size_t Requests_in_flight::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_in_flight;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
