/*
 * Encodes and decodes values that carry no TLV tags, picking each type's code at compile time
 * through the Plain_value specializations. Vectors, arrays and maps pass their body to
 * write_with_length or read_with_length, which put a 4-byte length in front of it. On reading,
 * those helpers also keep the body inside that length with a Deserializer::Limit. Records built by
 * ZUL_PLAIN_RECORD are recognized by their k_plain_length_field and walked member by member with
 * Plain_writer and Plain_reader.
 */
#ifndef AC_COM_SOMEIP_SERIALIZATION_PLAIN_H
#define AC_COM_SOMEIP_SERIALIZATION_PLAIN_H

#include "com/serialization/serializer.h"
#include "com/serialization/tlv.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace ac {
namespace com {
namespace someip {
namespace serialization {

/// How a value without tags is written and read: numbers in their width;
/// strings, vectors, arrays and maps after a 4-byte length in bytes; plain
/// records member by member, after a 4-byte length when they have one.
template <typename T, typename = void>
struct Plain_value;

template <typename T>
struct Plain_value<T, std::enable_if_t<is_number_v<T>>> {
    static void write(Serializer& out, const T& value) { out.write(value); }
    static void read(Deserializer& in, T& value) { value = in.read<T>(); }
};

namespace detail {

/// Writes the 4-byte length of whatever `body` writes before it.
template <typename F>
void write_with_length(Serializer& out, F&& body) {
    // reserve_length puts four placeholder bytes at `at`, and patch_length stores the size minus
    // at minus 4: with at 10 and a body of 6 bytes the size is 20, so 6 is written.
    const std::size_t at = out.reserve_length();
    body();
    out.patch_length(at);
}

/// Reads a 4-byte length and runs `body` limited to that many bytes; the
/// surplus is skipped.
template <typename F>
void read_with_length(Deserializer& in, F&& body) {
    const std::uint32_t length = in.read<std::uint32_t>();
    // end_of throws when the length runs past the data or past an enclosing limit, so a nested
    // value cannot claim bytes of its parent.
    const std::size_t end = in.end_of(length, k_record_length_too_small);
    {
        // The limit ends with this block, also when body throws, so the caller's own limit is in
        // force again before the position moves.
        Deserializer::Limit limit(in, end, k_record_length_too_small);
        body(end);
    }
    // Jumps over any bytes of the length that body left unread, so the next value starts exactly
    // at end.
    in.move_to(end);
}

}  // namespace detail

template <>
struct Plain_value<std::string> {
    static void write(Serializer& out, const std::string& value) {
        // With k_config's 4-byte string length field this matches the uint32 length that read
        // expects; the length counts bytes and no terminator is written.
        out.write_length(value.size(), k_config.string_length_field_size);
        out.write_bytes(value.data(), value.size());
    }
    static void read(Deserializer& in, std::string& value) {
        const std::uint32_t length = in.read<std::uint32_t>();
        // take checks against the data and the current limit, so inside a container a string
        // running past the container's end throws that container's text.
        const std::uint8_t* bytes = in.take(length);
        value.assign(reinterpret_cast<const char*>(bytes), length);
    }
};

template <typename E>
struct Plain_value<std::vector<E>> {
    static void write(Serializer& out, const std::vector<E>& value) {
        detail::write_with_length(out, [&] {
            for (const E& element : value) {
                Plain_value<E>::write(out, element);
            }
        });
    }
    static void read(Deserializer& in, std::vector<E>& value) {
        value.clear();
        detail::read_with_length(in, [&](std::size_t end) {
            while (in.position() < end) {
                const std::size_t before = in.position();
                value.emplace_back();
                Plain_value<E>::read(in, value.back());
                // An element that consumed nothing stays appended as the last element;
                // read_with_length then moves past the rest.
                if (in.position() == before) {
                    break;  // elements of no bytes: the rest would never end
                }
            }
        });
    }
};

template <typename E, std::size_t N>
struct Plain_value<std::array<E, N>> {
    static void write(Serializer& out, const std::array<E, N>& value) {
        detail::write_with_length(out, [&] {
            for (const E& element : value) {
                Plain_value<E>::write(out, element);
            }
        });
    }
    // Exactly N elements are read whatever the length says: too few bytes throw at the limit,
    // extra ones are skipped. For array<uint16_t, 3> the writer puts length 6, then 6 bytes.
    static void read(Deserializer& in, std::array<E, N>& value) {
        detail::read_with_length(in, [&](std::size_t) {
            for (E& element : value) {
                Plain_value<E>::read(in, element);
            }
        });
    }
};

template <>
struct Plain_value<std::map<std::string, std::string>> {
    using Map = std::map<std::string, std::string>;
    static void write(Serializer& out, const Map& value) {
        detail::write_with_length(out, [&] {
            for (const auto& entry : value) {
                Plain_value<std::string>::write(out, entry.first);
                Plain_value<std::string>::write(out, entry.second);
            }
        });
    }
    static void read(Deserializer& in, Map& value) {
        value.clear();
        detail::read_with_length(in, [&](std::size_t end) {
            while (in.position() < end) {
                std::string key;
                std::string item;
                Plain_value<std::string>::read(in, key);
                Plain_value<std::string>::read(in, item);
                // A key seen twice keeps the item read last; a key or item that crosses end throws
                // at the limit.
                value[std::move(key)] = std::move(item);
            }
        });
    }
};

namespace detail {

// Visitor for a record's const visit: each member is written through the Plain_value of its own
// static type.
class Plain_writer {
public:
    explicit Plain_writer(Serializer& out) : m_out(out) {}
    template <typename T>
    void operator()(const T& member) {
        Plain_value<T>::write(m_out, member);
    }

private:
    Serializer& m_out;
};

class Plain_reader {
public:
    explicit Plain_reader(Deserializer& in) : m_in(in) {}
    template <typename T>
    void operator()(T& member) {
        Plain_value<T>::read(m_in, member);
    }

private:
    Deserializer& m_in;
};

template <typename T, typename = void>
struct is_plain_record : std::false_type {};
// Any type with a static k_plain_length_field counts as a plain record; the flag's value only
// chooses the framing.
template <typename T>
struct is_plain_record<T, std::void_t<decltype(T::k_plain_length_field)>> : std::true_type {};

}  // namespace detail

template <typename T>
struct Plain_value<T, std::enable_if_t<detail::is_plain_record<T>::value>> {
    static void write(Serializer& out, const T& value) {
        detail::Plain_writer writer(out);
        // Without a length the members lie back to back and reading stops right after the last
        // one, so both sides need the same members; with one, extra bytes are skipped.
        if (T::k_plain_length_field) {
            detail::write_with_length(out, [&] { value.visit(writer); });
        } else {
            value.visit(writer);
        }
    }
    static void read(Deserializer& in, T& value) {
        detail::Plain_reader reader(in);
        if (T::k_plain_length_field) {
            detail::read_with_length(in, [&](std::size_t) { value.visit(reader); });
        } else {
            value.visit(reader);
        }
    }
};

/// Any value as a method argument, result or event payload: a vector of
/// TLV records as a field value, everything else plain.
template <typename T>
void write_payload(Serializer& out, const T& value) {
    // if constexpr keeps the other branch uninstantiated: a TLV record element has no Plain_value,
    // and a non-vector has no field-value form.
    if constexpr (is_tlv_vector<T>::value) {
        serialize_field_value(out, value);
    } else {
        Plain_value<T>::write(out, value);
    }
}

template <typename T>
void read_payload(Deserializer& in, T& value) {
    if constexpr (is_tlv_vector<T>::value) {
        deserialize_field_value(in, value);
    } else {
        Plain_value<T>::read(in, value);
    }
}

}  // namespace serialization
}  // namespace someip
}  // namespace com
}  // namespace ac

