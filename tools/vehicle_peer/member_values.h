#ifndef ZUL_VEHICLE_PEER_MEMBER_VALUES_H
#define ZUL_VEHICLE_PEER_MEMBER_VALUES_H

// Record members as the peer's commands write them and its output shows
// them: numbers and enumerations in decimal (or 0x hexadecimal), bools as
// true/false, strings as they stand, lists comma-separated, byte arrays as
// hexadecimal. A command names members as MEMBER=VALUE words, and the
// entries of a list with "/" between two; "-" is an entry with no members.

#include "com/serialization/optional.h"
#include "com/serialization/tlv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zul {
namespace vehicle_peer {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;
/// Members by name, each with the text of its value.
using Assignments = std::vector<std::pair<std::string, std::string>>;

/// Bytes as lower-case hexadecimal, two digits each.
std::string HexText(const std::uint8_t* data, std::size_t size);
inline std::string HexText(const Bytes& bytes) {
    return HexText(bytes.data(), bytes.size());
}
/// Hexadecimal text (an even number of digits) as bytes; false when it is not.
bool ParseHex(const std::string& text, Bytes& bytes);

/// A whole unsigned number of at most `max`: decimal, or hexadecimal after "0x".
bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& value);
/// A whole number within [min, max], decimal.
bool ParseSigned(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& value);
/// A finite decimal number.
bool ParseReal(const std::string& text, double& value);

/// MEMBER=VALUE words as pairs; what is wrong, empty when every word is one.
std::string ParseAssignments(const std::vector<std::string>& words, Assignments& members);
/// The entries of a list: MEMBER=VALUE words, "/" between two entries, "-"
/// for an entry with no members; no words for no entries. What is wrong,
/// empty when the words are such a list.
std::string ParseEntries(const std::vector<std::string>& words, std::vector<Assignments>& entries);

template <typename T>
struct is_byte_array : std::false_type {};
template <std::size_t N>
struct is_byte_array<std::array<unsigned char, N>> : std::true_type {};

template <typename T>
struct is_reference_record : std::false_type {};
template <typename Kind>
struct is_reference_record<ac::com::someip::serialization::Reference_record<Kind>> : std::true_type {};

/// Reads one value of a record member from `text`; an empty result means
/// success, otherwise it says what is wrong with the text.
template <typename T>
std::string ParseValue(const std::string& text, T& value) {
    if constexpr (std::is_same<T, bool>::value) {
        if (text == "true" || text == "1") {
            value = true;
        } else if (text == "false" || text == "0") {
            value = false;
        } else {
            return "\"" + text + "\" is not true or false";
        }
        return {};
    } else if constexpr (std::is_enum<T>::value) {
        using U = std::underlying_type_t<T>;
        U number{};
        const std::string error = ParseValue(text, number);
        value = static_cast<T>(number);
        return error;
    } else if constexpr (std::is_floating_point<T>::value) {
        double number = 0;
        if (!ParseReal(text, number) || std::fabs(number) > static_cast<double>(std::numeric_limits<T>::max())) {
            return "\"" + text + "\" is not a number";
        }
        value = static_cast<T>(number);
        return {};
    } else if constexpr (std::is_integral<T>::value && std::is_unsigned<T>::value) {
        std::uint64_t number = 0;
        if (!ParseUnsigned(text, std::numeric_limits<T>::max(), number)) {
            return "\"" + text + "\" is not a number from 0 to " + std::to_string(std::numeric_limits<T>::max());
        }
        value = static_cast<T>(number);
        return {};
    } else if constexpr (std::is_integral<T>::value) {
        std::int64_t number = 0;
        if (!ParseSigned(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), number)) {
            return "\"" + text + "\" is not a number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                   std::to_string(std::numeric_limits<T>::max());
        }
        value = static_cast<T>(number);
        return {};
    } else if constexpr (std::is_same<T, std::string>::value) {
        value = text;
        return {};
    } else if constexpr (is_byte_array<T>::value) {
        Bytes bytes;
        if (!ParseHex(text, bytes) || bytes.size() != value.size()) {
            return "\"" + text + "\" is not " + std::to_string(value.size()) + " bytes in hexadecimal";
        }
        std::copy(bytes.begin(), bytes.end(), value.begin());
        return {};
    } else if constexpr (is_reference_record<T>::value) {
        return "a reference record cannot be set";
    } else {
        // A list: elements separated by commas, none for an empty text.
        value.clear();
        std::size_t begin = 0;
        while (begin < text.size()) {
            std::size_t end = text.find(',', begin);
            if (end == std::string::npos) {
                end = text.size();
            }
            typename T::value_type element{};
            const std::string error = ParseValue(text.substr(begin, end - begin), element);
            if (!error.empty()) {
                return error;
            }
            value.push_back(element);
            begin = end + 1;
        }
        return {};
    }
}

/// One value of a record member as JSON.
template <typename T>
Json JsonValue(const T& value) {
    if constexpr (std::is_enum<T>::value) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_arithmetic<T>::value || std::is_same<T, std::string>::value) {
        return value;
    } else if constexpr (is_byte_array<T>::value) {
        return HexText(value.data(), value.size());
    } else if constexpr (is_reference_record<T>::value) {
        return Json{{"value0", value.value0},
                    {"value1", value.value1},
                    {"value2", value.value2},
                    {"value3", HexText(value.value3.data(), value.value3.size())}};
    } else {
        Json list = Json::array();
        for (const auto& element : value) {
            list.push_back(JsonValue(element));
        }
        return list;
    }
}

/// Sets `member` from `text`; the member stays as it was when the text does not fit.
template <typename T>
std::string ParseMember(const std::string& text, eb::com::optional<T>& member) {
    T value{};
    const std::string error = ParseValue(text, value);
    if (error.empty()) {
        member = std::move(value);
    }
    return error;
}

}  // namespace vehicle_peer
}  // namespace zul

// Member by member through a record's list M(data id, wire type, type, name):
// ZUL_PEER_ASSIGN inside a function with `record`, `member` and `text` that
// returns a std::string; ZUL_PEER_JSON inside one with `record` and `object`.
#define ZUL_PEER_ASSIGN(id, wt, Type, name)                         \
    if (member == #name) {                                          \
        return ::zul::vehicle_peer::ParseMember(text, record.name); \
    }
#define ZUL_PEER_JSON(id, wt, Type, name)                             \
    if (record.name.has_value()) {                                    \
        object[#name] = ::zul::vehicle_peer::JsonValue(*record.name); \
    }

#endif  // ZUL_VEHICLE_PEER_MEMBER_VALUES_H
