#ifndef AC_COM_SOMEIP_SERIALIZATION_TLV_H
#define AC_COM_SOMEIP_SERIALIZATION_TLV_H

#include "com/serialization/optional.h"
#include "com/serialization/serializer.h"
#include "com/serialization/structure_tag.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace ac {
namespace com {
namespace someip {
namespace serialization {

/// Bytes of the length field that follows a tag of this wire type.
constexpr std::size_t length_field_size(unsigned wire_type) {
    return wire_type < 4    ? 0
           : wire_type == 4 ? k_config.struct_length_field_size
           : wire_type == 5 ? 1
           : wire_type == 6 ? 2
                            : 4;
}

/// Bytes of a value of wire type 0 to 3.
constexpr std::size_t fixed_value_size(unsigned wire_type) {
    return std::size_t{1} << wire_type;
}

/// Three 16-bit numbers and a 16-byte array with plain (tagless) members;
/// `Kind` keeps the reference types of one layout apart.
template <typename Kind>
struct Reference_record {
    std::uint16_t value0{};
    std::uint16_t value1{};
    std::uint16_t value2{};
    std::array<unsigned char, 16> value3{};

    friend bool operator==(const Reference_record& a, const Reference_record& b) {
        return a.value0 == b.value0 && a.value1 == b.value1 && a.value2 == b.value2 && a.value3 == b.value3;
    }
    friend bool operator!=(const Reference_record& a, const Reference_record& b) { return !(a == b); }
};

/// How one member type is measured, written and read as a TLV value.
/// `read` runs with the reader limited to the member's length.
template <typename T, typename = void>
struct Tlv_value;

template <typename T>
struct Tlv_value<T, std::enable_if_t<is_number_v<T>>> {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "1, 2, 4 or 8 bytes");
    static constexpr unsigned wire_type = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
    static std::size_t size(const T&) { return sizeof(T); }
    static void write(Serializer& out, const T& value) { out.write(value); }
    static void read(Deserializer& in, std::size_t, T& value) { value = in.read<T>(); }
};

template <>
struct Tlv_value<std::string> {
    static constexpr unsigned wire_type = 7;
    static std::size_t size(const std::string& value) { return value.size(); }
    static void write(Serializer& out, const std::string& value) { out.write_bytes(value.data(), value.size()); }
    static void read(Deserializer& in, std::size_t length, std::string& value) {
        const std::uint8_t* bytes = in.take(length);
        value.assign(reinterpret_cast<const char*>(bytes), length);
    }
};

template <std::size_t N>
struct Tlv_value<std::array<unsigned char, N>> {
    static constexpr unsigned wire_type = 7;
    static std::size_t size(const std::array<unsigned char, N>&) { return N; }
    static void write(Serializer& out, const std::array<unsigned char, N>& value) { out.write_bytes(value.data(), N); }
    static void read(Deserializer& in, std::size_t, std::array<unsigned char, N>& value) {
        std::memcpy(value.data(), in.take(N), N);
    }
};

template <typename E>
struct Tlv_value<std::vector<E>, std::enable_if_t<is_number_v<E>>> {
    static constexpr unsigned wire_type = 7;
    static std::size_t size(const std::vector<E>& value) { return value.size() * sizeof(E); }
    static void write(Serializer& out, const std::vector<E>& value) {
        for (const E& element : value) {
            out.write(element);
        }
    }
    // Elements until the length is used up; a partial element overruns it.
    // Room only for what was received: the length may run past the data.
    static void read(Deserializer& in, std::size_t length, std::vector<E>& value) {
        value.reserve(std::min(length, in.size() - in.position()) / sizeof(E));
        while (in.remaining() != 0) {
            value.push_back(in.read<E>());
        }
    }
};

template <typename Kind>
struct Tlv_value<Reference_record<Kind>> {
    static constexpr unsigned wire_type = 7;
    static constexpr std::size_t k_array_size = 16;
    static std::size_t size(const Reference_record<Kind>&) { return 3 * 2 + 4 + k_array_size; }
    static void write(Serializer& out, const Reference_record<Kind>& value) {
        out.write(value.value0);
        out.write(value.value1);
        out.write(value.value2);
        out.write(static_cast<std::uint32_t>(k_array_size));
        out.write_bytes(value.value3.data(), k_array_size);
    }
    static void read(Deserializer& in, std::size_t, Reference_record<Kind>& value) {
        value.value0 = in.read<std::uint16_t>();
        value.value1 = in.read<std::uint16_t>();
        value.value2 = in.read<std::uint16_t>();
        const std::uint32_t inner = in.read<std::uint32_t>();
        if (inner < k_array_size) {
            throw std::out_of_range(k_inner_length_too_small);
        }
        std::memcpy(value.value3.data(), in.take(k_array_size), k_array_size);
        in.seek(inner - k_array_size);
    }
};

/// Whether a table's wire type fits the member's type: 4 to 7 all carry a length.
template <typename T>
constexpr bool wire_type_fits(unsigned wire_type) {
    return Tlv_value<T>::wire_type == wire_type || (Tlv_value<T>::wire_type >= 4 && wire_type >= 4 && wire_type <= 7);
}

/// Visitor: the encoded size of a record's present members.
class Size_accumulator {
public:
    template <typename T>
    void operator()(const eb::com::optional<T>& member, const Structure_tag& tag) {
        if (member.has_value()) {
            m_size += 2 + length_field_size(tag.wire_type()) + Tlv_value<T>::size(*member);
        }
    }
    std::uint64_t size() const { return m_size; }

private:
    std::uint64_t m_size{0};
};

/// Visitor: writes each present member as tag, length (wire types 4 to 7) and value.
class Serialize_dispatcher {
public:
    explicit Serialize_dispatcher(Serializer& out) : m_out(out) {}

