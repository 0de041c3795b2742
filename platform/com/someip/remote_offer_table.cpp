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

const Remote_offer* Remote_offer_table::find_offer(std::uint16_t service_id, std::uint16_t instance_id) const {
    const auto found = std::find_if(m_offers.begin(), m_offers.end(), [&](const Remote_offer& o) {
        return o.config->id == service_id && o.instance->id == instance_id;
    });
    return found != m_offers.end() ? &*found : nullptr;
}

std::vector<Remote_offer_table::Kept>::const_iterator Remote_offer_table::kept(std::uint32_t instance) const {
    return std::find_if(m_kept.begin(), m_kept.end(), [instance](const Kept& k) { return k.instance == instance; });
}

void Remote_offer_table::forget_place(std::uint32_t instance) {
    m_kept.erase(
        std::remove_if(m_kept.begin(), m_kept.end(), [instance](const Kept& k) { return k.instance == instance; }),
        m_kept.end());
}

void Remote_offer_table::keep_place(std::uint32_t instance, const Peer& sd_peer, Time until) {
    forget_place(instance);
    m_kept.push_back(Kept{instance, Remote_keeper{sd_peer, until}});
}

bool Remote_offer_table::names(const Peer& endpoint) const {
    return std::any_of(m_offers.begin(), m_offers.end(), [&](const Remote_offer& o) { return o.endpoint == endpoint; });
}

Remote_offer& Remote_offer_table::add(const Remote_offer& offer) {
    const std::uint32_t instance = instance_key(offer.config->id, offer.instance->id);
    Remote_offer added = offer;
    const auto served = m_served.find(instance);
    added.served = added.served || (served != m_served.end() && served->second.address == offer.sd_peer.address);
    forget_place(instance);
    m_offers.push_back(added);
    return m_offers.back();
}

bool Remote_offer_table::mark_served(Remote_offer& offer) {
    offer.served = true;
    const auto [served, first] =
        m_served.try_emplace(instance_key(offer.config->id, offer.instance->id), offer.sd_peer);
    const bool moved = first || served->second.address != offer.sd_peer.address;
    served->second = offer.sd_peer;
    return moved;
}

std::optional<Remote_keeper> Remote_offer_table::keeper(std::uint16_t service_id, std::uint16_t instance_id,
                                                        std::uint32_t address, Time now) const {
    std::optional<Remote_keeper> keeper;
    if (const Remote_offer* known = find_offer(service_id, instance_id)) {
        if (known->sd_peer.address == address) {
            return std::nullopt;
        }
        if (known->infinite || known->expiry > now) {
            return Remote_keeper{known->sd_peer, Time::max()};
        }
        // Run out but not yet taken out: kept as it will be then.
        if (known->served) {
            keeper = Remote_keeper{known->sd_peer, known->expiry + m_return_time};
        }
    } else {
        const auto place = kept(instance_key(service_id, instance_id));
        if (place != m_kept.end() && place->keeper.sd_peer.address != address) {
            keeper = place->keeper;
        }
    }
    if (!keeper || keeper->until <= now) {
        return std::nullopt;
    }
    return keeper;
}

std::vector<Served_provider> Remote_offer_table::served_providers() const {
    std::vector<Served_provider> providers;
    for (const auto& [instance, sd_peer] : m_served) {
        providers.push_back(Served_provider{static_cast<std::uint16_t>(instance >> 16U),
                                            static_cast<std::uint16_t>(instance & 0xFFFFU), sd_peer});
    }
    return providers;
}

std::vector<Remote_offer> Remote_offer_table::restore(const std::vector<Served_provider>& stored, Time now) {
    std::vector<bool> selected(m_offers.size(), false);
    for (const Served_provider& provider : stored) {
        const std::uint32_t instance = instance_key(provider.service_id, provider.instance_id);
        if (!m_served.emplace(instance, provider.sd_peer).second) {
            continue;  // served in this life already, or stored twice
        }
        const auto offered = std::find_if(m_offers.begin(), m_offers.end(), [&](const Remote_offer& o) {
            return o.config->id == provider.service_id && o.instance->id == provider.instance_id;
        });
        if (offered != m_offers.end() && offered->sd_peer.address == provider.sd_peer.address) {
            offered->served = true;
            continue;
        }
        if (offered != m_offers.end()) {
            selected[static_cast<std::size_t>(offered - m_offers.begin())] = true;
        }
        keep_place(instance, provider.sd_peer, now + m_wake_time);
    }
    return take(selected, now);
}

void Remote_offer_table::forget_served() {
    m_served.clear();
    m_kept.clear();
    for (Remote_offer& offer : m_offers) {
        offer.served = false;
    }
}

std::vector<Remote_offer> Remote_offer_table::take(const std::vector<bool>& selected, Time now) {
    std::vector<Remote_offer> taken;
    if (std::find(selected.begin(), selected.end(), true) == selected.end()) {
        return taken;
    }
    std::vector<Remote_offer> kept_offers;
    for (std::size_t i = 0; i < m_offers.size(); ++i) {
        (selected[i] ? taken : kept_offers).push_back(m_offers[i]);
    }
    m_offers.swap(kept_offers);
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [now](const Kept& k) { return k.keeper.until <= now; }),
                 m_kept.end());
    for (const Remote_offer& offer : taken) {
        if (!offer.served) {
            continue;
        }
        // An offer that ran out went when it did, however late it is taken out.
        const Time went = offer.infinite ? now : std::min(now, offer.expiry);
        if (went + m_return_time > now) {
            keep_place(instance_key(offer.config->id, offer.instance->id), offer.sd_peer, went + m_return_time);
        }
    }
    return taken;
}

std::vector<Remote_offer> Remote_offer_table::take_lapsed(Time now) {
    return take_if([now](const Remote_offer& o) { return !o.infinite && o.expiry <= now; }, now);
}

std::vector<Remote_offer> Remote_offer_table::take_unanswered(Time now) {
    return take_if(
        [this, now](const Remote_offer& o) {
            return o.unanswered_since != Time::max() && o.unanswered_since + m_answer_time <= now;
        },
        now);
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
