/*
 * Implements the primitive encodings that each Schema subclass builds its records from. Every
 * Append writes one value onto an OutputStream and answers whether it fit the format, and every
 * Extract reads one back from an InputStream as a (value, ok) pair. Integers and lengths go most
 * significant byte first, the double least significant first, strings carry a 16-bit length and
 * lists a count byte. AppendRecordHead writes the fixed start of a record that ExtractRecord in
 * the header reads back.
 */
#include "BasicFunctions/model/schema.h"

#include <cstdint>
#include <cstring>

namespace basic_functions {
namespace model {
namespace serialize {

// Append(long) writes exactly eight bytes and ExtractInt64 rebuilds a 64-bit value into a long, so
// a narrower long would lose bytes on the way back.
static_assert(sizeof(long) == 8, "records store long as a signed 64-bit integer");
static_assert(sizeof(double) == 8, "records store double as IEEE 754 binary64");

namespace {

// Reads n bytes as an unsigned integer, most significant first.
bool ReadBigEndian(InputStream& in, std::size_t n, std::uint64_t& value) {
    std::string_view bytes;
    if (!in.Read(n, bytes)) {
        return false;
    }
    // Each byte shifts the earlier ones up by eight bits; for example, the bytes 01 02 give (1 <<
    // 8) | 2 = 258.
    value = 0;
    for (const char byte : bytes) {
        value = (value << 8) | static_cast<std::uint8_t>(byte);
    }
    return true;
}

// Reads a count byte, then that many items with extract; stops at the first failure.
template <typename Item, typename Extract>
std::pair<std::vector<Item>, bool> ExtractList(InputStream& in, Extract extract) {
    // The count is a single byte, so a list holds at most 255 items, which matches kMaxListLength
    // on the writing side.
    std::uint8_t count = 0;
    if (!in.ReadByte(count)) {
        return {{}, false};
    }
    std::vector<Item> items;
    for (std::uint8_t i = 0; i < count; ++i) {
        auto item = extract(in);
        if (!item.second) {
            // Items read before the failure are still returned, together with false.
            return {std::move(items), false};
        }
        items.push_back(std::move(item.first));
    }
    return {std::move(items), true};
}

}  // namespace

bool Schema::Append(bool value, OutputStream& out) const {
    out.Put(value ? 1 : 0);
    return true;
}

bool Schema::Append(unsigned char value, OutputStream& out) const {
    out.Put(value);
    return true;
}

bool Schema::Append(unsigned short value, OutputStream& out) const {
    out.Put(static_cast<std::uint8_t>(value >> 8));
    out.Put(static_cast<std::uint8_t>(value));
    return true;
}

bool Schema::Append(long value, OutputStream& out) const {
    // Negative values keep their bit pattern; for example, -1 is written as eight FF bytes, and
    // ExtractInt64 turns those back into -1.
    const auto bits = static_cast<std::uint64_t>(value);  // two's complement
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.Put(static_cast<std::uint8_t>(bits >> shift));
    }
    return true;
}

bool Schema::Append(double value, OutputStream& out) const {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The shift starts at 0, so the lowest byte of the bit pattern is written first; ExtractDouble
    // undoes this order.
    for (int shift = 0; shift < 64; shift += 8) {
        out.Put(static_cast<std::uint8_t>(bits >> shift));
    }
    return true;
}

bool Schema::Append(const std::vector<std::string>& values, OutputStream& out) const {
    if (values.size() > kMaxListLength) {
        return false;
    }
    // The size was checked against 255 just above, so this cast cannot wrap.
    Append(static_cast<unsigned char>(values.size()), out);
    for (const std::string& value : values) {
        // The count byte and the earlier items stay in out when an item fails.
        if (!Append(value, out)) {
            return false;
        }
    }
    return true;
}

bool Schema::Append(const std::vector<long>& values, OutputStream& out) const {
    if (values.size() > kMaxListLength) {
        return false;
    }
    Append(static_cast<unsigned char>(values.size()), out);
    for (const long value : values) {
        if (!Append(value, out)) {
            return false;
        }
    }
    return true;
}

bool Schema::Append(const std::string& value, OutputStream& out) const {
    if (value.size() > kMaxStringLength) {
        return false;
    }
    // The length was checked against 65535, so the 16-bit cast keeps it; "abc" is written as 00 03
    // followed by its three bytes.
    const bool ok = Append(static_cast<unsigned short>(value.size()), out);
    out.Write(value.data(), value.size());
    return ok;
}

bool Schema::AppendRecordHead(unsigned char type_tag, unsigned char property_count, const std::string& id,
                              OutputStream& out) const {
    Append(type_tag, out);
    Append(property_count, out);
    // ExtractRecord rejects a record whose marker byte is anything other than this 0.
    Append(static_cast<unsigned char>(0), out);  // the id follows
    return Append(id, out);
}

std::pair<bool, bool> Schema::ExtractBool(InputStream& in) const {
    std::uint8_t byte = 0;
    if (!in.ReadByte(byte)) {
        return {false, false};
    }
    return {byte != 0, true};
}

std::pair<unsigned char, bool> Schema::ExtractByte(InputStream& in) const {
    std::uint8_t byte = 0;
    if (!in.ReadByte(byte)) {
        return {0, false};
    }
    return {byte, true};
}

std::pair<unsigned short, bool> Schema::ExtractUInt16(InputStream& in) const {
    std::uint64_t value = 0;
    if (!ReadBigEndian(in, 2, value)) {
        return {0, false};
    }
    // Two bytes give at most 65535, which always fits an unsigned short.
    return {static_cast<unsigned short>(value), true};
}

std::pair<long, bool> Schema::ExtractInt64(InputStream& in) const {
    std::uint64_t value = 0;
    if (!ReadBigEndian(in, 8, value)) {
        return {0, false};
    }
    // A value with its top bit set comes back negative, reversing Append(long).
    return {static_cast<long>(value), true};
}

std::pair<double, bool> Schema::ExtractDouble(InputStream& in) const {
    std::string_view bytes;
    if (!in.Read(8, bytes)) {
        return {0.0, false};
    }
    std::uint64_t bits = 0;
    // i runs from 8 down to 1, so bytes[7] enters first and ends up most significant.
    for (std::size_t i = 8; i > 0; --i) {
        bits = (bits << 8) | static_cast<std::uint8_t>(bytes[i - 1]);  // least significant first
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return {value, true};
}

std::pair<std::string, bool> Schema::ExtractString(InputStream& in) const {
    const auto length = ExtractUInt16(in);
    if (!length.second) {
        return {std::string(), false};
    }
    // Allocates only once the bytes are known to be there.
    std::string_view bytes;
    if (!in.Read(length.first, bytes)) {
        return {std::string(), false};
    }
    return {std::string(bytes), true};
}

std::pair<std::vector<std::string>, bool> Schema::ExtractStringArray(InputStream& in) const {
    return ExtractList<std::string>(in, [this](InputStream& stream) { return ExtractString(stream); });
}

std::pair<std::vector<long>, bool> Schema::ExtractIntegerArray(InputStream& in) const {
    return ExtractList<long>(in, [this](InputStream& stream) { return ExtractInt64(stream); });
}

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions
