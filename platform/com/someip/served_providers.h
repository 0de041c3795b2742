#ifndef AC_COM_SOMEIP_SERVED_PROVIDERS_H
#define AC_COM_SOMEIP_SERVED_PROVIDERS_H

#include "com/someip/peer.h"

#include <cstdint>
#include <tuple>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// The provider that served the process a service instance last (an event
/// of an eventgroup subscribed on it, a reply with a result or an
/// application error): its SD endpoint, whose address the instance's place
/// is kept for.
struct Served_provider {
    std::uint16_t service_id{0};
    std::uint16_t instance_id{0};
    Peer sd_peer;

    friend bool operator==(const Served_provider& a, const Served_provider& b) {
        return std::tie(a.service_id, a.instance_id, a.sd_peer) == std::tie(b.service_id, b.instance_id, b.sd_peer);
    }
    friend bool operator!=(const Served_provider& a, const Served_provider& b) { return !(a == b); }
};

/// Where the transport keeps its served providers across the process's stop
/// and start (Someip_transport::keep_served_providers): the application's
/// storage. The transport calls one of them at a time, never with a lock of
/// its own held.
class Served_providers_store {
public:
    virtual ~Served_providers_store() = default;
    /// What was stored; none when nothing is, or what is cannot be read
    /// (the store reports that and sets it aside).
    virtual std::vector<Served_provider> load() = 0;
    /// Replaces what is stored with `providers`, durably before it returns
    /// where it can: a process killed afterwards finds them.
    virtual void store(const std::vector<Served_provider>& providers) = 0;
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SERVED_PROVIDERS_H
