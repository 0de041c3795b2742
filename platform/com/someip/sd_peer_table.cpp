/*
 * Keeps what this process knows of each SD peer address. Each Sd_peer notes, per sender port and
 * channel, the last session and reboot flag so a restart can be detected. Sd_peer_table creates
 * peers on first use through at. When at would add one past m_cap, it calls forget, which asks
 * m_with_state which addresses to keep, drops stale and then the least recently heard stateless
 * peers, and resets m_cap.
 */
#include "com/someip/sd_peer_table.h"

#include "com/someip/sd_message.h"

#include <algorithm>
#include <vector>

namespace ac {
namespace com {
namespace someip {

// A restart is the reboot flag set again after it was cleared, or a session that did not move
// forward while the flag stays set. With {5, set} stored, {3, set} gives true and {6, set} false.
// A sender never seen gives false.
bool Sd_peer::restarts(std::uint16_t port, bool multicast, std::uint16_t session, bool reboot) const {
    const auto found = m_sessions.find(std::make_pair(port, multicast));
    if (found == m_sessions.end()) {
        return false;
    }
    const Session before = found->second;
    return (!before.reboot && reboot) || (before.reboot && reboot && session <= before.session);
}

bool Sd_peer::rebooted(std::uint16_t port, bool multicast, std::uint16_t session, bool reboot) {
    const auto key = std::make_pair(port, multicast);
    const auto found = m_sessions.find(key);
    const Session now{session, reboot};
    if (found == m_sessions.end()) {
        // A first message is noted and never counts as a restart. At sd_senders_per_peer known
        // senders, all of them are forgotten at once, which keeps the map bounded.
        if (m_sessions.size() >= Someip_bounds::sd_senders_per_peer) {
            m_sessions.clear();
        }
        m_sessions.emplace(key, now);
        return false;
    }
    // Compared with the stored session before it is overwritten below.
    const bool restarted = restarts(port, multicast, session, reboot);
    found->second = now;
    if (restarted) {
        // One reboot: the other channel's next message is a first contact, not a second reboot.
        m_sessions.erase(std::make_pair(port, !multicast));
    }
    return restarted;
}

bool Sd_peer::answered_lately(std::uint32_t instance, Time now) const {
    const auto last = m_answered.find(instance);
    return last != m_answered.end() && now - last->second < Someip_bounds::unicast_answer_interval;
}

Sd_peer_table::Sd_peer_table(std::function<std::set<std::uint32_t>()> with_state, std::size_t capacity)
    : m_with_state(std::move(with_state)), m_capacity(capacity), m_cap(capacity) {}

Sd_peer& Sd_peer_table::at(std::uint32_t address, Time now) {
    const auto found = m_peers.find(address);
    if (found != m_peers.end()) {
        return found->second;
    }
    // m_cap, not m_capacity: peers this process holds state with are not counted against the
    // bound.
    if (m_peers.size() >= m_cap) {
        forget(now);
    }
    Sd_peer& peer = m_peers[address];
    peer.heard = now;
    return peer;
}

// Of the peers without state, those silent for longer than the longest TTL
// they used go first; if that frees less than an eighth of the table, so
// do those silent longest.
void Sd_peer_table::forget(Time now) {
    const std::set<std::uint32_t> with_state = m_with_state();
    std::vector<std::pair<Time, std::uint32_t>> stateless;  // when heard, address
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        const Sd_peer& peer = it->second;
        if (with_state.count(it->first) != 0) {
            ++it;
        } else if (peer.longest_ttl != k_ttl_infinite && now - peer.heard > std::chrono::seconds(peer.longest_ttl)) {
            it = m_peers.erase(it);
        } else {
            stateless.emplace_back(peer.heard, it->first);
            ++it;
        }
    }
    const std::size_t room = Someip_bounds::sd_peers_freed(m_capacity);
    // This keeps at most m_capacity - room stateless peers, and nth_element moves the cut earliest
    // heard (ties by address) to the front without a full sort. If capacity were 64, room 8 and 70
    // stateless peers were left, the 14 heard longest ago go.
    if (stateless.size() + room > m_capacity) {
        const auto cut = stateless.begin() + static_cast<std::ptrdiff_t>(stateless.size() + room - m_capacity);
        std::nth_element(stateless.begin(), cut, stateless.end());
        for (auto it = stateless.begin(); it != cut; ++it) {
            m_peers.erase(it->second);
        }
    }
    // The stateless peers that remain number min(stateless.size(), m_capacity - room), so this is
    // the count of peers with state plus m_capacity. In the example, with 3 such peers 59 remain
    // and m_cap becomes 67.
    m_cap = m_peers.size() - std::min(stateless.size(), m_capacity - room) + m_capacity;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
