#ifndef AC_COM_SOMEIP_SERVER_SUBSCRIPTION_TABLE_H
#define AC_COM_SOMEIP_SERVER_SUBSCRIPTION_TABLE_H

#include "com/someip/deployment.h"
#include "com/someip/peer.h"
#include "com/someip/someip_bounds.h"
#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// A remote subscriber's subscription to an eventgroup this process offers.
struct Server_subscription {
    Group_key group;
    Protocol protocol{Protocol::udp};
    Peer subscriber;  // where its events go
    Peer sd_peer;     // whose SubscribeEventgroup made it
    Time expiry{};
    bool infinite{false};
    bool initial_sent{false};  // the fields' current values went out
};

/// Orders server subscriptions by eventgroup, then subscriber: those of one
/// eventgroup, and of one address within it, lie together.
struct Subscription_key {
    Group_key group;
    Peer subscriber;
    Peer sd_peer;

    static Subscription_key of(const Server_subscription& subscription) {
        return {subscription.group, subscription.subscriber, subscription.sd_peer};
    }
    friend bool operator<(const Subscription_key& a, const Subscription_key& b) {
        return std::tie(a.group, a.subscriber, a.sd_peer) < std::tie(b.group, b.subscriber, b.sd_peer);
    }
};

/// How much an address's subscriptions count at a full table: an address
/// gives way to one that stands higher. What the process needs (the
/// providers it uses) stands first, then time: of those that stand alike in
/// need, one served since before the table last filled stands above one
/// that came while it was full.
enum class Standing : std::uint8_t {
    newcomer,      // came in while the table was full
    established,   // served since before the table last filled
    new_provider,  // a provider this process uses, come in while the table was full
    provider,      // a provider this process uses, served since before the table last filled
};

/// The subscriptions of remote subscribers, with the order in which they
/// were renewed and, per address, how many it holds and since when. At a
/// full table a new subscription takes the place of an entry of an address
/// that stands lower (`Standing`), or, between addresses that stand alike,
/// of one that holds at least two more than the new one's address (so that
/// shares even out and never swap back): of those, the address holding the
/// most gives up its entry renewed longest ago. Otherwise it is not taken.
/// One address thus cannot take what many need, nor many addresses of one
/// entry each the place of a subscriber served before they came; what an
/// address may hold at all is bounded by the subscriber endpoints per
/// eventgroup (`Someip_bounds::subscriber_endpoints`), which the transport keeps.
/// Not thread-safe: the transport's lock guards it.
class Server_subscription_table {
    struct Entry {
        Server_subscription subscription;
        std::uint64_t renewal{0};  // its place in `m_renewals`
    };
    using Entries = std::map<Subscription_key, Entry>;

public:
    /// The subscriptions of one eventgroup, or of one address's subscribers to it.
    class Range {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Server_subscription;
            using difference_type = std::ptrdiff_t;
            using pointer = const Server_subscription*;
            using reference = const Server_subscription&;

            explicit iterator(Entries::const_iterator at) : m_at(at) {}
            reference operator*() const { return m_at->second.subscription; }
            pointer operator->() const { return &m_at->second.subscription; }
            iterator& operator++() {
                ++m_at;
                return *this;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.m_at == b.m_at; }
            friend bool operator!=(const iterator& a, const iterator& b) { return a.m_at != b.m_at; }

        private:
            Entries::const_iterator m_at;
        };

        Range(Entries::const_iterator first, Entries::const_iterator last) : m_first(first), m_last(last) {}
        iterator begin() const { return iterator(m_first); }
        iterator end() const { return iterator(m_last); }
        std::size_t size() const { return static_cast<std::size_t>(std::distance(m_first, m_last)); }

