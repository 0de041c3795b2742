/*
 * Converts between Peer values and the SD message's IPv4 endpoint options, and prints a peer in
 * dotted form.
 */
#include "com/someip/peer.h"

namespace ac {
namespace com {
namespace someip {

namespace {

// Every protocol other than UDP maps to TCP.
std::uint8_t l4_of(Protocol protocol) {
    return static_cast<std::uint8_t>(protocol == Protocol::udp ? L4_protocol::udp : L4_protocol::tcp);
}

}  // namespace

std::string Peer::to_string() const {
    std::string text;
    // The unsigned shift runs 24, 16, 8, 0; breaking at 0 keeps it from wrapping and leaves no
    // trailing dot.
    for (unsigned shift = 24;; shift -= 8) {
        text += std::to_string((address >> shift) & 0xFFU);
        if (shift == 0) {
            break;
        }
        text += '.';
    }
    return text + ":" + std::to_string(port);
}

bool endpoint_of(const Sd_message& message, const Sd_entry& entry, Protocol protocol, Peer& endpoint) {
    bool found = false;
    for (const Sd_option* option : message.options_of(entry)) {
        if (option->type != static_cast<std::uint8_t>(Option_type::ipv4_endpoint) ||
            option->protocol != l4_of(protocol)) {
            continue;
        }
        Peer named{0, option->port};
        // The option holds the address in wire order, so folding its bytes in gives host order.
        for (const std::uint8_t byte : option->address) {
            named.address = (named.address << 8U) | byte;
        }
        // Duplicate options that name the same endpoint pass. A differing one returns false, with
        // `endpoint` left at the first.
        if (found && named != endpoint) {
            return false;
        }
        endpoint = named;
        found = true;
    }
    return found;
}

Sd_option endpoint_option(Protocol protocol, const Peer& endpoint) {
    Sd_option option;
    option.type = static_cast<std::uint8_t>(Option_type::ipv4_endpoint);
    for (unsigned i = 0; i < 4; ++i) {
        option.address[i] = static_cast<std::uint8_t>(endpoint.address >> (8U * (3U - i)));
    }
    option.protocol = l4_of(protocol);
    option.port = endpoint.port;
    return option;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