    template <typename T>
    void operator()(const eb::com::optional<T>& member, const Structure_tag& tag) {
        if (!member.has_value()) {
            return;
        }
        m_out.write(tag.first);
        m_out.write(tag.second);
        const unsigned wire_type = tag.wire_type();
        if (wire_type >= 4) {
            m_out.write_length(Tlv_value<T>::size(*member), length_field_size(wire_type));
        }
        Tlv_value<T>::write(m_out, *member);
    }

private:
    Serializer& m_out;
};

/// Visitor: seeks each member's tag within the record [position, record end)
/// and reads it. Every length is held to the part that encloses it before
/// anything is read, so a crafted length fails instead of reading on into
/// the next record or allocating what was never sent; one that runs past the
/// data fails on the read, as a read beyond the data.
class Deserialize_dispatcher {
public:
    Deserialize_dispatcher(Deserializer& in, std::size_t record_end, Tag_range tags)
        : m_in(in), m_record_end(record_end), m_tags(tags) {}

    template <typename T>
    void operator()(eb::com::optional<T>& member, const Structure_tag& tag) {
        for (;;) {
            const std::size_t tag_position = m_in.position();
            if (tag_position >= m_record_end) {
                return;
            }
            Structure_tag found{};
            {
                Deserializer::Limit record(m_in, m_record_end, k_record_length_too_small);
                found.first = m_in.read<std::uint8_t>();
                found.second = m_in.read<std::uint8_t>();
            }
            const std::uint16_t data_id = found.data_id();
            const unsigned wire_type = found.wire_type();
            if (data_id == tag.data_id()) {
                read_member(member, tag, wire_type);
                return;
            }
            if (in_table(data_id)) {
                // A later member of this record: the sought one is absent.
                m_in.move_to(tag_position);
                return;
            }
            skip_value(wire_type);
        }
    }

private:
    template <typename T>
    void read_member(eb::com::optional<T>& member, const Structure_tag& tag, unsigned wire_type) {
        const unsigned expected = tag.wire_type();
        if (expected >= 4 ? wire_type < 4 : wire_type != expected) {
            throw std::runtime_error(k_invalid_wire_type);
        }
        const std::size_t member_end = member_end_for(wire_type);
        Deserializer::Limit limit(m_in, member_end, k_record_length_too_small);
        Tlv_value<T>::read(m_in, member_end - m_in.position(), member.emplace());
        m_in.seek(member_end - m_in.position());
    }

