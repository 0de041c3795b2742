#ifndef AC_COM_SOMEIP_MESSAGE_H
#define AC_COM_SOMEIP_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ac {
namespace com {
namespace someip {

constexpr std::size_t k_header_size = 16;
/// Bytes of the header that the length field counts (request id to return code).
constexpr std::uint32_t k_length_base = 8;
constexpr std::uint8_t k_protocol_version = 1;
/// Method ids at and above this name events.
constexpr std::uint16_t k_first_event_id = 0x8000;

enum class Message_type : std::uint8_t {
    request = 0x00,
    request_no_return = 0x01,
    notification = 0x02,
    response = 0x80,
    error = 0x81,
};
/// Set in the message type of a SOME/IP-TP segment.
constexpr std::uint8_t k_tp_flag = 0x20;

// Return codes 0x01 to 0x0A are those of `ac::com::runtime::Platform_error`.
/// The return codes of application errors: 0x20 + the error's code.
constexpr std::uint8_t k_first_application_error = 0x20;
constexpr std::uint8_t k_last_application_error = 0x3F;

/// The protocol's name of a return code ("E_UNKNOWN_METHOD"); "E_APPLICATION_ERROR" for 0x20-0x3F.
const char* return_code_name(std::uint8_t code);

struct Header {
    std::uint16_t service_id{0};
    std::uint16_t method_id{0};
    std::uint32_t length{k_length_base};  // as on the wire: 8 + payload bytes
    std::uint16_t client_id{0};
    std::uint16_t session_id{0};
    std::uint8_t protocol_version{k_protocol_version};
    std::uint8_t interface_version{0};
    std::uint8_t message_type{0};  // Message_type, but any byte may arrive
    std::uint8_t return_code{0};   // 0 (E_OK), a Platform_error, or an application error

    Message_type type() const { return static_cast<Message_type>(message_type); }
};

/// The header of a message of `type` for `service_id`.`method_id` (its
/// length is set as it is appended).
Header make_header(std::uint16_t service_id, std::uint16_t method_id, Message_type type, std::uint8_t interface_version,
                   std::uint16_t client_id, std::uint16_t session_id);

/// Appends a header, with the length of `payload_size`, and the payload.
void append_message(std::vector<std::uint8_t>& out, const Header& header, const std::uint8_t* payload,
                    std::size_t payload_size);

/// Reads the 16 header bytes at `data`, which must hold at least that many.
Header read_header(const std::uint8_t* data);

/// Null when a fault of this message is answered with an ERROR, else why
/// it is not: only a REQUEST (or a SOME/IP-TP segment of one) to a method
/// id below 0x8000 that carries no return code is; fire&forget requests,
/// messages of events and messages that already carry an error never are.
const char* unanswerable(const Header& header);

/// The payload bytes a header announces; false when its length field is
/// below the 8 bytes it always counts.
bool payload_size(const Header& header, std::size_t& size);

/// One message of a datagram: its header and where its payload lies.
struct Message_view {
    Header header;
    const std::uint8_t* payload{nullptr};
    std::size_t payload_size{0};
};

/// A datagram cut into the messages it holds, in order. `error` is null when
/// every byte belonged to a message; otherwise it says why the rest was not
/// one, and `bad` holds that rest's header when its 16 bytes were there.
struct Datagram {
    std::vector<Message_view> messages;
    const char* error{nullptr};
    bool bad_header_read{false};
    Header bad;
};
Datagram split_datagram(const std::uint8_t* data, std::size_t size);
/// The messages a datagram holds, as `split_datagram` reads them (a rest
/// that is no whole message counts as one), `limit` at most: what reading it
/// costs, from its length fields alone.
std::size_t count_messages(const std::uint8_t* data, std::size_t size, std::size_t limit);

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_MESSAGE_H
