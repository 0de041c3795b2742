#ifndef AC_COM_SOMEIP_SD_PEER_TABLE_H
#define AC_COM_SOMEIP_SD_PEER_TABLE_H

#include "com/someip/answer_budget.h"
#include "com/someip/someip_bounds.h"
#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace ac {
namespace com {
namespace someip {

/// The session counter and reboot flag of the SD messages one sender sends
/// one receiver: a counter started again tells the receiver that the sender restarted.
struct Sd_relation {
    std::uint16_t session{1};
    bool reboot{true};

    /// Moves on past the message that carries the present session and flag.
    void advance() {
        if (session == 0xFFFF) {
            session = 1;
            reboot = false;
        } else {
            ++session;
        }
    }
};

/// What this process knows of the SD peer at one address: the sessions of
/// its senders (a restart shows in them), this process's unicast session to
/// it and what it may still be sent in answer to SD traffic in its name.
class Sd_peer {
public:
    Time heard{};
    std::uint32_t longest_ttl{0};  // s, of the entries it sent; k_ttl_infinite never lapses
    Sd_relation unicast;           // of this process's messages to it

    /// Whether the message of `session` (with the reboot flag `reboot`) that
    /// came from its SD port `port` on one channel shows that it restarted.
    bool rebooted(std::uint16_t port, bool multicast, std::uint16_t session, bool reboot);
    /// Whether that message would show a restart; nothing is noted.
    bool restarts(std::uint16_t port, bool multicast, std::uint16_t session, bool reboot) const;

    /// Bytes of SD that came from its address and have not been answered:
    /// what finds in its name may still bring it.
    std::size_t credit() const { return m_answers.credit(); }
    void credit(std::size_t bytes) { m_answers.credit(bytes); }
    /// Whether it may be sent `bytes` more at `now` in answer to SD traffic
    /// in its name: its credit, and beyond it what is left of its allowance
    /// (`Someip_bounds::sd_allowance`, back within `sd_allowance_return`).
    bool affords(std::size_t bytes, Time now) const { return m_answers.affords(bytes, now); }
    /// Bytes sent to it at `now`: of its credit first, then of its allowance.
    void spend(std::size_t bytes, Time now) { m_answers.spend(bytes, now); }
    /// When it may be sent `bytes` more (max: never by waiting).
    Time affordable_at(std::size_t bytes, Time now) const { return m_answers.affordable_at(bytes, now); }

    /// Whether it was sent the offer of `instance` (instance_key) in answer
    /// to finds within `Someip_bounds::unicast_answer_interval` before `now`.
    bool answered_lately(std::uint32_t instance, Time now) const;
    void answered(std::uint32_t instance, Time now) { m_answered[instance] = now; }

private:
    struct Session {
        std::uint16_t session;
        bool reboot;
    };
    std::map<std::pair<std::uint16_t, bool>, Session> m_sessions;  // by SD port and channel (multicast)
    Answer_budget m_answers{
        Answer_bounds{Someip_bounds::sd_credit, Someip_bounds::sd_allowance, Someip_bounds::sd_allowance_return}};
    std::map<std::uint32_t, Time> m_answered;  // unicast offers in answer to finds, by instance
};

/// The SD peers this process knows, by address. A peer this process holds
/// state with is never forgotten: a unicast session started again would tell
/// it that this process restarted, and it would drop what it holds of it.
/// Their number is bounded by the tables of that state. Of the others,
/// `capacity` are kept (see `Someip_bounds::sd_peers`).
/// Not thread-safe: the transport's lock guards it.
class Sd_peer_table {
public:
    /// `with_state`: the addresses this process holds state with, asked for
    /// when the table is full.
    explicit Sd_peer_table(std::function<std::set<std::uint32_t>()> with_state,
                           std::size_t capacity = Someip_bounds::sd_peers);

    /// The peer at `address`, known from now on (heard `now`) if it was not.
    /// A reference stays valid until the next call that may add a peer.
    Sd_peer& at(std::uint32_t address, Time now);
    bool knows(std::uint32_t address) const { return m_peers.count(address) != 0; }
    std::size_t size() const { return m_peers.size(); }

private:
    /// Makes room for a new peer at a full table.
    void forget(Time now);

    const std::function<std::set<std::uint32_t>()> m_with_state;
    const std::size_t m_capacity;
    std::map<std::uint32_t, Sd_peer> m_peers;  // by address
    std::size_t m_cap;                         // a new one past this many makes room
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SD_PEER_TABLE_H
