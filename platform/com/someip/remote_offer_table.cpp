#include "com/someip/remote_offer_table.h"

namespace ac {
namespace com {
namespace someip {

Remote_offer* Remote_offer_table::find(std::uint16_t service_id, std::uint16_t instance_id) {
    for (auto& offer : m_offers) {
        if (offer.config->id == service_id && offer.instance->id == instance_id) {
            return &offer;
        }
    }
    return nullptr;
}

bool Remote_offer_table::names(const Peer& endpoint) const {
    return std::any_of(m_offers.begin(), m_offers.end(), [&](const Remote_offer& o) { return o.endpoint == endpoint; });
}

Remote_offer& Remote_offer_table::add(const Remote_offer& offer) {
    m_offers.push_back(offer);
    return m_offers.back();
}

std::vector<Remote_offer> Remote_offer_table::take(const std::vector<bool>& selected) {
    std::vector<Remote_offer> taken;
    if (std::find(selected.begin(), selected.end(), true) == selected.end()) {
        return taken;
    }
    std::vector<Remote_offer> kept;
    for (std::size_t i = 0; i < m_offers.size(); ++i) {
        (selected[i] ? taken : kept).push_back(m_offers[i]);
    }
    m_offers.swap(kept);
    return taken;
}

std::vector<Remote_offer> Remote_offer_table::take_lapsed(Time now) {
    return take_if([now](const Remote_offer& o) { return !o.infinite && o.expiry <= now; });
}

std::vector<Remote_offer> Remote_offer_table::take_unanswered(Time now) {
    return take_if([this, now](const Remote_offer& o) {
        return o.unanswered_since != Time::max() && o.unanswered_since + m_answer_time <= now;
    });
}

Time Remote_offer_table::next_due() const {
    Time next = Time::max();
    for (const auto& offer : m_offers) {
        if (!offer.infinite) {
            next = std::min(next, offer.expiry);
        }
        if (offer.unanswered_since != Time::max()) {
            next = std::min(next, offer.unanswered_since + m_answer_time);
        }
    }
    return next;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
