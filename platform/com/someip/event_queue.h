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
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ac {
namespace com {
namespace someip {

/// The rates events go out within.
struct Event_bounds {
    Byte_rate subscriber;  // to one subscriber address
    Byte_rate standing;    // to the standing addresses together, before their turn with the others
    Byte_rate shared;      // to all addresses together, one message of each eventgroup in turn
    Byte_rate first;       // new subscribers' first values together, ahead of the shared turns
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

/// The events that go to remote subscribers, within byte rates per
/// subscriber address and for all of them together: however many
/// subscribers one change reaches, what goes out a second is bounded, and
/// what a change costs when it is published does not grow with them. A
/// value published is marked once on its event (`publish`); each
/// subscriber endpoint of the eventgroup holds the version it was sent, and
/// what it is owed goes when its turn comes. A field's value is state: the
/// newest takes the place of an older one not yet sent, so that nothing is
/// dropped but what a newer value makes stale and every subscriber ends
/// with the newest value. A plain event is kept behind those before it,
/// each sent in its order, as many as `subscriber`'s bytes at once (what a
/// subscriber may be sent in that time): only events that come faster than
/// the rates let them go are missed (`overrun`).
///
/// What is owed goes in three lanes, each within its rate and every
/// address within its own: first, within the standing rate, to the
/// addresses that `take` names as standing, in their order, as much as
/// their own rates let go, each leaving an equal share of the standing rate
/// to each address ranked above it; then, within the first rate, the first
/// values of new subscribers (`first`), one of each address in turn, each
/// once its payment lets it go (`First_payment`), holding up its address's
/// other first values alone; then, within the shared rate, the rounds of
/// the eventgroups that changed, one message of each in turn, each round
/// walking its subscriber endpoints in order and sending each the oldest
/// value it is owed. A round that met a change goes round again. So a
/// standing address (a provider the process uses, a subscriber there
/// before the others) keeps its share however many subscribers came after
/// it, a subscriber that comes later has its first values within its own
/// lane whatever the rounds still owe, and the others share the rest. What
/// one `take` walks is bounded too. Not thread-safe: the transport's lock
/// guards it.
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

    /// `subscriber` subscribed to `group` over `protocol`: it is owed what is
    /// published from now on (what was before, only as a first value).
    void join(Protocol protocol, const Peer& subscriber, const Group_key& group);
    /// Whether `group` has a subscriber endpoint: whether a value published
    /// there goes anywhere.
    bool subscribed(const Group_key& group) const { return m_groups.count(group) != 0; }
    /// A new value of event `event_id` of `group`, a field's or a plain
    /// event's: marked once, whatever the subscribers number.
    void publish(const Group_key& group, std::uint16_t event_id, bool field, std::shared_ptr<const Bytes> message);
    /// The first value of a field for a new subscriber endpoint that
    /// joined: it goes in the first lane unless it has been sent a newer
    /// one meanwhile (then nothing), or a newer one has been published (then
    /// that one). `paid`: it waits for the payment that `take` is given.
    void first(const Event_target& target, std::shared_ptr<const Bytes> message, bool paid);
    /// Forgets `subscriber`'s subscription to `group` and what it is owed there.
    void forget(Protocol protocol, const Peer& subscriber, const Group_key& group);
    /// The events whose turn has come at `now`, in the order they go.
    /// `standing`: the addresses that go first, in order.
    std::vector<Due> take(Time now, const std::vector<std::uint32_t>& standing, const First_payment& pay);
    /// When `take` may have more to give (max: nothing is owed).
    Time next_due() const { return m_next_due; }
    /// Whether nothing is owed to anyone.
    bool idle() const { return m_rounds.empty() && m_round_waits.empty() && m_firsts == 0; }
    /// Plain events a subscriber endpoint missed since the start, because
    /// more came than the rates let go to it meanwhile.
    std::uint64_t overrun() const { return m_overrun; }
    /// The work done since the start: values marked and subscriber
    /// endpoints looked at, each once a time.
    std::uint64_t work() const { return m_work; }

private:
    /// Bytes at a rate: a message larger than what may go at once goes when
    /// all of it may, and the rate owes the rest.
    class Bucket {
    public:
        explicit Bucket(const Byte_rate& rate)
            : m_most(rate.bytes), m_budget(Answer_bounds{0, rate.bytes, rate.within}) {}
        bool affords(std::size_t bytes, Time now) const { return m_budget.affords(std::min(bytes, m_most), now); }
        Time affordable_at(std::size_t bytes, Time now) const {
            return m_budget.affordable_at(std::min(bytes, m_most), now);
        }
        void spend(std::size_t bytes, Time now) { m_budget.owe(bytes, now); }
        bool whole(Time now) const { return m_budget.whole(now); }

    private:
        std::size_t m_most;
        Answer_budget m_budget;
    };
    struct Member_key {
        Protocol protocol{Protocol::udp};
        Peer subscriber;
        friend bool operator<(const Member_key& a, const Member_key& b) {
            return std::tie(a.subscriber.address, a.subscriber.port, a.protocol) <
                   std::tie(b.subscriber.address, b.subscriber.port, b.protocol);
        }
        friend bool operator==(const Member_key& a, const Member_key& b) {
            return a.protocol == b.protocol && a.subscriber == b.subscriber;
        }
    };
    struct Kept {
        std::uint64_t version{0};
        std::shared_ptr<const Bytes> message;
    };
    /// One event of an eventgroup.
    struct Stream {
        bool field{true};
        std::uint64_t version{0};  // of the newest value
        std::uint64_t lost{0};     // of the newest plain event no more kept
        std::deque<Kept> kept;     // a field's newest value; a plain event's last ones, oldest first
        std::size_t kept_bytes{0};
    };
    /// A subscriber endpoint of an eventgroup: by event id, the version it
    /// was sent (or its first value brings); none: 0.
    using Member = std::map<std::uint16_t, std::uint64_t>;
    using Members = std::map<Member_key, Member>;
    enum class Round : std::uint8_t { idle, running, waiting };
    struct Group {
        std::map<std::uint16_t, Stream> streams;  // by event id
        Members members;
        Round round{Round::idle};
        Members::iterator cursor;        // the next member of the round
        std::uint64_t changes{0};        // values published
        std::uint64_t round_changes{0};  // of them, when the round began
        bool more{false};                // a member of the round is owed more than it was sent
        Time rest_until{Time::max()};    // a member of the round was held by its address's rate until then
    };
    /// What a member is owed next: its oldest value owed.
    struct Owed {
        std::uint16_t event_id{0};
        const Kept* kept{nullptr};
        const Stream* stream{nullptr};  // none: a first value
    };
    struct First {
        Group_key group;
        Member_key member;
        std::uint16_t event_id{0};
        std::uint64_t version{0};  // of the event when it was given
        std::shared_ptr<const Bytes> message;
        bool paid{false};
    };
    /// A subscriber address: its rate, its memberships and its first values.
    struct Address {
        explicit Address(const Byte_rate& bounds) : rate(bounds) {}
        Bucket rate;
        std::set<std::pair<Group_key, Member_key>> memberships;
        std::deque<First> firsts;
        Time resting_until{};  // its first values wait for their payment or its rate
        bool in_turn{false};   // in `m_first_turns`
    };

    Address& address_of(std::uint32_t address);
    /// What `member` of `group` is owed next, if anything.
    std::optional<Owed> owed(const Group& group, const Member& member);
    /// Sends what `member` is owed: its version of the event moves on.
    void send(const Group_key& key, const Member_key& member, Member& versions, const Owed& owed, Address& state,
              Bucket& pool, Time now, std::vector<Due>& due);
    void start_round(Group& group);
    void enter_rounds(const Group_key& key, Group& group);
    void leave_rounds(const Group_key& key, Group& group);
    /// The lanes; each returns when it may have more to give (max: nothing).
    Time take_standing(Time now, const std::vector<std::uint32_t>& standing, std::vector<Due>& due);
    Time take_firsts(Time now, const First_payment& pay, std::vector<Due>& due);
    Time take_rounds(Time now, std::vector<Due>& due);
    void rest_firsts(std::uint32_t address, Address& state, Time until);
    /// Forgets the addresses with nothing held whose rate is whole again.
    void sweep(Time now);

    const Event_bounds m_bounds;
    std::map<Group_key, Group> m_groups;
    std::unordered_map<std::uint32_t, Address> m_addresses;
    std::deque<Group_key> m_rounds;                      // the groups whose rounds run, in turn
    std::multimap<Time, Group_key> m_round_waits;        // rounds held by rates, by when they go on
    std::deque<std::uint32_t> m_first_turns;             // addresses with first values, in turn
    std::multimap<Time, std::uint32_t> m_first_resting;  // by when their rest ends
    std::size_t m_firsts{0};                             // first values held
    Bucket m_standing;
    Bucket m_first;
    Bucket m_shared;
    std::uint64_t m_sequence{0};  // of the values published: a version orders them all
    std::uint64_t m_overrun{0};
    std::uint64_t m_work{0};
    // Of the standing lane: nothing owed to these standing addresses since `m_standing_clean`.
    std::vector<std::uint32_t> m_standing_list;
    std::uint64_t m_standing_clean{~std::uint64_t{0}};
    Time m_next_due{Time::max()};
    Time m_next_sweep{};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_EVENT_QUEUE_H
