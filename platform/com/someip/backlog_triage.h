#ifndef AC_COM_SOMEIP_BACKLOG_TRIAGE_H
#define AC_COM_SOMEIP_BACKLOG_TRIAGE_H

#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// Which datagrams of a batch a UDP socket's thread reads while the socket
/// holds a backlog (a read took a whole batch and more may wait): at most
/// `read_while_backlogged` of them, those of the senders with the fewest
/// messages read in the current second first, so that a flood is drained
/// mostly unread and a sender outside it is read. Without a backlog every
/// datagram is read. One per socket thread; not thread-safe.
class Backlog_triage {
public:
    /// `read_while_backlogged` of a whole batch; `senders` counted at once,
    /// those beyond count as one.
    Backlog_triage(std::size_t read_while_backlogged, std::size_t senders);

    /// For each of the `count` datagrams from `senders` (addresses), whether
    /// it is read: all when `backlogged` is false.
    const std::vector<bool>& choose(const std::uint32_t* senders, std::size_t count, bool backlogged, Time now);
    /// Counts `messages` read from a datagram of `sender`.
    void read(std::uint32_t sender, std::size_t messages);

private:
    std::size_t& count_of(std::uint32_t sender);

    const std::size_t m_read_while_backlogged;
    const std::size_t m_senders;
    std::unordered_map<std::uint32_t, std::size_t> m_counts;  // messages read in this second, by address
    std::size_t m_beyond{0};                                  // of the senders a full table has no room for
    Time m_second_ends{};
    std::vector<bool> m_read;
    std::vector<std::size_t> m_counted;  // by datagram of the batch being chosen from
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_BACKLOG_TRIAGE_H
