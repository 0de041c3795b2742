/*
 * Keeps a find-service schedule for each service id and adds the due ones to an outgoing service
 * discovery message.
 */
#include "com/someip/find_table.h"

#include <algorithm>
#include <iterator>

namespace ac {
namespace com {
namespace someip {

void Find_table::start(std::uint16_t service_id, Time first) {
    Sd_schedule schedule;
    schedule.next = first;
    m_finds.emplace(service_id, schedule);
}

// The earliest due time over all finds, or max when none is held.
Time Find_table::next_due() const {
    Time next = Time::max();
    for (const auto& find : m_finds) {
        next = std::min(next, find.second.next);
    }
    return next;
}

void Find_table::add_due(Sd_message& message, Time now) {
    const Service_discovery_config& sd = m_deployment.service_discovery;
    for (auto it = m_finds.begin(); it != m_finds.end();) {
        if (it->second.next > now) {
            ++it;
            continue;
        }
        const Service_config* config = m_deployment.service_with_id(it->first);
        // Each find asks for any instance and any minor version of the configured major version.
        message.entries.push_back(service_entry(Entry_type::find_service, config->id, k_any_instance,
                                                config->major_version, k_any_minor_version, sd.ttl_s));
        it->second.advance(now, false, sd);
        // A schedule whose next time becomes max is done and is removed.
        it = it->second.next == Time::max() ? m_finds.erase(it) : std::next(it);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
