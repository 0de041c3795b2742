#ifndef AC_COM_SOMEIP_EVENT_QUEUE_H
#define AC_COM_SOMEIP_EVENT_QUEUE_H

#include "com/someip/answer_budget.h"
#include "com/someip/deployment.h"
#include "com/someip/peer.h"
#include "com/someip/transport_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// The rates events go out within.
struct Event_bounds {
    Byte_rate subscriber;  // to one subscriber address
    Byte_rate standing;    // to the standing addresses together, before their turn with the others
    Byte_rate shared;      // to all addresses together, one message each in turn
};

/// Where one event goes: a subscriber endpoint of one eventgroup.
struct Event_target {
    Protocol protocol{Protocol::udp};
    Peer subscriber;
    Group_key group;
    std::uint16_t event_id{0};

    friend bool operator<(const Event_target& a, const Event_target& b) {
        return std::tie(a.subscriber.address, a.subscriber.port, a.protocol, a.group, a.event_id) <
               std::tie(b.subscriber.address, b.subscriber.port, b.protocol, b.group, b.event_id);
    }
};

/// The events that wait to go to remote subscribers, within byte rates per
/// subscriber address and for all of them together: however many
/// subscribers one change reaches, what goes out a second is bounded. An
/// event is a field's value, which is state: each target holds the newest
/// value posted to it, which takes the place of an older one still waiting
/// (in that one's turn), so that nothing is dropped but what a newer value
/// makes stale, and every subscriber ends with the newest value.
///
/// What waits goes in turn: first, within the standing rate, of the
/// addresses that `take` names as standing, in their order, as much as
/// their own rates let go, each leaving an equal share of the standing rate
/// to each address ranked above it; then, within the shared rate, one
/// message of each address in turn, the one waiting longest first. So a
/// standing address (a provider the process uses, a subscriber there
/// before the others) keeps its share however many subscribers came after
/// it, while those that came later share the rest evenly. Of one address, the target
/// whose value has waited longest goes first. A new subscriber's first
/// value may have to be paid for as well (`First_payment`): its address
/// waits for that. Not thread-safe: the transport's lock guards it.
class Event_queue {
public:
    /// When a first value of `bytes` may go to `subscriber`: now when it is
    /// paid for (and spent), else the time it may be (max: never by waiting).
    using First_payment = std::function<Time(const Peer& subscriber, std::size_t bytes, Time now)>;

    /// An event whose turn came.
    struct Due {
        Event_target target;
        std::shared_ptr<const Bytes> message;
    };

    explicit Event_queue(const Event_bounds& bounds);

    /// `message` is the newest value for `target`: it takes the place of the
    /// one waiting there, if any. `first`: a new subscriber's first value,
    /// which goes as far as the payment given to `take` lets it (an event
    /// that waits there already goes without).
    void post(const Event_target& target, std::shared_ptr<const Bytes> message, bool first, Time now);
    /// Drops what waits for `subscriber`'s subscription to `group`.
    void forget(Protocol protocol, const Peer& subscriber, const Group_key& group);
    /// The events whose turn has come at `now`, taken out of the queue, in
    /// the order they go. `standing`: the addresses that go first, in order.
    std::vector<Due> take(Time now, const std::vector<std::uint32_t>& standing, const First_payment& pay);
    /// When `take` may have more to give (max: nothing waits).
    Time next_due() const { return m_next_due; }
    /// The targets that hold a value waiting.
    std::size_t waiting() const { return m_waiting.size(); }

private:
    struct Waiting {
        std::shared_ptr<const Bytes> message;
        bool first{false};
        std::uint64_t order{0};  // when the target began to wait, against the others of its address
    };
    /// Bytes at a rate: a message larger than what may go at once goes when
    /// all of it may, and empties it.
    class Bucket {
    public:
        explicit Bucket(const Byte_rate& rate)
            : m_most(rate.bytes), m_budget(Answer_bounds{0, rate.bytes, rate.within}) {}
        bool affords(std::size_t bytes, Time now) const { return m_budget.affords(std::min(bytes, m_most), now); }
        Time affordable_at(std::size_t bytes, Time now) const {
            return m_budget.affordable_at(std::min(bytes, m_most), now);
        }
        void spend(std::size_t bytes, Time now) { m_budget.spend(bytes, now); }
        bool whole(Time now) const { return m_budget.whole(now); }

    private:
        std::size_t m_most;
        Answer_budget m_budget;
    };
    /// An address that has events waiting, or a rate that is not whole.
    struct Address {
        explicit Address(const Byte_rate& bounds) : rate(bounds) {}
        Bucket rate;
        std::map<std::uint64_t, Event_target> queue;  // what waits, the longest waiting first
        Time resting_until{};                         // its own rate, or a first value's payment, holds it
        bool in_turn{false};                          // in `m_turns`
    };
    enum class Outcome { sent, resting, short_of_rate };

    Address& address_of(std::uint32_t address);
    /// Sends the first of `address`'s events if its rate, `pool` beyond
    /// `reserve` bytes and the payment of a first value let it.
    Outcome send_first(std::uint32_t address, Address& state, Bucket& pool, std::size_t reserve, Time now,
                       const First_payment& pay, std::vector<Due>& due);
    void rest(std::uint32_t address, Address& state, Time until);
    void enter_turn(std::uint32_t address, Address& state);
    /// Forgets the addresses with nothing waiting whose rate is whole again.
    void sweep(Time now);

    const Event_bounds m_bounds;
    std::map<Event_target, Waiting> m_waiting;
    std::unordered_map<std::uint32_t, Address> m_addresses;
    std::deque<std::uint32_t> m_turns;             // addresses in turn for the shared rate
    std::multimap<Time, std::uint32_t> m_resting;  // by when their rest ends
    Bucket m_standing;
    Bucket m_shared;
    std::uint64_t m_next_order{1};
    Time m_next_due{Time::max()};
    Time m_next_sweep{};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_EVENT_QUEUE_H
