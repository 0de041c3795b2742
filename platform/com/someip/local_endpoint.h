#ifndef AC_COM_SOMEIP_LOCAL_ENDPOINT_H
#define AC_COM_SOMEIP_LOCAL_ENDPOINT_H

#include "com/someip/deployment.h"
#include "com/someip/peer.h"
#include "com/someip/transport_types.h"

#include <boost/asio.hpp>
#include <cstdint>
#include <memory>

namespace ac {
namespace com {
namespace someip {

/// What a UDP socket of the transport is for, which decides how a backlog
/// in it is read.
enum class Udp_role : std::uint8_t {
    served,          // requests to the process's offers: in-flight bounds and backlog triage
    consuming,       // the port the process consumes on, for any sender: backlog triage
    provider,        // that port, connected to one provider: all of it read
    sd_of_provider,  // the SD port, connected to one provider's SD socket: all of it read, as SD
};

/// Whether a socket of `role` takes what one provider sends, and is read whole.
inline bool of_one_provider(Udp_role role) {
    return role == Udp_role::provider || role == Udp_role::sd_of_provider;
}

/// A socket of the transport's own: a UDP socket, or a TCP acceptor.
struct Local_endpoint {
    Protocol protocol{Protocol::udp};
    Udp_role role{Udp_role::served};
    std::uint16_t port{0};
    std::unique_ptr<boost::asio::ip::udp::socket> socket;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
    std::unique_ptr<boost::asio::steady_timer> accept_delay;  // after a failed accept
};
using Endpoint_ptr = std::shared_ptr<Local_endpoint>;

/// The peer an Asio endpoint names (address 0 when it is not IPv4).
template <typename Endpoint>
Peer peer_of(const Endpoint& endpoint) {
    return Peer{endpoint.address().is_v4() ? endpoint.address().to_v4().to_uint() : 0, endpoint.port()};
}
inline boost::asio::ip::udp::endpoint udp_endpoint(const Peer& peer) {
    return {boost::asio::ip::address_v4(peer.address), peer.port};
}
inline boost::asio::ip::tcp::endpoint tcp_endpoint(const Peer& peer) {
    return {boost::asio::ip::address_v4(peer.address), peer.port};
}

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_LOCAL_ENDPOINT_H