    private:
        friend class Server_subscription_table;
        Entries::const_iterator m_first;
        Entries::const_iterator m_last;
    };

    /// `provides`: whether an address is that of a provider this process
    /// uses (its subscriptions then stand as a provider's), asked at a full
    /// table. `dropped`: told of each subscription that leaves the table.
    explicit Server_subscription_table(std::size_t capacity = Someip_bounds::server_subscriptions,
                                       std::function<bool(std::uint32_t)> provides = nullptr,
                                       std::function<void(const Server_subscription&)> dropped = nullptr);

    std::size_t size() const { return m_entries.size(); }
    bool full() const { return m_entries.size() >= m_capacity; }
    const Server_subscription* find(const Subscription_key& key) const {
        const auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second.subscription;
    }
    Range of(const Group_key& group) const {
        return {m_entries.lower_bound(Subscription_key{group, Peer{}, Peer{}}),
                m_entries.upper_bound(Subscription_key{group, Peer{0xFFFFFFFFU, 0xFFFF}, Peer{0xFFFFFFFFU, 0xFFFF}})};
    }
    Range of(const Group_key& group, std::uint32_t address) const {
        return {m_entries.lower_bound(Subscription_key{group, Peer{address, 0}, Peer{}}),
                m_entries.upper_bound(Subscription_key{group, Peer{address, 0xFFFF}, Peer{0xFFFFFFFFU, 0xFFFF}})};
    }
    /// The endpoints that TCP subscriptions name.
    std::set<Peer> tcp_subscribers() const;
    /// The addresses whose SD peers hold subscriptions.
    std::vector<std::uint32_t> holders() const;

    /// What `insert` did.
    struct Insertion {
        bool inserted{false};
        std::optional<Server_subscription> displaced;  // the entry whose place it took
    };
    /// A new subscription (its key not in the table), last in the renewal
    /// order; at a full table in the place of another's entry, or not at all.
    Insertion insert(const Server_subscription& subscription);
    /// A subscription renewed: its new TTL, and last in the renewal order.
    void renew(const Subscription_key& key, Time expiry, bool infinite);
    /// How the subscriptions of `address` count at a full table.
    Standing standing(std::uint32_t address) const;
    /// Up to `count` addresses, those that have held subscriptions longest
    /// first: since their first one, while they held any.
    std::vector<std::uint32_t> seniors(std::size_t count) const;
    /// Drops the subscriptions `which` selects; returns how many.
    template <typename Which>
    std::size_t drop_if(Which which) {
        return drop_between(m_entries.cbegin(), m_entries.cend(), which);
    }
    /// Drops those of `address`'s subscribers to `group` that `which` selects; returns how many.
    template <typename Which>
    std::size_t drop_if(const Group_key& group, std::uint32_t address, Which which) {
        const Range range = of(group, address);
        return drop_between(range.m_first, range.m_last, which);
    }
    /// The TCP subscriptions of `subscriber` whose fields' values have not
    /// gone out (they wait for its connection), now marked as sent.
    std::vector<Server_subscription> take_initial_due(const Peer& subscriber);

    /// When the next subscription may lapse (max: none; renewals and drops may leave it early).
    Time next_due() const { return m_lapse; }
    /// Drops the subscriptions whose TTL ran out by `now`.
    void expire(Time now);

private:
    /// An address holding subscriptions, as `m_holders` orders it.
    struct Holder {
        std::size_t count{0};
        std::uint64_t oldest{0};  // the renewal of its entry renewed longest ago
        std::uint32_t address{0};
    };
    /// The most subscriptions first, then the entry renewed longest ago.
    struct Holder_order {
        bool operator()(const Holder& a, const Holder& b) const {
            return std::tie(b.count, a.oldest, a.address) < std::tie(a.count, b.oldest, b.address);
        }
    };
    using Holders = std::set<Holder, Holder_order>;
    struct Held {
        Holder rank;  // as in `m_holders`
        bool established{false};
        std::uint64_t since{0};  // the renewal of its first subscription, its place in `m_arrivals`
    };

    /// The entry whose place a new subscription of `address` takes at a
    /// full table; none when no address gives way to it.
    std::optional<Entries::const_iterator> room_for(std::uint32_t address) const;
    /// The first of `holders` that is not `address` and is a provider or not, as `provider` says.
    const Holder* first_other(const Holders& holders, std::uint32_t address, bool provider) const;
    bool provides(std::uint32_t address) const { return m_provides && m_provides(address); }

    template <typename Which>
    std::size_t drop_between(Entries::const_iterator first, Entries::const_iterator last, Which which) {
        std::size_t dropped = 0;
        while (first != last) {
            if (which(first->second.subscription)) {
                first = drop(first);
                ++dropped;
            } else {
                ++first;
            }
        }
        return dropped;
    }
    /// Gives `entry` the next place in the renewal order.
    void renewed(const Subscription_key& key, Entry& entry);
    /// Keeps the place of `address` in `m_holders` after its subscriptions
    /// changed by `added` (1 new, 0 renewed, -1 dropped).
    void rank_holder(std::uint32_t address, int added);
    Entries::iterator drop(Entries::const_iterator entry);
    void lapses_at(const Server_subscription& subscription);

    const std::size_t m_capacity;
    const std::function<bool(std::uint32_t)> m_provides;
    const std::function<void(const Server_subscription&)> m_dropped;
    Entries m_entries;
    // The subscriptions by their SD peer's address and latest renewal, the
    // one renewed longest ago first; the addresses holding any, the one that
    // makes room at a full table first.
    std::map<std::pair<std::uint32_t, std::uint64_t>, Subscription_key> m_renewals;
    std::map<std::uint32_t, Held> m_held;  // by address
    Holders m_holders;
    Holders m_newcomers;                                           // those not established
    std::set<std::pair<std::uint64_t, std::uint32_t>> m_arrivals;  // the addresses by `Held::since`
    std::uint64_t m_next_renewal{1};
    Time m_lapse{Time::max()};  // no subscription lapses before this
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SERVER_SUBSCRIPTION_TABLE_H
