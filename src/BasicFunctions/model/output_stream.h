#ifndef BASIC_FUNCTIONS_MODEL_OUTPUT_STREAM_H
#define BASIC_FUNCTIONS_MODEL_OUTPUT_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace basic_functions {
namespace model {
namespace serialize {

/// The bytes of one record text being written, in memory.
class OutputStream {
public:
    void Put(std::uint8_t byte) { m_bytes.push_back(static_cast<char>(byte)); }
    void Write(const char* data, std::size_t size) { m_bytes.append(data, size); }

    std::size_t Size() const noexcept { return m_bytes.size(); }
    const std::string& Bytes() const noexcept { return m_bytes; }
    std::string& Bytes() noexcept { return m_bytes; }

private:
    std::string m_bytes;
};

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_OUTPUT_STREAM_H
