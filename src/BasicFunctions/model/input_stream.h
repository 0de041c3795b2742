#ifndef BASIC_FUNCTIONS_MODEL_INPUT_STREAM_H
#define BASIC_FUNCTIONS_MODEL_INPUT_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace basic_functions {
namespace model {
namespace serialize {

/// A read position over the bytes of one record text, which it does not own.
/// Every read checks what remains first, so it never reads past the end.
class InputStream {
public:
    explicit InputStream(std::string_view bytes) noexcept : m_bytes(bytes), m_position(0) {}

    std::size_t Remaining() const noexcept { return m_bytes.size() - m_position; }
    bool AtEnd() const noexcept { return m_position == m_bytes.size(); }
    std::size_t Position() const noexcept { return m_position; }

    /// False at the end of the data.
    bool ReadByte(std::uint8_t& byte) noexcept {
        if (AtEnd()) {
            return false;
        }
        byte = static_cast<std::uint8_t>(m_bytes[m_position++]);
        return true;
    }

    /// The next size bytes; false, consuming nothing, when fewer remain.
    bool Read(std::size_t size, std::string_view& bytes) noexcept {
        if (size > Remaining()) {
            return false;
        }
        bytes = m_bytes.substr(m_position, size);
        m_position += size;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_position;
};

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_INPUT_STREAM_H
