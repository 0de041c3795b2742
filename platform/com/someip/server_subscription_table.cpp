/*
 * Keeps remote subscriptions in m_entries, each with a place from one renewal counter, recorded in
 * m_renewals. For each address, m_held keeps its Holder rank (count, oldest renewal), whether it
 * is established, and its arrival; these are mirrored in m_holders, m_newcomers and m_arrivals.
 * insert, renew and drop keep all of these in step through renewed and rank_holder. At a full
 * table, room_for picks the entry to displace. expire uses m_lapse as a lower bound so that it can
 * skip scans.
 */
#include "com/someip/server_subscription_table.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

Server_subscription_table::Server_subscription_table(std::size_t capacity, std::function<bool(std::uint32_t)> provides,
                                                     std::function<void(const Server_subscription&)> dropped)
    : m_capacity(capacity), m_provides(std::move(provides)), m_dropped(std::move(dropped)) {}

std::set<Peer> Server_subscription_table::tcp_subscribers() const {
    std::set<Peer> subscribers;
    for (const auto& entry : m_entries) {
        if (entry.second.subscription.protocol == Protocol::tcp) {
            subscribers.insert(entry.second.subscription.subscriber);
        }
    }
    return subscribers;
}

std::vector<std::uint32_t> Server_subscription_table::holders() const {
    std::vector<std::uint32_t> addresses;
    addresses.reserve(m_held.size());
    for (const auto& held : m_held) {
        addresses.push_back(held.first);
    }
    return addresses;
}

Server_subscription_table::Insertion Server_subscription_table::insert(const Server_subscription& subscription) {
    Insertion insertion;
    const std::uint32_t address = subscription.sd_peer.address;
    // Measured before inserting: an address whose first subscription comes while the table has
    // room is established, and one coming at a full table is a newcomer.
    const bool room = !full();
    if (!room) {
        // The victim is never of the subscriber's own address. drop also reports it through
        // m_dropped when that is set.
        const auto victim = room_for(address);
        if (!victim) {
            return insertion;
        }
        insertion.displaced = (*victim)->second.subscription;
        drop(*victim);
    }
    const Subscription_key key = Subscription_key::of(subscription);
    Entry& entry = m_entries.emplace(key, Entry{subscription, 0}).first->second;
    if (m_held.count(address) == 0) {
        Held& held = m_held[address];
        held.established = room;
        // m_next_renewal is the renewal that renewed gives this entry just below, so since is the
        // renewal of the address's first subscription.
        held.since = m_next_renewal;
        m_arrivals.emplace(held.since, address);
    }
    lapses_at(subscription);
    renewed(key, entry);
    insertion.inserted = true;
    if (room && full()) {
        // The table filled: those who came while it was full were served before.
        for (const Holder& newcomer : m_newcomers) {
            m_held[newcomer.address].established = true;
        }
        m_newcomers.clear();
    }
    return insertion;
}

void Server_subscription_table::renew(const Subscription_key& key, Time expiry, bool infinite) {
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return;
    }
    Server_subscription& subscription = found->second.subscription;
    subscription.expiry = expiry;
    subscription.infinite = infinite;
    // This can only lower m_lapse, so an expiry moved later leaves the earlier bound in place
    // until expire reaches it.
    lapses_at(subscription);
    renewed(key, found->second);
}

Standing Server_subscription_table::standing(std::uint32_t address) const {
    const auto held = m_held.find(address);
    const bool established = held != m_held.end() && held->second.established;
    // provides is asked on each call, so an address's standing follows it at once.
    if (provides(address)) {
        return established ? Standing::provider : Standing::new_provider;
    }
    return established ? Standing::established : Standing::newcomer;
}

std::vector<std::uint32_t> Server_subscription_table::seniors(std::size_t count) const {
    std::vector<std::uint32_t> addresses;
    for (auto it = m_arrivals.begin(); it != m_arrivals.end() && addresses.size() < count; ++it) {
        addresses.push_back(it->second);
    }
    return addresses;
}

