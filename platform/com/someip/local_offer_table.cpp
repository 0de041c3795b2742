/*
 * Keeps this process's offers in order of offering and decides when each OfferService goes to the
 * SD group or to a finder. Announcements follow each offer's schedule. A find answered on the
 * group sets group_answer_due no earlier than one group_answer_interval after on_group, and
 * add_group_answers clears it once sent. next_due gives the earliest time of either kind for the
 * caller's timer, and the add_ methods fill the message that goes out. Offers without an endpoint
 * stay in the table but never reach the wire.
 */
#include "com/someip/local_offer_table.h"

#include "com/someip/local_endpoint.h"
#include "com/someip/peer.h"
#include "com/someip/someip_bounds.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

namespace {

// Whether `message` already carries an OfferService of this instance, so that an offer is added to
// a message only once.
bool offers(const Sd_message& message, std::uint16_t service_id, std::uint16_t instance_id) {
    return std::any_of(message.entries.begin(), message.entries.end(), [&](const Sd_entry& e) {
        return e.kind() == Entry_type::offer_service && e.service_id == service_id && e.instance_id == instance_id;
    });
}

/// Whether a FindService entry asks for `offer`.
bool asks_for(const Sd_entry& find, const Local_offer& offer) {
    // Each field of the find is either its wildcard or equal to the offer's; the service id has no
    // wildcard here.
    return offer.config->id == find.service_id &&
           (find.instance_id == k_any_instance || find.instance_id == offer.instance_config->id) &&
           (find.major_version == k_any_major_version || find.major_version == offer.config->major_version) &&
           (find.minor_version == k_any_minor_version || find.minor_version == offer.config->minor_version);
}

// Takes the earlier of the due already set and one interval after the last group offer, but never
// before now. With on_group at 10 s and an interval of 1 s, a find at 10.2 s sets 11 s and a find
// at 12 s sets 12 s; an earlier due stays.
void answer_on_group_at(Local_offer& offer, Time now) {
    offer.group_answer_due =
        std::min(offer.group_answer_due, std::max(now, offer.on_group + Someip_bounds::group_answer_interval));
}

}  // namespace

Local_offer* Local_offer_table::find(const std::string& service, const runtime::Instance_id& instance) {
    for (auto& offer : m_offers) {
        if (offer.service == service && offer.instance == instance) {
            return &offer;
        }
    }
    return nullptr;
}

Local_offer* Local_offer_table::on_endpoint(const Local_endpoint* endpoint, std::uint16_t service_id) {
    for (auto& offer : m_offers) {
        if (offer.endpoint.get() == endpoint && offer.on_wire() && offer.config->id == service_id) {
            return &offer;
        }
    }
    return nullptr;
}

Local_offer* Local_offer_table::on_wire(std::uint16_t service_id, std::uint16_t instance_id) {
    for (auto& offer : m_offers) {
        if (offer.on_wire() && offer.config->id == service_id && offer.instance_config->id == instance_id) {
            return &offer;
        }
    }
    return nullptr;
}

// Copying the waiting offer's schedule gives the new offer the same next time, so both go in one
// message.
Sd_schedule Local_offer_table::initial_schedule(const Sd_schedule& fresh) const {
    for (const auto& other : m_offers) {
        if (other.on_wire() && other.schedule.phase == Sd_phase::initial_wait) {
            return other.schedule;
        }
    }
    return fresh;
}

void Local_offer_table::remove(const std::string& service, const runtime::Instance_id& instance) {
    m_offers.erase(std::remove_if(m_offers.begin(), m_offers.end(),
                                  [&](const Local_offer& o) { return o.service == service && o.instance == instance; }),
                   m_offers.end());
}

// Precondition: `offer` is on the wire. The option names this process's unicast address with the
// offer's own port.
void Local_offer_table::add_entry(Sd_message& message, const Local_offer& offer, std::uint32_t ttl) const {
    message.add(service_entry(Entry_type::offer_service, offer.config->id, offer.instance_config->id,
                              offer.config->major_version, offer.config->minor_version, ttl),
                endpoint_option(offer.config->protocol, Peer{m_unicast, offer.endpoint->port}));
}

void Local_offer_table::answer_find(const Sd_entry& find, Sd_message* reply, const Sd_peer& finder, Time now) {
    for (auto& offer : m_offers) {
        if (!offer.on_wire() || !asks_for(find, offer)) {
            continue;
        }
        // With no reply message, the answer goes to the group, held back by the interval.
        if (reply == nullptr) {
            answer_on_group_at(offer, now);
        } else if (!offers(*reply, offer.config->id, offer.instance_config->id)) {
            // An offer answers every find of a message at once: many finds in
            // one message never make many offers.
            if (!finder.answered_lately(instance_key(offer.config->id, offer.instance_config->id), now)) {
                add_entry(*reply, offer, m_sd.ttl_s);
            }
        }
    }
}

void Local_offer_table::answer_on_group(std::uint16_t service_id, std::uint16_t instance_id, Time now) {
    if (Local_offer* offer = on_wire(service_id, instance_id)) {
        answer_on_group_at(*offer, now);
    }
}

Time Local_offer_table::next_due() const {
    Time next = Time::max();
    for (const auto& offer : m_offers) {
        if (offer.on_wire()) {
            next = std::min({next, offer.schedule.next, offer.group_answer_due});
        }
    }
    return next;
}

void Local_offer_table::add_announcements(Sd_message& message, Time now) {
    // An offer that enters the main phase joins the cycle of those in it
    // already, so that one message a cycle holds them all.
    Time cycle = Time::max();
    for (const auto& offer : m_offers) {
        if (offer.on_wire() && offer.schedule.phase == Sd_phase::main && offer.schedule.next > now) {
            cycle = std::min(cycle, offer.schedule.next);
        }
    }
    for (auto& offer : m_offers) {
        if (offer.on_wire() && offer.schedule.next <= now) {
            add_entry(message, offer, m_sd.ttl_s);
            // With its due set to now, add_group_answers at the same time finds the entry already
            // in the message, so it only records on_group and clears the due.
            offer.group_answer_due = now;  // answered by this announcement
            const bool cyclic = offer.schedule.phase == Sd_phase::main;
            offer.schedule.advance(now, true, m_sd);
            // An offer that has just reached the main phase moves its next time back to the cycle
            // found above, if that is earlier; offers already cyclic keep theirs.
            if (!cyclic && offer.schedule.phase == Sd_phase::main) {
                offer.schedule.next = std::min(offer.schedule.next, cycle);
            }
        }
    }
}

void Local_offer_table::add_group_answers(Sd_message& message, Time now) {
    for (auto& offer : m_offers) {
        if (!offer.on_wire() || offer.group_answer_due > now) {
            continue;
        }
        if (!offers(message, offer.config->id, offer.instance_config->id)) {
            add_entry(message, offer, m_sd.ttl_s);
        }
        // Starting the interval from now bounds this offer's later group answers, through
        // answer_on_group_at.
        offer.on_group = now;
        offer.group_answer_due = Time::max();
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
