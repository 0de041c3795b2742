/*
 * Assembles one SOME/IP message from a TCP stream. The header is read into a fixed array, and
 * `begin` checks its length against the maximum. The payload then arrives in reads of at most
 * `k_chunk` bytes, which `append` copies into a vector. The vector's capacity is counted in a
 * budget shared by all connections, and `finish` gives it back.
 */
#include "com/someip/tcp_message_reader.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Tcp_message_reader::Tcp_message_reader(Partial_message_budget& budget, std::size_t max_message)
    : m_budget(budget), m_max_message(max_message) {}

bool Tcp_message_reader::begin(std::string& error) {
    const Header header = read_header(m_header.data());
    std::size_t size = 0;
    // The limit includes the header. A length that `payload_size` rejects is refused in the same
    // way.
    if (!payload_size(header, size) || k_header_size + size > m_max_message) {
        error = "message length " + std::to_string(header.length) + " beyond tcp_max_message_size";
        return false;
    }
    m_expected = size;
    m_payload.clear();
    return true;
}

// For example, if 40000 bytes are expected and 32768 have arrived, this asks for min(16384, 7232)
// = 7232.
std::size_t Tcp_message_reader::wanted() const {
    return std::min(k_chunk, m_expected - m_payload.size());
}

// Capacity grows with the bytes that have arrived, doubling but never beyond `m_expected`. For
// example, with 100000 bytes expected and 16384-byte reads, the capacity goes 16384 → 32768 →
// 65536 → 131072 capped to 100000. The budget counts the capacity that `reserve` actually gave,
// not the size asked for.
bool Tcp_message_reader::append(std::size_t size, std::string& error) {
    if (m_payload.size() + size > m_payload.capacity()) {
        // Doubling, so that a long message is not copied at every chunk.
        const std::size_t capacity = std::min(m_expected, std::max(m_payload.size() + size, 2 * m_payload.capacity()));
        if (!m_budget.fits(m_held, capacity)) {
            error = "partial messages of all connections over " + std::to_string(m_budget.capacity()) + " bytes";
            return false;
        }
        m_payload.reserve(capacity);
        m_budget.change(m_held, m_payload.capacity());
        m_held = m_payload.capacity();
    }
    m_payload.insert(m_payload.end(), m_chunk.begin(), m_chunk.begin() + static_cast<std::ptrdiff_t>(size));
    return true;
}

Message_view Tcp_message_reader::message() const {
    Message_view message;
    message.header = read_header(m_header.data());
    message.payload = m_payload.data();
    message.payload_size = m_payload.size();
    return message;
}

// Swapping with an empty vector frees the memory, which `clear` would keep. The budget is given
// back first.
void Tcp_message_reader::finish() {
    m_budget.change(m_held, 0);
    m_held = 0;
    Bytes().swap(m_payload);
}

}  // namespace someip
}  // namespace com
}  // namespace ac
