#include "com/someip/requests_in_flight.h"

namespace ac {
namespace com {
namespace someip {

bool Requests_in_flight::has_room(std::uint32_t address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return has_room_locked(address);
}

bool Requests_in_flight::has_room_locked(std::uint32_t address) const {
    const auto sender = m_by_sender.find(address);
    return m_in_flight < Someip_bounds::requests_in_flight &&
           (sender == m_by_sender.end() || sender->second < Someip_bounds::requests_per_sender);
}

bool Requests_in_flight::admit(std::uint32_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!has_room_locked(address)) {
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
