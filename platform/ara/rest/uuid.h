#ifndef ARA_REST_UUID_H
#define ARA_REST_UUID_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ara {
namespace rest {

/// An RFC 4122 UUID. The default value is the nil UUID.
///
/// Text form: 36 characters, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx",
/// hexadecimal digits. A made UUID is written in lower case. Parsing accepts
/// either case and keeps it: a UUID read from a text gives back exactly that
/// text. Comparison looks at the 16 bytes only, so texts that differ in case
/// alone name the same UUID.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    Uuid() noexcept;
    explicit Uuid(const Bytes& bytes) noexcept;
    /// Reads the text form; throws std::invalid_argument for any other text.
    explicit Uuid(const std::string& text);

    /// Reads the text form; nothing for any other text.
    static std::optional<Uuid> Parse(const std::string& text) noexcept;

    /// A random (version-4) UUID.
    static Uuid MakeV4() noexcept;
    /// The name-based (version-5, SHA-1) UUID of name in the URL namespace:
    /// the same name gives the same UUID in every run.
    static Uuid MakeV5(const std::string& name) noexcept;

    std::string ToString() const;
    const Bytes& GetBytes() const noexcept { return m_bytes; }
    bool IsNil() const noexcept;
    /// 1 to 5 for the RFC 4122 versions, 0 for the nil UUID.
    int GetVersion() const noexcept { return m_bytes[6] >> 4; }

    friend bool operator==(const Uuid& a, const Uuid& b) noexcept { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const Uuid& a, const Uuid& b) noexcept { return a.m_bytes != b.m_bytes; }
    friend bool operator<(const Uuid& a, const Uuid& b) noexcept { return a.m_bytes < b.m_bytes; }

private:
    Bytes m_bytes;
    std::uint32_t m_upper_digits{0};  // bit i: the i-th hex digit of the text read was upper case
};

}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_UUID_H
