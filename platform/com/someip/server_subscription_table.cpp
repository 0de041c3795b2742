#include "com/someip/server_subscription_table.h"

namespace ac {
namespace com {
namespace someip {

Server_subscription_table::Server_subscription_table(std::size_t capacity) : m_capacity(capacity) {}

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

void Server_subscription_table::insert(const Server_subscription& subscription) {
    const Subscription_key key = Subscription_key::of(subscription);
    Entry& entry = m_entries.emplace(key, Entry{subscription, 0}).first->second;
    lapses_at(subscription);
    renewed(key, entry);
}

void Server_subscription_table::renew(const Subscription_key& key, Time expiry, bool infinite) {
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return;
    }
    Server_subscription& subscription = found->second.subscription;
    subscription.expiry = expiry;
    subscription.infinite = infinite;
    lapses_at(subscription);
    renewed(key, found->second);
}

Server_subscription Server_subscription_table::evict() {
    const auto victim = m_entries.find(m_renewals.lower_bound({m_holders.begin()->address, 0})->second);
    const Server_subscription dropped = victim->second.subscription;
    drop(victim);
    return dropped;
}

std::vector<Server_subscription> Server_subscription_table::take_initial_due(const Peer& subscriber) {
    std::vector<Server_subscription> due;
    for (auto& entry : m_entries) {
        Server_subscription& subscription = entry.second.subscription;
        if (!subscription.initial_sent && subscription.protocol == Protocol::tcp &&
            subscription.subscriber == subscriber) {
            subscription.initial_sent = true;
            due.push_back(subscription);
        }
    }
    return due;
}

void Server_subscription_table::expire(Time now) {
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
    const bool added = entry.renewal == 0;
    m_renewals.erase({address, entry.renewal});
    entry.renewal = m_next_renewal++;
    m_renewals.emplace(std::make_pair(address, entry.renewal), key);
    rank_holder(address, added ? 1 : 0);
}

Server_subscription_table::Entries::iterator Server_subscription_table::drop(Entries::const_iterator entry) {
    const std::uint32_t address = entry->first.sd_peer.address;
    m_renewals.erase({address, entry->second.renewal});
    const auto next = m_entries.erase(entry);
    rank_holder(address, -1);
    return next;
}

void Server_subscription_table::rank_holder(std::uint32_t address, int added) {
    Holder& holder = m_held[address];
    m_holders.erase(holder);
    holder.count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(holder.count) + added);
    if (holder.count == 0) {
        m_held.erase(address);
        return;
    }
    holder.address = address;
    holder.oldest = m_renewals.lower_bound({address, 0})->first.second;
    m_holders.insert(holder);
}

void Server_subscription_table::lapses_at(const Server_subscription& subscription) {
    if (!subscription.infinite) {
        m_lapse = std::min(m_lapse, subscription.expiry);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
