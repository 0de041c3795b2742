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
/// holds a backlog (a read took a whole batch and more may wait), by
/// standing: what the providers the process uses send, all of it; then what
/// the senders read in the second before the backlog began send, up to
/// their rate of that second; then, of the rest, up to
/// `read_while_backlogged` datagrams of a batch less those already chosen,
/// those of the senders with the fewest messages read in the current
/// second first. So a flood from any number of addresses is drained mostly
/// unread, while a client that was read before it began keeps its reads and
/// newcomers share what is left. Without a backlog every datagram is read.
/// One per socket thread; not thread-safe.
class Backlog_triage {
public:
    /// `read_while_backlogged` of a whole batch; `senders` counted at once,
    /// those beyond count as one; a backlog ends once none was seen for `quiet`.
    Backlog_triage(std::size_t read_while_backlogged, std::size_t senders, Clock::duration quiet);

    /// For each of the `count` datagrams from `senders` (addresses), whether
    /// it is read: all when `backlogged` is false. `providers`: the addresses
    /// of the providers the process uses, sorted.
    const std::vector<bool>& choose(const std::uint32_t* senders, std::size_t count, bool backlogged,
                                    const std::vector<std::uint32_t>& providers, Time now);
    /// Counts `messages` read from a datagram of `sender` at `now`.
    void read(std::uint32_t sender, std::size_t messages, Time now);

private:
    /// What a sender read in the second before the backlog began may still
    /// be read of while it lasts: a second's worth at most, refilled at that rate.
    struct Allowance {
        double per_second{0};
        double left{0};  // messages; below zero once a datagram held more
        Time at{};       // of `left`

        void refill(Time now);
    };

    /// Starts a new second of counts at `now`, once the current one is over.
    void next_second(Time now);
    std::size_t& count_of(std::uint32_t sender);
    /// Whether the datagram `index` of `senders` is within its sender's
    /// allowance, beside those of it chosen before it in the batch.
    bool within_allowance(const std::uint32_t* senders, std::size_t index, Time now);

    const std::size_t m_read_while_backlogged;
    const std::size_t m_senders;
    const Clock::duration m_quiet;
    std::unordered_map<std::uint32_t, std::size_t> m_counts;       // messages read in this second, by address
    std::unordered_map<std::uint32_t, std::size_t> m_last_counts;  // in the second before it
    std::size_t m_beyond{0};                                       // of the senders a full table has no room for
    Time m_second_ends{};
    Time m_backlog_ends{};                                   // unless a backlog is seen again before
    std::unordered_map<std::uint32_t, Allowance> m_earlier;  // while a backlog lasts, by address
    std::vector<bool> m_read;
    std::vector<std::size_t> m_counted;  // by datagram of the batch being chosen from
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_BACKLOG_TRIAGE_H