    void skip_value(unsigned wire_type) {
        const std::size_t end = member_end_for(wire_type);
        Deserializer::Limit record(m_in, m_record_end, k_record_length_too_small);
        m_in.seek(end - m_in.position());
    }

    // A member that ends past the record fails here, one that ends past the
    // data when its value is read or skipped: as a read or seek beyond the
    // data, which comes first.
    std::size_t member_end_for(unsigned wire_type) {
        Deserializer::Limit record(m_in, m_record_end, k_record_length_too_small);
        std::uint32_t length;
        if (wire_type < 4) {
            length = static_cast<std::uint32_t>(fixed_value_size(wire_type));
        } else {
            length = m_in.read_length(length_field_size(wire_type));
        }
        const std::size_t end = m_in.position() + length;
        if (end <= m_in.size() && end > m_record_end) {
            throw std::out_of_range(k_record_length_too_small);
        }
        return end;
    }

    bool in_table(std::uint16_t data_id) const {
        for (const Structure_tag* it = m_tags.first; it != m_tags.second; ++it) {
            if (it->data_id() == data_id) {
                return true;
            }
        }
        return false;
    }

    Deserializer& m_in;
    std::size_t m_record_end;
    Tag_range m_tags;
};

/// Encoded size of one record's members (its 4-byte length not counted).
template <typename R>
std::uint64_t record_size(const R& record) {
    Size_accumulator size;
    record.visit(size);
    return size.size();
}

/// Writes one record: its 4-byte length, then its present members.
template <typename R>
void serialize_record(Serializer& out, const R& record) {
    out.write_length(record_size(record), k_config.struct_length_field_size);
    Serialize_dispatcher write(out);
    record.visit(write);
}

/// Reads the members of one record that ends at `record_end`, then skips what is left of it.
template <typename R>
void deserialize_record(Deserializer& in, std::size_t record_end, R& record) {
    const Tag_range tags = R::get_tlv_tags();
    if (tags.first == tags.second) {
        throw std::logic_error(k_no_tag_list);
    }
    Deserialize_dispatcher read(in, record_end, tags);
    record.visit(read);
    in.move_to(record_end);
}

/// A field value: the array's 4-byte length, then each record with its length.
template <typename R>
void serialize_field_value(Serializer& out, const std::vector<R>& value,
                           const Serialization_config& config = k_config) {
    if (config.array_length_field_size == 0) {
        throw std::invalid_argument(k_array_length_field_missing);
    }
    std::uint64_t total = 0;
    for (const R& record : value) {
        total += 4 + record_size(record);
    }
    out.bytes().reserve(out.size() + config.array_length_field_size + static_cast<std::size_t>(total));
    out.write_length(total, config.array_length_field_size);
    for (const R& record : value) {
        serialize_record(out, record);
    }
}

/// Reads a field value into `value`, which is replaced. Any failure throws
/// a standard exception with the wire format's text.
template <typename R>
void deserialize_field_value(Deserializer& in, std::vector<R>& value) {
    value.clear();
    const std::uint32_t length = in.read<std::uint32_t>();
    const std::size_t array_end = in.end_of(length, k_record_length_too_small);
    Deserializer::Limit array(in, array_end, k_record_length_too_small);
    while (in.position() < array_end) {
        const std::uint32_t record_length = in.read<std::uint32_t>();
        const std::size_t record_end = in.end_of(record_length, k_record_length_too_small);
        value.emplace_back();
        deserialize_record(in, record_end, value.back());
    }
}

template <typename R>
std::vector<std::uint8_t> encode_field_value(const std::vector<R>& value) {
    std::vector<std::uint8_t> bytes;
    Serializer out(bytes);
    serialize_field_value(out, value);
    return bytes;
}

template <typename R>
std::vector<R> decode_field_value(const std::uint8_t* data, std::size_t size) {
    std::vector<R> value;
    Deserializer in(data, size);
    deserialize_field_value(in, value);
    return value;
}

/// Whether T has a tag table, i.e. is a TLV record type.
template <typename T, typename = void>
struct is_tlv_record : std::false_type {};
template <typename T>
struct is_tlv_record<T, std::void_t<decltype(T::get_tlv_tags())>> : std::true_type {};

/// Whether T is a field value: a vector of TLV records.
template <typename T>
struct is_tlv_vector : std::false_type {};
template <typename R>
struct is_tlv_vector<std::vector<R>> : is_tlv_record<R> {};

}  // namespace serialization
}  // namespace someip
}  // namespace com
}  // namespace ac

