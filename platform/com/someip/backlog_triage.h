#ifndef AC_COM_SOMEIP_BACKLOG_TRIAGE_H
#define AC_COM_SOMEIP_BACKLOG_TRIAGE_H

#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// The bounds of a `Backlog_triage`. Shares and rates are in messages.
struct Triage_bounds {
    std::size_t standing;     // messages of a batch read by standing at most
    std::size_t newcomers;    // messages of a batch read of the rest
    std::size_t senders;      // counted at once; those beyond count as one
    Clock::duration quiet;    // a backlog ends once none was seen for this long
    Clock::duration silence;  // a sender not read for this long is seen anew
    std::size_t seniors;      // the senders steady longest that hold the standing of seniors
    std::size_t least_rate;   // messages a second a standing sender may be read of at least
    std::size_t heaviest;     // messages of one datagram at most: what a share saves up to
    std::size_t senior_rate;  // messages that earn standing a second, in every second, of a senior
};

/// Which datagrams of a batch a UDP socket's thread reads while the socket
/// holds a backlog (a read took a whole batch and more may wait), by
/// standing: what the providers the process uses send, all of it (they are
/// given only where the process consumes); then, of the senders read in the
/// second before the backlog began, up to their rate of that second (and
/// one more a second, and `Triage_bounds::least_rate` at least), at most
/// `Triage_bounds::standing` messages of a batch, those of the senders seen
/// longest first; then `Triage_bounds::newcomers` messages more of the rest,
/// those of the senders with the fewest messages read in the current second
/// first. The others are refused unread. Each share is weighed in the
/// messages the datagrams hold, not in datagrams: a datagram heavier than
/// what is left of a share is read of what the share left unspent in the
/// batches before (up to `Triage_bounds::heaviest`), so that a sender that
/// packs many messages into each datagram is read no more messages than one
/// that sends them one by one, and takes no turn of a lighter sender. So
/// the standing of senders that came before a flood, however many and at
/// whatever rate, takes no more than a share of what the thread drains; a
/// sender there before them is read first; and newcomers share what is
/// left. Without a backlog every datagram is read.
///
/// It also tells which senders are seniors: those read steadily longest,
/// every second at least `Triage_bounds::senior_rate` messages that earn
/// standing (what the reader of the socket counts so: a request served that
/// reads, not one that writes), as a tester does and a trickle does not.
/// One per socket thread; not thread-safe.
class Backlog_triage {
public:
    explicit Backlog_triage(const Triage_bounds& bounds);

    /// For each of the `count` datagrams from `senders` (addresses), holding
    /// `weights` messages each, whether it is read: all when `backlogged` is
    /// false. `providers`: the addresses of the providers the process uses,
    /// sorted, whose datagrams are read first.
    const std::vector<bool>& choose(const std::uint32_t* senders, const std::size_t* weights, std::size_t count,
                                    bool backlogged, const std::vector<std::uint32_t>& providers, Time now);
    /// Counts `messages` read from a datagram of `sender` at `now`, of which
    /// `earned` earn it standing as a senior.
    void read(std::uint32_t sender, std::size_t messages, std::size_t earned, Time now);
    /// Whether `sender` is one of the `Triage_bounds::seniors` senders read
    /// steadily for longest (as of the start of the current second): what
    /// costs a stranger what a tester does for as long, not what it can get
    /// at once or by a trickle.
    bool senior(std::uint32_t sender) const;

private:
    /// What a sender read in the second before the backlog began may still
    /// be read of while it lasts: a second's worth at most, refilled at that
    /// rate, which is one more than its count of that second, and
    /// `Triage_bounds::least_rate` at least.
    struct Allowance {
        double per_second{0};
        double left{0};  // messages; below zero once a datagram held more
        Time at{};       // of `left`

        void refill(Time now);
    };
    /// Since when a sender has been read without a silence, and steadily.
    struct Seen {
        Time since;
        Time last;
        std::size_t earned{0};     // in the current second
        Time steady{Time::max()};  // since the start of the first of the seconds in a row
    };
    /// What one share of a batch still reads: of the batch, and of what the
    /// batches before left unspent, for a datagram heavier than the rest.
    struct Share {
        std::size_t per_batch{0};
        std::size_t left{0};
        std::size_t saved{0};

        /// Takes `weight` messages if they fit: of the rest of the batch, or,
        /// for a datagram heavier than a batch's share, of what was saved too.
        bool take(std::size_t weight);
    };

    /// Starts a new second of counts at `now`, once the current one is over.
    void next_second(Time now);
    std::size_t& count_of(std::uint32_t sender);
    /// Since when `sender` has been read; the end of time when unknown.
    Time seen_since(std::uint32_t sender) const;
    /// Whether the datagram `index` of `senders` is within its sender's
    /// allowance, beside those of it chosen before.
    bool within_allowance(const std::uint32_t* senders, const std::size_t* weights, std::size_t count,
                          std::size_t index, Time now);
    /// Chooses datagrams of the senders with the fewest messages read within `share`.
    void choose_fewest(const std::uint32_t* senders, const std::size_t* weights, std::size_t count, Share& share);
    /// A batch read with a backlog: each share's rest of the batch is saved.
    void save(Share& share, std::size_t per_batch) const;

    const Triage_bounds m_bounds;
    std::unordered_map<std::uint32_t, std::size_t> m_counts;       // messages read in this second, by address
    std::unordered_map<std::uint32_t, std::size_t> m_last_counts;  // in the second before it
    std::size_t m_beyond{0};                                       // of the senders a full table has no room for
    Time m_second_ends{};
    Time m_backlog_ends{};                                   // unless a backlog is seen again before
    std::unordered_map<std::uint32_t, Allowance> m_earlier;  // while a backlog lasts, by address
    std::unordered_map<std::uint32_t, Seen> m_seen;          // by address, `senders` at most
    Time m_seniors_since{Time::min()};                       // steady since then or before: a senior
    Share m_standing;
    Share m_newcomers;
    std::vector<bool> m_read;
    std::vector<std::pair<Time, std::size_t>> m_order;  // of the batch's datagrams: since when seen, index
    std::vector<std::size_t> m_counted;                 // by datagram of the batch being chosen from
    std::vector<bool> m_passed;                         // by datagram: too heavy for what is left of a share
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_BACKLOG_TRIAGE_H
