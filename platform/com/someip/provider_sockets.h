#ifndef AC_COM_SOMEIP_PROVIDER_SOCKETS_H
#define AC_COM_SOMEIP_PROVIDER_SOCKETS_H

#include "com/someip/local_endpoint.h"
#include "com/someip/peer.h"

#include <boost/asio.hpp>
#include <map>
#include <string>

namespace ac {
namespace com {
namespace someip {

/// A UDP socket of its own for each provider the process uses over UDP:
/// bound to the consuming port beside its shared socket (SO_REUSEPORT) and
/// connected to the provider's endpoint, so that the kernel queues that
/// provider's datagrams there alone, whatever else comes to the port. The
/// shared socket is kept for the rest. Not thread-safe: the transport's
/// lock guards it; the sockets are read and closed on `io`'s thread.
class Provider_sockets {
public:
    explicit Provider_sockets(boost::asio::io_context& io) : m_io(io) {}

    /// Opens the socket for the provider at `endpoint` on the consuming port
    /// `consuming`, unless it is open: the new one, else null; `failed` names the
    /// call that failed and why.
    Endpoint_ptr open(const Peer& consuming, const Peer& endpoint, std::string& failed);
    /// Closes the socket for `endpoint`, if one is open, on `io`'s thread,
    /// which may be reading it now.
    void close(const Peer& endpoint);
    std::size_t size() const { return m_sockets.size(); }

private:
    boost::asio::io_context& m_io;
    std::map<Peer, Endpoint_ptr> m_sockets;  // by the provider's endpoint
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_PROVIDER_SOCKETS_H
