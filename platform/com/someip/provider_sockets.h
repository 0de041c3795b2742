#ifndef AC_COM_SOMEIP_PROVIDER_SOCKETS_H
#define AC_COM_SOMEIP_PROVIDER_SOCKETS_H

#include "com/someip/local_endpoint.h"
#include "com/someip/peer.h"

#include <boost/asio.hpp>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// A UDP socket of its own for each provider the process uses: bound to a
/// port of the process beside its shared socket and connected to the
/// provider's endpoint, so that the kernel queues that provider's datagrams
/// there alone, whatever else comes to the port. The shared socket is kept
/// for the rest. For the consuming port (`Udp_role::provider`) only sockets
/// of this user may join it (SO_REUSEPORT); the SD port
/// (`Udp_role::sd_of_provider`) is shared with the host's other SD stacks
/// (SO_REUSEADDR, as the SD socket binds it). Not thread-safe: the
/// transport's lock guards it; the sockets are read and closed on `io`'s thread.
class Provider_sockets {
public:
    /// `drain`, if given, reads what a socket still holds before it closes.
    Provider_sockets(boost::asio::io_context& io, Udp_role role,
                     std::function<void(const Endpoint_ptr&)> drain = nullptr)
        : m_io(io), m_role(role), m_drain(std::move(drain)) {}

    /// Opens the socket for the provider at `endpoint` on the port `own`,
    /// unless it is open: the new one, else null; `failed` names the call
    /// that failed and why.
    Endpoint_ptr open(const Peer& own, const Peer& endpoint, std::string& failed);
    /// Closes the socket for `endpoint`, if one is open, on `io`'s thread,
    /// which may be reading it now.
    void close(const Peer& endpoint);
    /// Closes the sockets of the endpoints `gone` selects.
    template <typename Gone>
    void close_if(Gone gone) {
        std::vector<Peer> endpoints;
        for (const auto& socket : m_sockets) {
            if (gone(socket.first)) {
                endpoints.push_back(socket.first);
            }
        }
        for (const Peer& endpoint : endpoints) {
            close(endpoint);
        }
    }
    std::size_t size() const { return m_sockets.size(); }
    bool open_for(const Peer& endpoint) const { return m_sockets.count(endpoint) != 0; }

private:
    boost::asio::io_context& m_io;
    const Udp_role m_role;
    const std::function<void(const Endpoint_ptr&)> m_drain;
    std::map<Peer, Endpoint_ptr> m_sockets;  // by the provider's endpoint
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_PROVIDER_SOCKETS_H