std::optional<Server_subscription_table::Entries::const_iterator> Server_subscription_table::room_for(
    std::uint32_t address) const {
    const Standing own = standing(address);
    const auto held = m_held.find(address);
    const std::size_t count = held == m_held.end() ? 0 : held->second.rank.count;
    // Those who stand lowest first: of the addresses that are no providers,
    // then of the providers, the newcomers, then the rest (once no other
    // newcomer is left, the established).
    for (const bool provider : {false, true}) {
        // Each set puts the address holding most first, ties broken by oldest renewal. The first
        // candidate found thus stands lowest of the other addresses and holds most among them, so
        // if it does not give way, none found later would.
        for (const Holders* holders : {&m_newcomers, &m_holders}) {
            const Holder* victim = first_other(*holders, address, provider);
            if (victim == nullptr) {
                continue;
            }
            const Standing theirs = standing(victim->address);
            // With own 2, a victim holding 4 gives way and leaves 3 each. A victim holding 3 would
            // leave 3 against 2, and the place could be taken back.
            if (theirs < own || (theirs == own && victim->count > count + 1)) {
                // Renewals start at 1, so the bound at 0 finds this address's entry renewed
                // longest ago.
                return m_entries.find(m_renewals.lower_bound({victim->address, 0})->second);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

const Server_subscription_table::Holder* Server_subscription_table::first_other(const Holders& holders,
                                                                                std::uint32_t address,
                                                                                bool provider) const {
    // Providers are few: the hosts whose offers this process took.
    for (const Holder& holder : holders) {
        if (holder.address != address && provides(holder.address) == provider) {
            return &holder;
        }
    }
    return nullptr;
}

std::vector<Server_subscription> Server_subscription_table::take_initial_due(const Peer& subscriber) {
    std::vector<Server_subscription> due;
    for (auto& entry : m_entries) {
        Server_subscription& subscription = entry.second.subscription;
        // Marking the stored entry keeps later calls from returning it again.
        if (!subscription.initial_sent && subscription.protocol == Protocol::tcp &&
            subscription.subscriber == subscriber) {
            subscription.initial_sent = true;
            due.push_back(subscription);
        }
    }
    return due;
}

void Server_subscription_table::expire(Time now) {
    // m_lapse is never later than any entry's expiry, so nothing has lapsed before it. It is
    // recomputed below from the entries that remain.
    if (m_lapse > now) {
        return;
    }
    m_lapse = Time::max();
    for (auto it = m_entries.cbegin(); it != m_entries.cend();) {
        const Server_subscription& subscription = it->second.subscription;
        if (!subscription.infinite && subscription.expiry <= now) {
            it = drop(it);
            continue;
        }
        lapses_at(subscription);
        ++it;
    }
}

void Server_subscription_table::renewed(const Subscription_key& key, Entry& entry) {
    const std::uint32_t address = key.sd_peer.address;
    // insert passes entries with renewal 0, a value m_next_renewal never gives. So 0 marks a new
    // entry, and erasing its place removes nothing.
    const bool added = entry.renewal == 0;
    m_renewals.erase({address, entry.renewal});
    entry.renewal = m_next_renewal++;
    m_renewals.emplace(std::make_pair(address, entry.renewal), key);
    rank_holder(address, added ? 1 : 0);
}

Server_subscription_table::Entries::iterator Server_subscription_table::drop(Entries::const_iterator entry) {
    const std::uint32_t address = entry->first.sd_peer.address;
    m_renewals.erase({address, entry->second.renewal});
    // Copied before the erase so that m_dropped gets it once the table is consistent again.
    const Server_subscription gone = entry->second.subscription;
    const auto next = m_entries.erase(entry);
    rank_holder(address, -1);
    if (m_dropped) {
        m_dropped(gone);
    }
    return next;
}

void Server_subscription_table::rank_holder(std::uint32_t address, int added) {
    Held& held = m_held[address];
    Holder& holder = held.rank;
    // The sets are ordered by count and oldest, so the holder is taken out before these change and
    // put back after.
    m_holders.erase(holder);
    if (!held.established) {
        m_newcomers.erase(holder);
    }
    holder.count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(holder.count) + added);
    if (holder.count == 0) {
        // An address left holding nothing loses its established status and arrival, so a later
        // subscription counts as a new arrival.
        m_arrivals.erase({held.since, address});
        m_held.erase(address);
        return;
    }
    holder.address = address;
    // Callers update m_renewals first, so this reads the current oldest renewal. At count 0 the
    // return above keeps it from reading another address's entry.
    holder.oldest = m_renewals.lower_bound({address, 0})->first.second;
    m_holders.insert(holder);
    if (!held.established) {
        m_newcomers.insert(holder);
    }
}

void Server_subscription_table::lapses_at(const Server_subscription& subscription) {
    if (!subscription.infinite) {
        m_lapse = std::min(m_lapse, subscription.expiry);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
