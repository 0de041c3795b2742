#include "com/someip/requests_in_flight.h"

namespace ac {
namespace com {
namespace someip {

bool Requests_in_flight::admit(std::uint32_t address) {
    const auto sender = m_by_sender.find(address);
    if (m_in_flight >= Someip_bounds::requests_in_flight ||
        (sender != m_by_sender.end() && sender->second >= Someip_bounds::requests_per_sender)) {
        return false;
    }
    ++m_in_flight;
    ++m_by_sender[address];
    return true;
}

void Requests_in_flight::answered(std::uint32_t address) {
    --m_in_flight;
    const auto sender = m_by_sender.find(address);
    if (sender != m_by_sender.end() && --sender->second == 0) {
        m_by_sender.erase(sender);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
