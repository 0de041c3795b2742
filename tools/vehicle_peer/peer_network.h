#ifndef ZUL_VEHICLE_PEER_PEER_NETWORK_H
#define ZUL_VEHICLE_PEER_PEER_NETWORK_H

#include "com/runtime/transport.h"

#include <memory>
#include <ostream>
#include <string>

namespace zul {
namespace vehicle_peer {

/// The address the peer takes unless ZUL_COM_UNICAST names another: unicast
/// SD needs an address of its own for each process on one host.
constexpr const char* k_peer_unicast = "127.0.0.2";

/// SOME/IP for the peer, as the application's deployment configuration says
/// (ZUL_COM_CONFIG, else `shipped`): on k_peer_unicast or ZUL_COM_UNICAST,
/// with ports the system picks and the client id after the configuration's;
/// ZUL_COM_SD_PORT and ZUL_COM_SD_MULTICAST as for the application. A
/// refused ZUL_COM_TRACE_LEVEL or ZUL_COM_POOL_THREADS, a configuration that is refused or lacks a service the peer
/// uses, or an endpoint that cannot be bound, is one line on `errors` and gives null.
std::shared_ptr<ac::com::runtime::Transport> StartPeerNetwork(const std::string& shipped, std::ostream& errors);

}  // namespace vehicle_peer
}  // namespace zul

#endif  // ZUL_VEHICLE_PEER_PEER_NETWORK_H
