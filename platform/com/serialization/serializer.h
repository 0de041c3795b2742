#ifndef AC_COM_SOMEIP_SERIALIZATION_SERIALIZER_H
#define AC_COM_SOMEIP_SERIALIZATION_SERIALIZER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace ac {
namespace com {
namespace someip {
namespace serialization {

// Failure texts shared by every reader and writer of the wire format.
extern const char* const k_read_beyond_end;
extern const char* const k_seek_beyond_end;
extern const char* const k_invalid_end_position;
extern const char* const k_record_length_too_small;
extern const char* const k_inner_length_too_small;
extern const char* const k_invalid_wire_type;
extern const char* const k_length_does_not_fit;
extern const char* const k_array_length_field_missing;
extern const char* const k_no_tag_list;

/// Byte order and length-field sizes of the wire format.
struct Serialization_config {
    unsigned byte_order;                   // 4321: big-endian
    std::size_t array_length_field_size;   // bytes
    std::size_t struct_length_field_size;  // bytes
    std::size_t string_length_field_size;  // bytes
};

/// The one configuration every type of the system is encoded with.
constexpr Serialization_config k_config{4321, 4, 4, 4};

namespace detail {

/// The unsigned type of N bytes.
template <std::size_t N>
using Uint = std::conditional_t<
    N == 1, std::uint8_t,
    std::conditional_t<N == 2, std::uint16_t, std::conditional_t<N == 4, std::uint32_t, std::uint64_t>>>;

inline std::uint8_t swap(std::uint8_t v) {
    return v;
}
inline std::uint16_t swap(std::uint16_t v) {
    return __builtin_bswap16(v);
}
inline std::uint32_t swap(std::uint32_t v) {
    return __builtin_bswap32(v);
}
inline std::uint64_t swap(std::uint64_t v) {
    return __builtin_bswap64(v);
}

}  // namespace detail

/// Numbers, enumerations and bool with a fixed width on the wire.
template <typename T>
constexpr bool is_number_v = std::is_arithmetic<T>::value || std::is_enum<T>::value;

/// Appends big-endian values to a byte vector.
class Serializer {
public:
    explicit Serializer(std::vector<std::uint8_t>& out) : m_out(&out) {}

    std::size_t size() const { return m_out->size(); }
    std::vector<std::uint8_t>& bytes() { return *m_out; }

    template <typename T>
    void write(T value) {
        static_assert(is_number_v<T>, "numbers only");
        using U = detail::Uint<sizeof(T)>;
        U raw;
        if constexpr (std::is_same<T, bool>::value) {
            raw = static_cast<U>(value ? 1 : 0);
        } else {
            std::memcpy(&raw, &value, sizeof raw);
        }
        raw = detail::swap(raw);
        std::memcpy(grow(sizeof raw), &raw, sizeof raw);
    }

    void write_bytes(const void* data, std::size_t length) {
        if (length != 0) {
            std::memcpy(grow(length), data, length);
        }
    }

    /// Writes a length of `field_size` bytes (1, 2 or 4).
    void write_length(std::uint64_t length, std::size_t field_size);

    /// Leaves room for a 4-byte length to be filled in by `patch_length`.
    std::size_t reserve_length() {
        const std::size_t at = m_out->size();
        grow(4);
        return at;
    }
    /// Fills a reserved length with the bytes written after it.
    void patch_length(std::size_t at);

private:
    std::uint8_t* grow(std::size_t n) {
        const std::size_t old = m_out->size();
        m_out->resize(old + n);
        return m_out->data() + old;
    }

    std::vector<std::uint8_t>* m_out;
};

/// Reads big-endian values from received bytes. Every read is checked
/// against the end of the data first, then against the current limit: the
/// end of the member or record being read, whose overrun is reported with
/// its own text. A limit may lie past the data (a member whose length runs
/// past it): the read then fails as one beyond the data.
class Deserializer {
public:
    Deserializer(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size), m_limit(size) {}

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_size; }
    std::size_t limit() const { return m_limit; }
    std::size_t remaining() const { return m_limit - m_pos; }

    template <typename T>
    T read() {
        static_assert(is_number_v<T>, "numbers only");
        using U = detail::Uint<sizeof(T)>;
        U raw;
        std::memcpy(&raw, take(sizeof raw), sizeof raw);
        raw = detail::swap(raw);
        if constexpr (std::is_same<T, bool>::value) {
            return (raw & 1U) != 0;
        } else {
            T value;
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
    }

    /// Checks that `length` bytes are there and gives them; advances past them.
    const std::uint8_t* take(std::size_t length) {
        check(length, k_read_beyond_end);
        const std::uint8_t* at = m_data + m_pos;
        m_pos += length;
        return at;
    }

    /// Reads a length of `field_size` bytes (1, 2 or 4).
    std::uint32_t read_length(std::size_t field_size);

    /// Skips bytes within the current limit.
    void seek(std::size_t length) {
        check(length, k_seek_beyond_end);
        m_pos += length;
    }

    /// Moves to a position inside the part already checked.
    void move_to(std::size_t position) { m_pos = position; }

    /// The end of a length-delimited part that starts here: past the data
    /// fails with "invalid end position", past the enclosing part with
    /// `overrun_text`.
    std::size_t end_of(std::uint32_t length, const char* overrun_text) const;

    /// Narrows reads to [position, end) while it lives; overruns throw `text`.
    class Limit {
    public:
        Limit(Deserializer& in, std::size_t end, const char* text)
            : m_in(in), m_old_limit(in.m_limit), m_old_text(in.m_limit_text) {
            in.m_limit = end;
            in.m_limit_text = text;
        }
        ~Limit() {
            m_in.m_limit = m_old_limit;
            m_in.m_limit_text = m_old_text;
        }
        Limit(const Limit&) = delete;
        Limit& operator=(const Limit&) = delete;

    private:
        Deserializer& m_in;
        std::size_t m_old_limit;
        const char* m_old_text;
    };

private:
    void check(std::size_t length, const char* beyond_data_text) const {
        if (length > m_size - m_pos) {
            throw std::out_of_range(beyond_data_text);
        }
        if (length > m_limit - m_pos) {
            throw std::out_of_range(m_limit_text);
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_limit;
    std::size_t m_pos{0};
    const char* m_limit_text{k_read_beyond_end};
};

}  // namespace serialization
}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SERIALIZATION_SERIALIZER_H
