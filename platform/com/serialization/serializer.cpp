/*
 * Holds the shared failure texts and the out-of-line length helpers: writing a length in a chosen
 * width, filling a reserved 4-byte length afterwards, reading a length of 1, 2 or 4 bytes, and
 * working out where a length-delimited part ends.
 */
#include "com/serialization/serializer.h"

#include <limits>

namespace ac {
namespace com {
namespace someip {
namespace serialization {

// Each text becomes the what() of the standard exception thrown, so failures can be told apart by
// it.
const char* const k_read_beyond_end = "Read beyond the end of the data buffer";
const char* const k_seek_beyond_end = "Seek beyond the end of the data buffer";
const char* const k_invalid_end_position = "Deserialization calculated invalid end position.";
const char* const k_record_length_too_small =
    "Violation of [PRS_SOMEIP_00900]: Record length given by sender is too small. This is possibly due to a mismatch "
    "between the data models of sender and receiver.";
const char* const k_inner_length_too_small =
    "Violation of [PRS_SOMEIP_00900]: Record length provided by sender is smaller than expected. This is possibly due "
    "to a mismatch between the data models of sender and receiver.";
const char* const k_invalid_wire_type = "Invalid source tag wire type";
const char* const k_length_does_not_fit = "Calculated record length does not fit into configured length field";
const char* const k_array_length_field_missing =
    "Vectors must have a length field that deserializer can also deserialize it. Violation of PRS_SOMEIP_00376 & "
    "PRS_SOMEIP_00107!";
const char* const k_no_tag_list =
    "Deserialization of a type in TLV mode, but no tag list generated. This is an error in the generator.";

void Serializer::write_length(std::uint64_t length, std::size_t field_size) {
    // The length is range-checked before narrowing: 300 with field size 1 throws overflow_error.
    // Any other size, 0 included, throws invalid_argument.
    switch (field_size) {
        case 1:
            if (length > std::numeric_limits<std::uint8_t>::max()) {
                throw std::overflow_error(k_length_does_not_fit);
            }
            write(static_cast<std::uint8_t>(length));
            return;
        case 2:
            if (length > std::numeric_limits<std::uint16_t>::max()) {
                throw std::overflow_error(k_length_does_not_fit);
            }
            write(static_cast<std::uint16_t>(length));
            return;
        case 4:
            if (length > std::numeric_limits<std::uint32_t>::max()) {
                throw std::overflow_error(k_length_does_not_fit);
            }
            write(static_cast<std::uint32_t>(length));
            return;
        default:
            throw std::invalid_argument(k_array_length_field_missing);
    }
}

void Serializer::patch_length(std::size_t at) {
    // The 4 reserved bytes are not counted: at 8 and a size of 20 give 8.
    const std::uint64_t length = m_out->size() - at - 4;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw std::overflow_error(k_length_does_not_fit);
    }
    const std::uint32_t raw = detail::swap(static_cast<std::uint32_t>(length));
    // The pointer is taken only now, after every write, since growing the vector may have moved
    // its storage.
    std::memcpy(m_out->data() + at, &raw, sizeof raw);
}

std::uint32_t Deserializer::read_length(std::size_t field_size) {
    switch (field_size) {
        case 1:
            return read<std::uint8_t>();
        case 2:
            return read<std::uint16_t>();
        // Any size other than 1 or 2, 0 and 3 included, reads 4 bytes.
        default:
            return read<std::uint32_t>();
    }
}

std::size_t Deserializer::end_of(std::uint32_t length, const char* overrun_text) const {
    // Both checks subtract instead of adding, so a huge length cannot wrap. With position 10, size
    // 30 and limit 20, length 15 fits the data but not the limit, so overrun_text is thrown.
    if (length > m_size - m_pos) {
        throw std::out_of_range(k_invalid_end_position);
    }
    if (length > m_limit - m_pos) {
        throw std::out_of_range(overrun_text);
    }
    return m_pos + length;
}

}  // namespace serialization
}  // namespace someip
}  // namespace com
}  // namespace ac
