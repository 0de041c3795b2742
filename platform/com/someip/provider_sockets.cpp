#include "com/someip/provider_sockets.h"

#include "posix/socket_calls.h"

#include <utility>

namespace ac {
namespace com {
namespace someip {

Endpoint_ptr Provider_sockets::open(const Peer& own, const Peer& endpoint, std::string& failed) {
    if (m_sockets.count(endpoint) != 0) {
        return nullptr;
    }
    auto socket = std::make_shared<Local_endpoint>();
    socket->protocol = Protocol::udp;
    socket->role = m_role;
    socket->port = own.port;
    socket->socket = std::make_unique<boost::asio::ip::udp::socket>(m_io);
    const bool sd = m_role == Udp_role::sd_of_provider;
    boost::system::error_code error;
    const char* call = "socket";
    socket->socket->open(boost::asio::ip::udp::v4(), error);
    if (!error) {
        call = sd ? "setsockopt SO_REUSEADDR" : "setsockopt SO_REUSEPORT";
        error.assign(
            posix::SetSocketOption(socket->socket->native_handle(), SOL_SOCKET, sd ? SO_REUSEADDR : SO_REUSEPORT, 1),
            boost::system::system_category());
    }
    if (!error) {
        call = "bind";
        socket->socket->bind(udp_endpoint(own), error);
    }
    if (!error) {
        call = "connect";
        socket->socket->connect(udp_endpoint(endpoint), error);
    }
    if (error) {
        failed = std::string(call) + ": " + error.message();
        return nullptr;
    }
    m_sockets.emplace(endpoint, socket);
    return socket;
}

void Provider_sockets::close(const Peer& endpoint) {
    const auto found = m_sockets.find(endpoint);
    if (found == m_sockets.end()) {
        return;
    }
    boost::asio::post(m_io, [socket = std::move(found->second), drain = m_drain] {
        if (drain) {
            drain(socket);
        }
        boost::system::error_code ignored;
        socket->socket->close(ignored);
    });
    m_sockets.erase(found);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
