#include "com/someip/provider_sockets.h"

#include "posix/socket_calls.h"

#include <utility>

namespace ac {
namespace com {
namespace someip {

Endpoint_ptr Provider_sockets::open(const Peer& consuming, const Peer& endpoint, std::string& failed) {
    if (m_sockets.count(endpoint) != 0) {
        return nullptr;
    }
    auto own = std::make_shared<Local_endpoint>();
    own->protocol = Protocol::udp;
    own->role = Udp_role::provider;
    own->port = consuming.port;
    own->socket = std::make_unique<boost::asio::ip::udp::socket>(m_io);
    boost::system::error_code error;
    const char* call = "socket";
    own->socket->open(boost::asio::ip::udp::v4(), error);
    if (!error) {
        call = "setsockopt SO_REUSEPORT";
        error.assign(posix::SetSocketOption(own->socket->native_handle(), SOL_SOCKET, SO_REUSEPORT, 1),
                     boost::system::system_category());
    }
    if (!error) {
        call = "bind";
        own->socket->bind(udp_endpoint(consuming), error);
    }
    if (!error) {
        call = "connect";
        own->socket->connect(udp_endpoint(endpoint), error);
    }
    if (error) {
        failed = std::string(call) + ": " + error.message();
        return nullptr;
    }
    m_sockets.emplace(endpoint, own);
    return own;
}

void Provider_sockets::close(const Peer& endpoint) {
    const auto found = m_sockets.find(endpoint);
    if (found == m_sockets.end()) {
        return;
    }
    boost::asio::post(m_io, [own = std::move(found->second)] {
        boost::system::error_code ignored;
        own->socket->close(ignored);
    });
    m_sockets.erase(found);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
