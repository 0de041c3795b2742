/*
 * Encodes and decodes SOME/IP headers and splits datagrams into messages. append_message writes a
 * header with a length it computes, and read_header and payload_size read one back. split_datagram
 * and count_messages walk a buffer by its length fields and stop at the first rest that is no
 * whole message. unanswerable and return_code_name give text for the transport's refusals and
 * logs.
 */
#include "com/someip/message.h"

#include "com/someip/wire.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

const char* return_code_name(std::uint8_t code) {
    // The array is indexed by return code, so its order must stay 0x00 to 0x0A.
    static const char* const names[] = {
        "E_OK",
        "E_NOT_OK",
        "E_UNKNOWN_SERVICE",
        "E_UNKNOWN_METHOD",
        "E_NOT_READY",
        "E_NOT_REACHABLE",
        "E_TIMEOUT",
        "E_WRONG_PROTOCOL_VERSION",
        "E_WRONG_INTERFACE_VERSION",
        "E_MALFORMED_MESSAGE",
        "E_WRONG_MESSAGE_TYPE",
    };
    if (code < sizeof names / sizeof names[0]) {
        return names[code];
    }
    if (code >= k_first_application_error && code <= k_last_application_error) {
        return "E_APPLICATION_ERROR";
    }
    // Covers codes 0x0B to 0x1F and 0x40 to 0xFF.
    return "E_RESERVED";
}

Header make_header(std::uint16_t service_id, std::uint16_t method_id, Message_type type, std::uint8_t interface_version,
                   std::uint16_t client_id, std::uint16_t session_id) {
    Header header;
    header.service_id = service_id;
    header.method_id = method_id;
    header.client_id = client_id;
    header.session_id = session_id;
    header.interface_version = interface_version;
    header.message_type = static_cast<std::uint8_t>(type);
    return header;
}

void append_message(std::vector<std::uint8_t>& out, const Header& header, const std::uint8_t* payload,
                    std::size_t payload_size) {
    out.reserve(out.size() + k_header_size + payload_size);
    put_be(out, header.service_id, 2);
    put_be(out, header.method_id, 2);
    // The length field counts the 8 header bytes after it plus the payload: a 12-byte payload
    // writes 20.
    put_be(out, static_cast<std::uint32_t>(k_length_base + payload_size), 4);
    put_be(out, header.client_id, 2);
    put_be(out, header.session_id, 2);
    out.push_back(header.protocol_version);
    out.push_back(header.interface_version);
    out.push_back(header.message_type);
    out.push_back(header.return_code);
    out.insert(out.end(), payload, payload + payload_size);
}

Header read_header(const std::uint8_t* data) {
    Wire_reader in(data, k_header_size);
    Header header;
    in.u16(header.service_id);
    in.u16(header.method_id);
    in.u32(header.length);
    in.u16(header.client_id);
    in.u16(header.session_id);
    in.u8(header.protocol_version);
    in.u8(header.interface_version);
    in.u8(header.message_type);
    in.u8(header.return_code);
    return header;
}

const char* unanswerable(const Header& header) {
    // The TP flag is masked off so that a segment is judged as its message: 0x20 reads as REQUEST
    // and 0x21 as REQUEST_NO_RETURN.
    const auto type = static_cast<std::uint8_t>(header.message_type & ~k_tp_flag);
    if (type != static_cast<std::uint8_t>(Message_type::request)) {
        return type == static_cast<std::uint8_t>(Message_type::request_no_return) ? "REQUEST_NO_RETURN"
                                                                                  : "not a request";
    }
    if (header.method_id >= k_first_event_id) {
        return "request to an event id";
    }
    if (header.return_code != 0) {
        return "request carrying a return code";
    }
    return nullptr;
}

bool payload_size(const Header& header, std::size_t& size) {
    // A length of 8 means an empty payload; 0 to 7 cannot occur, since the length always counts 8
    // header bytes.
    if (header.length < k_length_base) {
        return false;
    }
    size = header.length - k_length_base;
    return true;
}

Datagram split_datagram(const std::uint8_t* data, std::size_t size) {
    Datagram datagram;
    std::size_t at = 0;
    // Example: with 40 bytes whose first header says length 12, the first message gets 4 payload
    // bytes, at moves to 20, and the 20 bytes left are read as the next header.
    while (at < size) {
        const std::size_t left = size - at;
        // With fewer than 16 bytes left no header is read, so bad_header_read stays false.
        if (left < k_header_size) {
            datagram.error = "datagram ends inside a SOME/IP header";
            return datagram;
        }
        Message_view message;
        message.header = read_header(data + at);
        if (!payload_size(message.header, message.payload_size)) {
            datagram.error = "length field below 8";
        } else if (message.payload_size > left - k_header_size) {
            datagram.error = "length field beyond the datagram";
        }
        if (datagram.error != nullptr) {
            datagram.bad_header_read = true;
            datagram.bad = message.header;
            return datagram;
        }
        message.payload = data + at + k_header_size;
        datagram.messages.push_back(message);
        at += k_header_size + message.payload_size;
    }
    return datagram;
}

std::size_t count_messages(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    std::size_t count = 0;
    std::size_t at = 0;
    // Each step counts one message before checking it, so a broken rest counts as one and the walk
    // stops there.
    while (at < size && count < limit) {
        ++count;
        std::size_t payload = 0;
        if (size - at < k_header_size || !payload_size(read_header(data + at), payload) ||
            payload > size - at - k_header_size) {
            break;
        }
        at += k_header_size + payload;
    }
    // An empty datagram still counts as one.
    return std::max<std::size_t>(count, 1);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
