#include "com/someip/requests_in_flight.h"

namespace ac {
namespace com {
namespace someip {

bool Requests_in_flight::has_room(std::uint32_t address, bool senior) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return has_room_locked(address, senior);
}

bool Requests_in_flight::has_room_locked(std::uint32_t address, bool senior) const {
    const auto sender = m_by_sender.find(address);
    const std::size_t bound = Someip_bounds::requests_in_flight - (senior ? 0 : Someip_bounds::requests_reserved);
    return m_in_flight < bound && (sender == m_by_sender.end() || sender->second < Someip_bounds::requests_per_sender);
}

bool Requests_in_flight::admit(std::uint32_t address, bool senior) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!has_room_locked(address, senior)) {
        return false;
    }
    ++m_in_flight;
    ++m_by_sender[address];
    return true;
}

void Requests_in_flight::answered(std::uint32_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_in_flight;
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