// A record without tags, every member present, described once by
// M(type, name) in member order. WITH_LENGTH true puts a 4-byte length in
// front of the members (a record), false writes them back to back (a
// method's output).
#define ZUL_PLAIN_MEMBER_DECLARE(Type, name) Type name{};
#define ZUL_PLAIN_MEMBER_VISIT(Type, name) visitor(name);
// Expands to a chain appended after `true`, so a record without members compares equal.
#define ZUL_PLAIN_MEMBER_EQUAL(Type, name) &&a.name == b.name

// The const visit lets Plain_writer read members and the non-const one lets Plain_reader assign
// them; each member starts value-initialized.
#define ZUL_PLAIN_RECORD(Name, WITH_LENGTH, MEMBERS)                                                          \
    struct Name {                                                                                             \
        MEMBERS(ZUL_PLAIN_MEMBER_DECLARE)                                                                     \
        static constexpr bool k_plain_length_field = WITH_LENGTH;                                             \
        template <typename V>                                                                                 \
        void visit(V& visitor) {                                                                              \
            MEMBERS(ZUL_PLAIN_MEMBER_VISIT)                                                                   \
        }                                                                                                     \
        template <typename V>                                                                                 \
        void visit(V& visitor) const {                                                                        \
            MEMBERS(ZUL_PLAIN_MEMBER_VISIT)                                                                   \
        }                                                                                                     \
        friend bool operator==(const Name& a, const Name& b) { return true MEMBERS(ZUL_PLAIN_MEMBER_EQUAL); } \
        friend bool operator!=(const Name& a, const Name& b) { return !(a == b); }                            \
    };

#endif  // AC_COM_SOMEIP_SERIALIZATION_PLAIN_H
