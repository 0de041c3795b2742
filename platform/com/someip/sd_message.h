#ifndef AC_COM_SOMEIP_SD_MESSAGE_H
#define AC_COM_SOMEIP_SD_MESSAGE_H

#include "com/someip/message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ac {
namespace com {
namespace someip {

constexpr std::uint16_t k_sd_service_id = 0xFFFF;
constexpr std::uint16_t k_sd_method_id = 0x8100;
constexpr std::uint8_t k_sd_interface_version = 1;
constexpr std::uint16_t k_any_instance = 0xFFFF;
constexpr std::uint8_t k_any_major_version = 0xFF;
constexpr std::uint32_t k_any_minor_version = 0xFFFFFFFF;
constexpr std::uint32_t k_ttl_infinite = 0xFFFFFF;  // 24 bits, seconds
constexpr std::size_t k_sd_entry_size = 16;

enum class Entry_type : std::uint8_t {
    find_service = 0x00,
    offer_service = 0x01,             // TTL 0: StopOffer
    subscribe_eventgroup = 0x06,      // TTL 0: StopSubscribe
    subscribe_eventgroup_ack = 0x07,  // TTL 0: Nack
};

/// One entry; `minor_version` belongs to service entries, `counter` and
/// `eventgroup_id` to eventgroup entries. Entries of types this stack does
/// not know keep their type byte and are left for the reader to ignore.
struct Sd_entry {
    std::uint8_t type{0};
    std::uint8_t index_1{0};
    std::uint8_t index_2{0};
    std::uint8_t count_1{0};  // 4 bits
    std::uint8_t count_2{0};  // 4 bits
    std::uint16_t service_id{0};
    std::uint16_t instance_id{0};
    std::uint8_t major_version{0};
    std::uint32_t ttl{0};  // 24 bits, seconds
    std::uint32_t minor_version{0};
    std::uint8_t counter{0};  // 4 bits
    std::uint16_t eventgroup_id{0};

    Entry_type kind() const { return static_cast<Entry_type>(type); }
    bool is_eventgroup_entry() const { return (type & 0x04U) != 0; }
};

enum class L4_protocol : std::uint8_t { tcp = 0x06, udp = 0x11 };

enum class Option_type : std::uint8_t {
    ipv4_endpoint = 0x04,
    ipv4_multicast = 0x14,
    ipv4_sd_endpoint = 0x24,
};

/// An IPv4 endpoint, multicast or SD endpoint option. Options of other
/// types keep only their type byte: this stack reads no others.
struct Sd_option {
    std::uint8_t type{0};
    std::array<std::uint8_t, 4> address{};
    std::uint8_t protocol{0};  // L4_protocol
    std::uint16_t port{0};

    bool is_ipv4_address_option() const {
        return type == static_cast<std::uint8_t>(Option_type::ipv4_endpoint) ||
               type == static_cast<std::uint8_t>(Option_type::ipv4_multicast) ||
               type == static_cast<std::uint8_t>(Option_type::ipv4_sd_endpoint);
    }
};

struct Sd_message {
    bool reboot{false};
    bool unicast{true};
    std::vector<Sd_entry> entries;
    std::vector<Sd_option> options;

    /// The options an entry references, both runs, in order.
    std::vector<const Sd_option*> options_of(const Sd_entry& entry) const;
    /// Adds `entry` with `option` as its one option.
    void add(Sd_entry entry, const Sd_option& option);
};

/// A service entry (FindService, OfferService) that references no option.
Sd_entry service_entry(Entry_type type, std::uint16_t service_id, std::uint16_t instance_id, std::uint8_t major_version,
                       std::uint32_t minor_version, std::uint32_t ttl);
/// An eventgroup entry (SubscribeEventgroup and its Ack) that references no option.
Sd_entry eventgroup_entry(Entry_type type, std::uint16_t service_id, std::uint16_t instance_id,
                          std::uint8_t major_version, std::uint32_t ttl, std::uint16_t eventgroup_id);

/// Reads the SD payload (what follows the SOME/IP header); null on success,
/// else why the whole message is refused. Every length is checked against
/// the bytes received before it is used, and every option an entry
/// references must be there.
const char* parse_sd(const std::uint8_t* payload, std::size_t size, Sd_message& message);

/// The SD payload of `message`.
std::vector<std::uint8_t> encode_sd(const Sd_message& message);

/// Whether a SOME/IP header is that of an SD message.
bool is_sd_header(const Header& header);
/// Null when an SD message's header is as the protocol fixes it, else why not.
const char* check_sd_header(const Header& header);

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SD_MESSAGE_H
