/*
 * Bridges Uuid to libuuid. Parse validates the text through uuid_parse_range and records which hex
 * digits were upper case; ToString prints lower case and then restores those digits, so a parsed
 * text comes back unchanged. MakeV4 and MakeV5 leave the mask zero, so their text is all lower
 * case.
 */
#include "ara/rest/uuid.h"

#include <stdexcept>
#include <uuid/uuid.h>

namespace ara {
namespace rest {
namespace {

// RFC 4122 appendix C: the URL namespace 6ba7b811-9dad-11d1-80b4-00c04fd430c8.
const Uuid::Bytes kUrlNamespace{0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

constexpr std::size_t kTextLength = 36;

// These are the dash positions of the 36-character text; skipping them numbers the 32 hex digits 0
// to 31, one bit each in the 32-bit case mask.
bool IsSeparator(std::size_t position) {
    return position == 8 || position == 13 || position == 18 || position == 23;
}

}  // namespace

Uuid::Uuid() noexcept : m_bytes{} {}

Uuid::Uuid(const Bytes& bytes) noexcept : m_bytes(bytes) {}

Uuid::Uuid(const std::string& text) : m_bytes{} {
    const std::optional<Uuid> parsed = Parse(text);
    if (!parsed) {
        // The text is cut to 64 characters to keep the exception message bounded.
        throw std::invalid_argument("not a UUID text: \"" + text.substr(0, 64) + "\"");
    }
    m_bytes = parsed->m_bytes;
}

std::optional<Uuid> Uuid::Parse(const std::string& text) noexcept {
    // uuid_parse_range checks the length and every character, and it stops
    // at the end of the range, so an embedded NUL is refused as a bad digit.
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    Uuid uuid;
    if (uuid_parse_range(text.data(), text.data() + text.size(), uuid.m_bytes.data()) != 0) {
        return std::nullopt;
    }
    // digit counts hex digits only, so "ABCDEF01-…" sets bits 0 to 5.
    unsigned digit = 0;
    for (std::size_t i = 0; i < kTextLength; ++i) {
        if (IsSeparator(i)) {
            continue;
        }
        if (text[i] >= 'A' && text[i] <= 'F') {
            uuid.m_upper_digits |= 1u << digit;
        }
        ++digit;
    }
    return uuid;
}

Uuid Uuid::MakeV4() noexcept {
    Uuid uuid;
    uuid_generate_random(uuid.m_bytes.data());
    return uuid;
}

Uuid Uuid::MakeV5(const std::string& name) noexcept {
    Uuid uuid;
    uuid_generate_sha1(uuid.m_bytes.data(), kUrlNamespace.data(), name.data(), name.size());
    return uuid;
}

std::string Uuid::ToString() const {
    char text[UUID_STR_LEN];
    uuid_unparse_lower(m_bytes.data(), text);
    if (m_upper_digits != 0) {
        unsigned digit = 0;
        for (std::size_t i = 0; i < kTextLength; ++i) {
            if (IsSeparator(i)) {
                continue;
            }
            if ((m_upper_digits >> digit & 1u) != 0) {
                // A set bit marks a digit written as A to F, so the lower-case output there is a
                // to f, and the shift gives back the letter as it was read.
                text[i] = static_cast<char>(text[i] - 'a' + 'A');
            }
            ++digit;
        }
    }
    return std::string(text, kTextLength);
}

bool Uuid::IsNil() const noexcept {
    return uuid_is_null(m_bytes.data()) != 0;
}

}  // namespace rest
}  // namespace ara
