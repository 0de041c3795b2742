#ifndef AC_COM_SOMEIP_REMOTE_OFFER_TABLE_H
#define AC_COM_SOMEIP_REMOTE_OFFER_TABLE_H

#include "com/someip/deployment.h"
#include "com/someip/peer.h"
#include "com/someip/served_providers.h"
#include "com/someip/transport_types.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// A service instance a provider offers, as this process took it.
struct Remote_offer {
    const Service_config* config{nullptr};
    const Instance_config* instance{nullptr};
    Peer endpoint;  // where it is served
    Peer sd_peer;   // whose offer it is
    Time expiry{};
    bool infinite{false};
    // When a subscription went to it that it has not answered yet (max: none).
    Time unanswered_since{Time::max()};
    // Its provider acknowledged a subscription made on it, or replied to a call.
    bool answered{false};
    // Its provider served this process this instance (an event of an
    // eventgroup subscribed on it, or a reply with a result or an application
    // error to a call), in this offer's life or before: it is the instance's
    // served provider (Remote_offer_table::mark_served).
    bool served{false};
};

/// Who keeps a service instance from an offer of it.
struct Remote_keeper {
    Peer sd_peer;  // whose offer it is, or was
    // When the place kept for its return ends (max: its offer is alive).
    Time until{Time::max()};
};

/// The instances that providers offer, one provider each, in order of first
/// offer. An offer goes when its TTL runs out, or when its provider leaves a
/// subscription unanswered for `answer_time`. Of each instance the table
/// knows the provider that served this process last (its served provider,
/// which the process stores across its restarts); once that provider's offer
/// goes, the instance is kept for its address for `return_time`, whatever
/// took it, so that a provider that restarts finds its place where a
/// stranger, which anyone can be without serving anything, offered it
/// meanwhile; from the process's start, for the provider stored before, for
/// `wake_time`, which an ECU that was replaced at another address waits out
/// once. Having served one instance earns nothing on another. One place
/// and one served provider are kept per instance, so that they are as many
/// as the instances that were offered, which the configuration bounds. Not
/// thread-safe: the transport's lock guards it.
class Remote_offer_table {
public:
    /// `answer_time`: how long a provider has to answer a subscription.
    Remote_offer_table(Clock::duration answer_time, Clock::duration return_time, Clock::duration wake_time)
        : m_answer_time(answer_time), m_return_time(return_time), m_wake_time(wake_time) {}

    std::vector<Remote_offer>::iterator begin() { return m_offers.begin(); }
    std::vector<Remote_offer>::iterator end() { return m_offers.end(); }
    std::vector<Remote_offer>::const_iterator begin() const { return m_offers.begin(); }
    std::vector<Remote_offer>::const_iterator end() const { return m_offers.end(); }
    Remote_offer* find(std::uint16_t service_id, std::uint16_t instance_id);
    /// Whether an offer names `endpoint`.
    bool names(const Peer& endpoint) const;
    /// A reference stays valid until the next change of the table. The
    /// instance's place, if one was kept, is its now; an offer of the
    /// instance's served provider's address counts as served.
    Remote_offer& add(const Remote_offer& offer);
    /// `offer`'s provider served this process: it is the instance's served
    /// provider from now on. True when that changed its address, which the
    /// place is kept for; a new SD port alone (the provider restarted) is no
    /// change worth storing at once, or any host could have the storage
    /// written as fast as it restarts.
    bool mark_served(Remote_offer& offer);

    /// Who keeps the instance at `now` from an offer sent from `address`: a
    /// provider at another address whose offer of it is alive, or the
    /// instance's served provider, at another address, whose offer went less
    /// than `return_time` ago (or, one restored less than `wake_time` ago,
    /// that has not offered it since).
    /// None: the offer may be taken.
    std::optional<Remote_keeper> keeper(std::uint16_t service_id, std::uint16_t instance_id, std::uint32_t address,
                                        Time now) const;

    /// The served provider of each instance that has one, by service and instance id.
    std::vector<Served_provider> served_providers() const;
    /// At the process's start, the served providers it stored in its life
    /// before: each is its instance's, unless another served it in this one
    /// already, and keeps its place from `now` for `wake_time` until it
    /// offers the instance again. The offers of them taken meanwhile from
    /// another address, which has not served them, are taken out of the
    /// table and returned.
    std::vector<Remote_offer> restore(const std::vector<Served_provider>& stored, Time now);
    /// Forgets every served provider and every place kept (a factory reset):
    /// the next offer of each instance is taken, whoever sends it, and the
    /// next provider that serves it is its served provider.
    void forget_served();

    /// Takes the offers `which` selects out of the table at `now`, in order.
    /// Each is asked before any is taken.
    template <typename Which>
    std::vector<Remote_offer> take_if(Which which, Time now) {
        std::vector<bool> selected;
        selected.reserve(m_offers.size());
        for (const Remote_offer& offer : m_offers) {
            selected.push_back(which(offer));
        }
        return take(selected, now);
    }
    /// Takes the offers whose TTL ran out by `now`.
    std::vector<Remote_offer> take_lapsed(Time now);
    /// Takes the offers whose provider left a subscription unanswered for `answer_time` by `now`.
    std::vector<Remote_offer> take_unanswered(Time now);

    /// When the next offer may go (max: none).
    Time next_due() const;

private:
    /// The place kept of an instance for the provider whose offer went.
    struct Kept {
        std::uint32_t instance;  // instance_key
        Remote_keeper keeper;
    };

    std::vector<Remote_offer> take(const std::vector<bool>& selected, Time now);
    const Remote_offer* find_offer(std::uint16_t service_id, std::uint16_t instance_id) const;
    std::vector<Kept>::const_iterator kept(std::uint32_t instance) const;
    void forget_place(std::uint32_t instance);
    void keep_place(std::uint32_t instance, const Peer& sd_peer, Time until);

    const Clock::duration m_answer_time;
    const Clock::duration m_return_time;
    const Clock::duration m_wake_time;
    std::vector<Remote_offer> m_offers;
    std::vector<Kept> m_kept;                // one per instance at most
    std::map<std::uint32_t, Peer> m_served;  // the served provider's SD endpoint, by instance_key
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_REMOTE_OFFER_TABLE_H