// A TLV record type described once by a list of members
// M(data id, wire type, type, name), in member order:
//   #define MY_RECORD_MEMBERS(M) M(0, 2, std::uint32_t, id) M(1, 0, bool, isActivated)
//   ZUL_TLV_RECORD(DT_my_struct, MY_RECORD_MEMBERS)
// gives the optional members, the static tag table `get_tlv_tags()` and
// `visit`, which hands each member with its tag to a visitor.
#define ZUL_TLV_MEMBER_DECLARE(id, wt, Type, name) ::eb::com::optional<Type> name;
#define ZUL_TLV_MEMBER_TAG(id, wt, Type, name) ::ac::com::someip::serialization::make_tag(wt, id),
#define ZUL_TLV_MEMBER_VISIT(id, wt, Type, name) visitor(name, *tag++);
#define ZUL_TLV_MEMBER_EQUAL(id, wt, Type, name) &&a.name == b.name
#define ZUL_TLV_MEMBER_CHECK(id, wt, Type, name)                                                      \
    static_assert(::ac::com::someip::serialization::wire_type_fits<Type>(wt), "wire type of " #name); \
    static_assert((id) < 4096, "data id of " #name);

#define ZUL_TLV_RECORD(Name, MEMBERS)                                                                            \
    struct Name {                                                                                                \
        MEMBERS(ZUL_TLV_MEMBER_DECLARE)                                                                          \
        MEMBERS(ZUL_TLV_MEMBER_CHECK)                                                                            \
        static ::ac::com::someip::serialization::Tag_range get_tlv_tags() {                                      \
            static const ::ac::com::someip::serialization::Structure_tag tags[] = {MEMBERS(ZUL_TLV_MEMBER_TAG)}; \
            return {std::begin(tags), std::end(tags)};                                                           \
        }                                                                                                        \
        template <typename V>                                                                                    \
        void visit(V& visitor) {                                                                                 \
            const ::ac::com::someip::serialization::Structure_tag* tag = get_tlv_tags().first;                   \
            MEMBERS(ZUL_TLV_MEMBER_VISIT)                                                                        \
        }                                                                                                        \
        template <typename V>                                                                                    \
        void visit(V& visitor) const {                                                                           \
            const ::ac::com::someip::serialization::Structure_tag* tag = get_tlv_tags().first;                   \
            MEMBERS(ZUL_TLV_MEMBER_VISIT)                                                                        \
        }                                                                                                        \
        friend bool operator==(const Name& a, const Name& b) { return true MEMBERS(ZUL_TLV_MEMBER_EQUAL); }      \
        friend bool operator!=(const Name& a, const Name& b) { return !(a == b); }                               \
    };

#endif  // AC_COM_SOMEIP_SERIALIZATION_TLV_H
