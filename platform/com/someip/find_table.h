#ifndef AC_COM_SOMEIP_FIND_TABLE_H
#define AC_COM_SOMEIP_FIND_TABLE_H

#include "com/someip/deployment.h"
#include "com/someip/sd_message.h"
#include "com/someip/sd_schedule.h"
#include "com/someip/transport_types.h"

#include <cstdint>
#include <map>

namespace ac {
namespace com {
namespace someip {

/// The services this process searches for on the SD group, each with the
/// schedule of its FindService entries: a search ends once the service is
/// found or its repetitions are over. Not thread-safe: the transport's lock guards it.
class Find_table {
public:
    explicit Find_table(const Deployment& deployment) : m_deployment(deployment) {}

    bool searching(std::uint16_t service_id) const { return m_finds.count(service_id) != 0; }
    /// Searches for a service, first at `first`.
    void start(std::uint16_t service_id, Time first);
    void stop(std::uint16_t service_id) { m_finds.erase(service_id); }

    /// When the next find is due (max: none).
    Time next_due() const;
    /// Adds the finds due by `now` to `message`, bound for the SD group.
    void add_due(Sd_message& message, Time now);

private:
    const Deployment& m_deployment;
    std::map<std::uint16_t, Sd_schedule> m_finds;  // by service id
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_FIND_TABLE_H
