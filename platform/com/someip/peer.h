#ifndef AC_COM_SOMEIP_PEER_H
#define AC_COM_SOMEIP_PEER_H

#include "com/someip/deployment.h"
#include "com/someip/sd_message.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace ac {
namespace com {
namespace someip {

/// An IPv4 address (host order) and port.
struct Peer {
    std::uint32_t address{0};
    std::uint16_t port{0};

    friend bool operator==(const Peer& a, const Peer& b) { return a.address == b.address && a.port == b.port; }
    friend bool operator!=(const Peer& a, const Peer& b) { return !(a == b); }
    friend bool operator<(const Peer& a, const Peer& b) {
        return std::tie(a.address, a.port) < std::tie(b.address, b.port);
    }
    /// "192.168.0.1:30501".
    std::string to_string() const;
};

/// The IPv4 endpoint option of `protocol` an entry references, as a peer;
/// false without one, and when two of them name different endpoints (the
/// entry is then ignored, or a subscription refused).
bool endpoint_of(const Sd_message& message, const Sd_entry& entry, Protocol protocol, Peer& endpoint);

/// The IPv4 endpoint option that names `endpoint` for `protocol`.
Sd_option endpoint_option(Protocol protocol, const Peer& endpoint);

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_PEER_H
