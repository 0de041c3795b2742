#ifndef AC_COM_SOMEIP_SERIALIZATION_STRUCTURE_TAG_H
#define AC_COM_SOMEIP_SERIALIZATION_STRUCTURE_TAG_H

#include <cstdint>
#include <utility>

namespace ac {
namespace com {
namespace someip {
namespace serialization {

/// A member's TLV tag in wire order: wire type in bits 6..4 and the high four
/// bits of the data id in bits 3..0 of the first byte, the low eight bits of
/// the data id in the second.
struct Structure_tag {
    std::uint8_t first;
    std::uint8_t second;

    constexpr std::uint8_t wire_type() const { return static_cast<std::uint8_t>((first >> 4) & 0x07); }
    constexpr std::uint16_t data_id() const { return static_cast<std::uint16_t>(((first & 0x0F) << 8) | second); }
};

constexpr Structure_tag make_tag(unsigned wire_type, unsigned data_id) {
    return Structure_tag{static_cast<std::uint8_t>(((wire_type & 0x07) << 4) | ((data_id >> 8) & 0x0F)),
                         static_cast<std::uint8_t>(data_id & 0xFF)};
}

/// Begin and end of a record type's static tag table.
using Tag_range = std::pair<const Structure_tag*, const Structure_tag*>;

}  // namespace serialization
}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SERIALIZATION_STRUCTURE_TAG_H
