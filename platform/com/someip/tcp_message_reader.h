#ifndef AC_COM_SOMEIP_TCP_MESSAGE_READER_H
#define AC_COM_SOMEIP_TCP_MESSAGE_READER_H

#include "com/someip/message.h"
#include "com/someip/transport_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ac {
namespace com {
namespace someip {

/// The bytes held for begun messages on all TCP connections together.
class Partial_message_budget {
public:
    explicit Partial_message_budget(std::size_t capacity) : m_capacity(capacity) {}
    std::size_t capacity() const { return m_capacity; }
    std::size_t held() const { return m_held; }
    /// Whether one connection's hold may grow from `from` to `to` bytes.
    bool fits(std::size_t from, std::size_t to) const { return m_held - from + to <= m_capacity; }
    void change(std::size_t from, std::size_t to) { m_held = m_held - from + to; }

private:
    const std::size_t m_capacity;
    std::size_t m_held{0};
};

/// The SOME/IP message being read from one TCP stream: its header, then its
/// payload chunk by chunk. The payload grows by what arrives, never by what
/// its length claims, within the budget of all connections.
class Tcp_message_reader {
public:
    static constexpr std::size_t k_chunk = 16384;  // bytes one read brings at most

    /// `max_message`: `tcp_max_message_size`, header included.
    Tcp_message_reader(Partial_message_budget& budget, std::size_t max_message);
    Tcp_message_reader(const Tcp_message_reader&) = delete;
    Tcp_message_reader& operator=(const Tcp_message_reader&) = delete;

    /// Where the header's bytes are read to.
    std::array<std::uint8_t, k_header_size>& header() { return m_header; }
    /// After the header's bytes: false (with why) when the stream cannot be
    /// followed past its length.
    bool begin(std::string& error);
    /// Where the next bytes of the payload are read to, and how many.
    std::uint8_t* chunk() { return m_chunk.data(); }
    std::size_t wanted() const;
    /// `size` bytes arrived in `chunk`: false (with why) when the message would
    /// take the begun messages of all connections over their budget.
    bool append(std::size_t size, std::string& error);
    bool whole() const { return m_payload.size() == m_expected; }
    /// The whole message; valid until `finish`.
    Message_view message() const;
    /// Lets the message's bytes go, for the next one (or at the close).
    void finish();

private:
    Partial_message_budget& m_budget;
    const std::size_t m_max_message;
    std::array<std::uint8_t, k_header_size> m_header{};
    Bytes m_payload;
    std::array<std::uint8_t, k_chunk> m_chunk{};
    std::size_t m_expected{0};
    std::size_t m_held{0};  // the payload's capacity, counted in the budget
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_TCP_MESSAGE_READER_H
