#ifndef AC_COM_SOMEIP_WIRE_H
#define AC_COM_SOMEIP_WIRE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// Reads big-endian numbers from received bytes; every read first checks
/// that the bytes are there and reports false when they are not.
class Wire_reader {
public:
    Wire_reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t remaining() const { return m_size - m_at; }
    const std::uint8_t* position() const { return m_data + m_at; }

    bool skip(std::size_t count) {
        if (remaining() < count) {
            return false;
        }
        m_at += count;
        return true;
    }
    bool u8(std::uint8_t& value) { return read(1, value); }
    bool u16(std::uint16_t& value) { return read(2, value); }
    bool u24(std::uint32_t& value) { return read(3, value); }
    bool u32(std::uint32_t& value) { return read(4, value); }

private:
    template <typename T>
    bool read(std::size_t count, T& value) {
        if (remaining() < count) {
            return false;
        }
        T result = 0;
        for (std::size_t i = 0; i < count; ++i) {
            result = static_cast<T>((result << 8U) | m_data[m_at + i]);
        }
        value = result;
        m_at += count;
        return true;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at{0};
};

/// Appends `value`'s low `count` bytes, big-endian.
inline void put_be(std::vector<std::uint8_t>& out, std::uint32_t value, unsigned count) {
    for (unsigned i = count; i > 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8U * (i - 1U))));
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_WIRE_H
