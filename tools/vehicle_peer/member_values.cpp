/*
 * Turns the text of peer commands into values: hexadecimal to bytes and back, checked numbers, and
 * MEMBER=VALUE words grouped into list entries. Each parser checks the characters itself before
 * converting, so signs, spaces or prefixes that std::from_chars or strtod would accept or skip are
 * refused. Output parameters are written only on success.
 */
#include "vehicle_peer/member_values.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace zul {
namespace vehicle_peer {

namespace {

// The empty remainder counts as no digits, so empty text and a bare "-" are refused.
bool AllDigits(const std::string& text, std::size_t from, int base) {
    if (from >= text.size()) {
        return false;
    }
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (base == 16 ? !std::isxdigit(c) : !std::isdigit(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string HexText(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so 0xA5 gives "a5".
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0x0F]);
    }
    return text;
}

bool ParseHex(const std::string& text, Bytes& bytes) {
    // Empty text is let through separately because AllDigits refuses it; it parses as no bytes.
    if (text.size() % 2 != 0 || (!text.empty() && !AllDigits(text, 0, 16))) {
        return false;
    }
    Bytes parsed(text.size() / 2);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        // The result is unchecked: the digits were verified, and two hexadecimal digits never
        // exceed 255.
        std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, parsed[i], 16);
    }
    bytes = std::move(parsed);
    return true;
}

bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    // Needs more than two characters, so "0x" alone is read as decimal and refused at the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t from = hex ? 2 : 0;
    if (!AllDigits(text, from, hex ? 16 : 10)) {
        return false;
    }
    std::uint64_t number = 0;
    const auto read = std::from_chars(text.data() + from, text.data() + text.size(), number, hex ? 16 : 10);
    // std::from_chars reports values above 2^64-1 as out of range; `max` narrows further, e.g. 256
    // fails for 255.
    if (read.ec != std::errc() || number > max) {
        return false;
    }
    value = number;
    return true;
}

bool ParseSigned(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& value) {
    // Only a leading '-' is skipped for the digit check; "+5" fails.
    if (!AllDigits(text, !text.empty() && text[0] == '-' ? 1 : 0, 10)) {
        return false;
    }
    std::int64_t number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    if (read.ec != std::errc() || number < min || number > max) {
        return false;
    }
    value = number;
    return true;
}

bool ParseReal(const std::string& text, double& value) {
    // strtod would skip leading whitespace.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    // strtod sets errno only on error, so an old value must be cleared.
    errno = 0;
    const double number = std::strtod(text.c_str(), &end);
    // Refuses trailing text, out-of-range results, and "inf" or "nan", which strtod accepts.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(number)) {
        return false;
    }
    value = number;
    return true;
}

std::string ParseAssignments(const std::vector<std::string>& words, Assignments& members) {
    Assignments parsed;
    for (const auto& word : words) {
        const auto equals = word.find('=');
        // Equals at 0 means an empty name; an empty value is allowed, and later '=' stay in the
        // value: "a=b=c" gives ("a", "b=c").
        if (equals == std::string::npos || equals == 0) {
            return "\"" + word + "\" is not MEMBER=VALUE";
        }
        parsed.emplace_back(word.substr(0, equals), word.substr(equals + 1));
    }
    members = std::move(parsed);
    return {};
}

std::string ParseEntries(const std::vector<std::string>& words, std::vector<Assignments>& entries) {
    std::vector<Assignments> parsed;
    std::vector<std::string> entry;
    // Past the last word, the list's end closes the last entry as a "/" does.
    for (std::size_t i = 0; !words.empty() && i <= words.size(); ++i) {
        // For {"a=1", "/", "-"}: i=1 closes entry 1 with a=1, and i=3 closes entry 2, which is
        // empty.
        if (i < words.size() && words[i] != "/") {
            entry.push_back(words[i]);
            continue;
        }
        const std::string which = "entry " + std::to_string(parsed.size() + 1);
        if (entry.empty()) {
            return which + " is empty (\"-\" is an entry with no members)";
        }
        Assignments members;
        // "-" with other words goes to ParseAssignments and fails there for lacking '='.
        if (entry.size() != 1 || entry.front() != "-") {
            const std::string error = ParseAssignments(entry, members);
            if (!error.empty()) {
                return which + ": " + error;
            }
        }
        parsed.push_back(std::move(members));
        entry.clear();
    }
    entries = std::move(parsed);
    return {};
}

}  // namespace vehicle_peer
}  // namespace zul
