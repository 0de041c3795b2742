#ifndef AC_COM_SOMEIP_REMOTE_OFFER_TABLE_H
#define AC_COM_SOMEIP_REMOTE_OFFER_TABLE_H

#include "com/someip/deployment.h"
#include "com/someip/peer.h"
#include "com/someip/transport_types.h"

#include <algorithm>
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
};

/// The instances that providers offer, one provider each, in order of first
/// offer. An offer goes when its TTL runs out, or when its provider leaves a
/// subscription unanswered for `answer_time`. Not thread-safe: the
/// transport's lock guards it.
class Remote_offer_table {
public:
    /// `answer_time`: how long a provider has to answer a subscription.
    explicit Remote_offer_table(Clock::duration answer_time) : m_answer_time(answer_time) {}

    std::vector<Remote_offer>::iterator begin() { return m_offers.begin(); }
    std::vector<Remote_offer>::iterator end() { return m_offers.end(); }
    std::vector<Remote_offer>::const_iterator begin() const { return m_offers.begin(); }
    std::vector<Remote_offer>::const_iterator end() const { return m_offers.end(); }
    Remote_offer* find(std::uint16_t service_id, std::uint16_t instance_id);
    /// Whether an offer names `endpoint`.
    bool names(const Peer& endpoint) const;
    /// A reference stays valid until the next change of the table.
    Remote_offer& add(const Remote_offer& offer);

    /// Takes the offers `which` selects out of the table, in order. Each is
    /// asked before any is taken.
    template <typename Which>
    std::vector<Remote_offer> take_if(Which which) {
        std::vector<bool> selected;
        selected.reserve(m_offers.size());
        for (const Remote_offer& offer : m_offers) {
            selected.push_back(which(offer));
        }
        return take(selected);
    }
    /// Takes the offers whose TTL ran out by `now`.
    std::vector<Remote_offer> take_lapsed(Time now);
    /// Takes the offers whose provider left a subscription unanswered for `answer_time` by `now`.
    std::vector<Remote_offer> take_unanswered(Time now);

    /// When the next offer may go (max: none).
    Time next_due() const;

private:
    std::vector<Remote_offer> take(const std::vector<bool>& selected);

    const Clock::duration m_answer_time;
    std::vector<Remote_offer> m_offers;
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_REMOTE_OFFER_TABLE_H
