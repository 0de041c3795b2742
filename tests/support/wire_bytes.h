#ifndef ZUL_TESTS_WIRE_BYTES_H
#define ZUL_TESTS_WIRE_BYTES_H

#include "com/serialization/tlv.h"

#include <cctype>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zul {
namespace wire {

using Bytes = std::vector<std::uint8_t>;

/// Bytes from hex text; anything but hex digits separates ("20 00, 70 01").
inline Bytes Hex(const std::string& text) {
    Bytes bytes;
    int high = -1;
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        const int digit = std::isdigit(u) != 0 ? c - '0' : std::tolower(u) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

/// A tag table as the bytes of its entries in order.
inline Bytes Tags(ac::com::someip::serialization::Tag_range tags) {
    Bytes bytes;
    for (auto it = tags.first; it != tags.second; ++it) {
        bytes.push_back(it->first);
        bytes.push_back(it->second);
    }
    return bytes;
}

/// `value` encodes to exactly `hex` and decodes back to itself.
template <typename R>
void Expect_wire_form(const std::vector<R>& value, const std::string& hex) {
    namespace ser = ac::com::someip::serialization;
    const Bytes bytes = ser::encode_field_value(value);
    EXPECT_EQ(bytes, Hex(hex));
    EXPECT_EQ(ser::decode_field_value<R>(bytes.data(), bytes.size()), value);
}

}  // namespace wire
}  // namespace zul

#endif  // ZUL_TESTS_WIRE_BYTES_H
