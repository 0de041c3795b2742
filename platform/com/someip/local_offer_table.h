#ifndef AC_COM_SOMEIP_LOCAL_OFFER_TABLE_H
#define AC_COM_SOMEIP_LOCAL_OFFER_TABLE_H

#include "com/runtime/transport.h"
#include "com/someip/deployment.h"
#include "com/someip/sd_message.h"
#include "com/someip/sd_peer_table.h"
#include "com/someip/sd_schedule.h"
#include "com/someip/transport_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ac {
namespace com {
namespace someip {

struct Local_endpoint;

/// A service instance this process offers.
struct Local_offer {
    std::string service;
    runtime::Instance_id instance;
    std::shared_ptr<runtime::Service_provider> provider;
    const Service_config* config{nullptr};  // null: served in this process only
    const Instance_config* instance_config{nullptr};
    std::shared_ptr<Local_endpoint> endpoint;  // where it is served; null: not on the wire
    Sd_schedule schedule;                      // of its announcements on the SD group
    Time on_group{};                           // when its offer last went to the SD group
    Time group_answer_due{Time::max()};        // finds that ask for an answer on the group wait for it
    bool on_wire() const { return endpoint != nullptr; }
};

/// The instances this process offers, in order of offering, with when each
/// offer goes to the SD group: announced on its schedule, and in answer to
/// finds at most once per `Someip_bounds::group_answer_interval`.
/// Not thread-safe: the transport's lock guards it.
class Local_offer_table {
public:
    /// `unicast`: the process's address, which its offers name.
    Local_offer_table(const Service_discovery_config& sd, std::uint32_t unicast) : m_sd(sd), m_unicast(unicast) {}

    std::vector<Local_offer>::const_iterator begin() const { return m_offers.begin(); }
    std::vector<Local_offer>::const_iterator end() const { return m_offers.end(); }
    Local_offer* find(const std::string& service, const runtime::Instance_id& instance);
    /// The offer on the wire of `service_id` served on `endpoint`.
    Local_offer* on_endpoint(const Local_endpoint* endpoint, std::uint16_t service_id);
    /// The offer on the wire of a service instance.
    Local_offer* on_wire(std::uint16_t service_id, std::uint16_t instance_id);

    /// The schedule of an offer made now: that of an offer on the wire that
    /// waits for its first announcement, whose message it joins, else `fresh`.
    Sd_schedule initial_schedule(const Sd_schedule& fresh) const;
    void add(Local_offer offer) { m_offers.push_back(std::move(offer)); }
    void remove(const std::string& service, const runtime::Instance_id& instance);

    /// Adds an OfferService entry of `offer` (TTL 0: StopOffer) with its endpoint option.
    void add_entry(Sd_message& message, const Local_offer& offer, std::uint32_t ttl) const;
    /// Adds what a FindService entry asks for: offers to `reply`, for its
    /// sender (unless `finder` had them lately), or, with `reply` null, on
    /// the SD group once its interval allows.
    void answer_find(const Sd_entry& find, Sd_message* reply, const Sd_peer& finder, Time now);
    /// Answers on the SD group, once its interval allows, for the offer of an
    /// instance that could not go to its finder.
    void answer_on_group(std::uint16_t service_id, std::uint16_t instance_id, Time now);

    /// When the next offer is due on the SD group (max: none).
    Time next_due() const;
    /// Adds the announcements due by `now` to `message`, which goes to the SD group.
    void add_announcements(Sd_message& message, Time now);
    /// Adds the answers to finds due on the SD group by `now` to `message`
    /// (unless there already), which goes there.
    void add_group_answers(Sd_message& message, Time now);

private:
    const Service_discovery_config& m_sd;
    const std::uint32_t m_unicast;
    std::vector<Local_offer> m_offers;
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_LOCAL_OFFER_TABLE_H
