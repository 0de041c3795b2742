/*
 * Queues SOME/IP event values for remote subscribers and hands them out under byte rates. publish
 * stamps each value with a global version on its event stream and puts the eventgroup into the
 * rounds, without visiting any subscriber. join, first and forget keep each endpoint's versions,
 * its pending first values and its address's state. take runs the standing lane, the first-value
 * lane and the rounds in that order; each spends its own bucket and the address's bucket, and take
 * then sets when it is next due. A member is owed an event whenever the stream's version is above
 * the version the member holds.
 */
#include "com/someip/event_queue.h"

namespace ac {
namespace com {
namespace someip {

namespace {

// What is owed goes at most this often: a turn takes what the rates let go
// since the last one, in place of a wake-up for each small message.
constexpr auto k_turn = std::chrono::milliseconds(10);
// Members a turn of the rounds visits at most: the rest go on at the next.
constexpr std::size_t k_visits_per_take = 1024;

}  // namespace

// Each pool bucket starts from its own bound; per-address buckets are made on demand in address_of
// from the subscriber bound.
Event_queue::Event_queue(const Event_bounds& bounds)
    : m_bounds(bounds), m_standing(bounds.standing), m_first(bounds.first), m_shared(bounds.shared) {}

// Creates the address's state with a full subscriber-rate bucket on first use; later calls return
// the same entry, so a rate already spent carries over.
Event_queue::Address& Event_queue::address_of(std::uint32_t address) {
    return m_addresses.try_emplace(address, m_bounds.subscriber).first->second;
}

void Event_queue::join(Protocol protocol, const Peer& subscriber, const Group_key& group) {
    // operator[] creates the group on the first join, so subscribed() is true from then on, even
    // before anything is published.
    Group& state = m_groups[group];
    const Member_key key{protocol, subscriber};
    const auto placed = state.members.try_emplace(key);
    // A repeated join of the same endpoint changes nothing, so the endpoint keeps the versions it
    // was already sent.
    if (!placed.second) {
        return;
    }
    // The new member starts at each stream's current version, so owed() finds nothing older and
    // only later publishes reach it.
    for (const auto& stream : state.streams) {
        placed.first->second[stream.first] = stream.second.version;
    }
    address_of(subscriber.address).memberships.emplace(group, key);
}

void Event_queue::publish(const Group_key& group, std::uint16_t event_id, bool field,
                          std::shared_ptr<const Bytes> message) {
    // With no group there is no subscriber, and the value is not kept at all.
    const auto found = m_groups.find(group);
    if (found == m_groups.end()) {
        return;
    }
    Group& state = found->second;
    ++m_work;
    Stream& stream = state.streams[event_id];
    stream.field = field;
    // m_sequence is global, so versions order values across all events and groups, which owed()
    // relies on to pick the oldest: publishing to group A then to group B gives, for example,
    // versions 7 and 8.
    stream.version = ++m_sequence;
    stream.kept_bytes += message->size();
    stream.kept.push_back(Kept{stream.version, std::move(message)});
    // A field keeps its newest value; a plain event those a subscriber may
    // be sent at once, the newest at least.
    while (stream.kept.size() > 1 && (field || stream.kept_bytes > m_bounds.subscriber.bytes)) {
        // Example: subscriber bytes 1000 and three plain values of 400 kept make 1200 > 1000, so
        // the oldest goes, lost takes its version and 800 stay. A field always trims to one value
        // and leaves lost at 0.
        stream.lost = field ? 0 : stream.kept.front().version;
        stream.kept_bytes -= stream.kept.front().message->size();
        stream.kept.pop_front();
    }
    // changes lets a running round see that a publish came after it began, so it must go round
    // again.
    ++state.changes;
    enter_rounds(group, state);
}

void Event_queue::first(const Event_target& target, std::shared_ptr<const Bytes> message, bool paid) {
    const auto group = m_groups.find(target.group);
    const Member_key key{target.protocol, target.subscriber};
    // A first value for an endpoint that never joined, or has left, is dropped.
    if (group == m_groups.end() || group->second.members.count(key) == 0) {
        return;
    }
    const auto stream = group->second.streams.find(target.event_id);
    // The version is 0 when nothing was published on this event yet.
    const std::uint64_t version = stream == group->second.streams.end() ? 0 : stream->second.version;
    // It brings the newest value: the rounds owe the member no older one.
    std::uint64_t& has = group->second.members.at(key)[target.event_id];
    has = std::max(has, version);
    Address& state = address_of(target.subscriber.address);
    state.firsts.push_back(First{target.group, key, target.event_id, version, std::move(message), paid});
    ++m_firsts;
    // A resting address rejoins the turns when take_firsts wakes it; an address already in turn is
    // not queued twice.
    if (!state.in_turn && state.resting_until == Time{}) {
        state.in_turn = true;
        m_first_turns.push_back(target.subscriber.address);
    }
}

void Event_queue::forget(Protocol protocol, const Peer& subscriber, const Group_key& group) {
    const Member_key key{protocol, subscriber};
    const auto address = m_addresses.find(subscriber.address);
    if (address != m_addresses.end()) {
        address->second.memberships.erase({group, key});
        auto& firsts = address->second.firsts;
        const auto before = firsts.size();
        firsts.erase(std::remove_if(firsts.begin(), firsts.end(),
                                    [&](const First& f) { return f.group == group && f.member == key; }),
                     firsts.end());
        // m_firsts counts held first values over all addresses, so it must drop by as many as were
        // erased for idle() to stay right.
        m_firsts -= before - firsts.size();
    }
    const auto found = m_groups.find(group);
    if (found == m_groups.end()) {
        return;
    }
    Group& state = found->second;
    const auto member = state.members.find(key);
    if (member == state.members.end()) {
        return;
    }
    // Compared before the erase: the erased iterator may not be read after it.
    const bool at_cursor = state.round == Round::running && state.cursor == member;
    // map::erase returns the following member, so the round resumes with that member instead of
    // restarting.
    const auto next = state.members.erase(member);
    if (at_cursor) {
        state.cursor = next;
    }
    // The last member to go takes the group, its streams and its kept values with it. The group
    // leaves the rounds first because m_rounds or m_round_waits may still hold its key.
    if (state.members.empty()) {
        leave_rounds(group, state);
        m_groups.erase(found);
    }
}

// Resets what a round gathers: the cursor, the change count it began with, whether a member still
// wants more, and the earliest rate wait.
void Event_queue::start_round(Group& group) {
    group.cursor = group.members.begin();
    group.round_changes = group.changes;
    group.more = false;
    group.rest_until = Time::max();
}

// A waiting group restarts at once on a change: leave_rounds removes its wait entry, so the key is
// never in both queues.
void Event_queue::enter_rounds(const Group_key& key, Group& group) {
    if (group.round == Round::running) {
        return;  // the round goes round again at its end
    }
    if (group.round == Round::waiting) {
        leave_rounds(key, group);
    }
    start_round(group);
    group.round = Round::running;
    m_rounds.push_back(key);
}

void Event_queue::leave_rounds(const Group_key& key, Group& group) {
    // The groups are those the configuration offers: a few.
    if (group.round == Round::running) {
        m_rounds.erase(std::find(m_rounds.begin(), m_rounds.end(), key));
    } else if (group.round == Round::waiting) {
        for (auto it = m_round_waits.begin(); it != m_round_waits.end(); ++it) {
            if (it->second == key) {
                m_round_waits.erase(it);
                break;
            }
        }
    }
    group.round = Round::idle;
}

// Counts one unit of work for each member looked at. Versions are global, so the lowest version
// over all streams is the value that waited longest.
std::optional<Event_queue::Owed> Event_queue::owed(const Group& group, const Member& member) {
    ++m_work;
    std::optional<Owed> oldest;
    for (const auto& entry : group.streams) {
        const Stream& stream = entry.second;
        const auto sent = member.find(entry.first);
        const std::uint64_t has = sent == member.end() ? 0 : sent->second;
        if (stream.version <= has) {
            continue;
        }
        // A field's newest value; a plain event's next after the one it has.
        const Kept* next = &stream.kept.back();
        if (!stream.field) {
            // upper_bound gives the first kept version above has. It never reaches the end,
            // because the last kept value carries the stream's version, which is above has.
            // Example: kept 5, 8, 12 with has 8 gives 12; with has 3 it gives 5.
            next = &*std::upper_bound(stream.kept.begin(), stream.kept.end(), has,
                                      [](std::uint64_t version, const Kept& kept) { return version < kept.version; });
        }
        if (!oldest || next->version < oldest->kept->version) {
            oldest = Owed{entry.first, next, &stream};
        }
    }
    return oldest;
}

void Event_queue::send(const Group_key& key, const Member_key& member, Member& versions, const Owed& owed,
                       Address& state, Bucket& pool, Time now, std::vector<Due>& due) {
    std::uint64_t& has = versions[owed.event_id];
    // A dropped value newer than what the member holds means the member missed it: lost 4 with has
    // 2 counts one overrun. First values pass no stream and never count.
    if (owed.stream != nullptr && !owed.stream->field && has < owed.stream->lost) {
        ++m_overrun;
    }
    has = owed.kept->version;
    const std::size_t bytes = owed.kept->message->size();
    // Both buckets are charged the full size, even beyond the capped amount that affords checked,
    // so the debt delays later messages.
    state.rate.spend(bytes, now);
    pool.spend(bytes, now);
    due.push_back(Due{Event_target{member.protocol, member.subscriber, key, owed.event_id}, owed.kept->message});
}

std::vector<Event_queue::Due> Event_queue::take(Time now, const std::vector<std::uint32_t>& standing,
                                                const First_payment& pay) {
    std::vector<Due> due;
    // A braced list is evaluated left to right, so the standing lane spends first, then the first
    // values, then the rounds.
    const Time next = std::min({take_standing(now, standing, due), take_firsts(now, pay, due), take_rounds(now, due)});
    // Waking is held at least k_turn ahead. A next time of now+3ms becomes now+10ms, and a lane
    // that returns now because its visits ran out also waits one turn.
    m_next_due = next == Time::max() ? next : std::max(next, now + k_turn);
    sweep(now);
    return due;
}

Time Event_queue::take_standing(Time now, const std::vector<std::uint32_t>& standing, std::vector<Due>& due) {
    // Nothing published since nothing was owed to them: nothing to look at.
    if (m_standing_clean == m_sequence && standing == m_standing_list) {
        return Time::max();
    }
    // Each as far as its rate lets it, leaving a share of the standing rate
    // to each ranked above it: so that what comes for those later, whatever
    // their number, never waits for what those after them took meanwhile.
    Time standing_due = Time::max();
    bool owing = false;
    for (std::size_t rank = 0; rank < standing.size(); ++rank) {
        const auto found = m_addresses.find(standing[rank]);
        if (found == m_addresses.end()) {
            continue;
        }
        Address& state = found->second;
        // Example: standing bytes 1000 and four addresses give reserves 0, 250, 500 and 750, so
        // the fourth address sends only if the bucket could still pay three shares of 250
        // afterwards.
        const std::size_t reserve = m_bounds.standing.bytes * rank / standing.size();
        for (;;) {
            // Of its memberships (a few), the value that waited longest.
            std::optional<Owed> oldest;
            std::pair<Group_key, Member_key> where;
            for (const auto& membership : state.memberships) {
                const Group& group = m_groups.at(membership.first);
                const auto owed_here = owed(group, group.members.at(membership.second));
                if (owed_here && (!oldest || owed_here->kept->version < oldest->kept->version)) {
                    oldest = owed_here;
                    where = membership;
                }
            }
            if (!oldest) {
                break;
            }
            const std::size_t bytes = oldest->kept->message->size();
            // The address's own rate stops only this address; the lane goes on with the next rank.
            if (!state.rate.affords(bytes, now)) {
                owing = true;
                standing_due = std::min(standing_due, state.rate.affordable_at(bytes, now));
                break;
            }
            // Bucket::affords caps the amount at the bucket size, so a reserve plus message beyond
            // it waits for a full bucket.
            if (!m_standing.affords(reserve + bytes, now)) {
                owing = true;
                standing_due = std::min(standing_due, m_standing.affordable_at(reserve + bytes, now));
                break;
            }
            send(where.first, where.second, m_groups.at(where.first).members.at(where.second), *oldest, state,
                 m_standing, now, due);
        }
    }
    m_standing_list = standing;
    // All ones never equals m_sequence, so a lane that left something owed runs again at the next
    // take, whatever was published.
    m_standing_clean = owing ? ~std::uint64_t{0} : m_sequence;
    return standing_due;
}

void Event_queue::rest_firsts(std::uint32_t address, Address& state, Time until) {
    state.resting_until = until;
    m_first_resting.emplace(until, address);
}

Time Event_queue::take_firsts(Time now, const First_payment& pay, std::vector<Due>& due) {
    // Wakes the addresses whose rest has ended; an entry whose address is gone or no longer
    // resting is skipped.
    while (!m_first_resting.empty() && m_first_resting.begin()->first <= now) {
        const std::uint32_t address = m_first_resting.begin()->second;
        m_first_resting.erase(m_first_resting.begin());
        const auto found = m_addresses.find(address);
        if (found != m_addresses.end() && found->second.resting_until != Time{} && found->second.resting_until <= now) {
            found->second.resting_until = Time{};
            if (!found->second.in_turn && !found->second.firsts.empty()) {
                found->second.in_turn = true;
                m_first_turns.push_back(address);
            }
        }
    }
    while (!m_first_turns.empty()) {
        const std::uint32_t address = m_first_turns.front();
        Address& state = m_addresses.at(address);
        // A resting or emptied address leaves the turns here. An address put to rest below stays
        // at the front, so it drops out through this check.
        if (state.firsts.empty() || state.resting_until != Time{}) {
            m_first_turns.pop_front();
            state.in_turn = false;
            continue;
        }
        const First& first = state.firsts.front();
        Group& group = m_groups.at(first.group);
        Member& member = group.members.at(first.member);
        // An event the member holds no version for counts as 0.
        const std::uint64_t has = member.count(first.event_id) != 0 ? member.at(first.event_id) : 0;
        const auto stream = group.streams.find(first.event_id);
        // A value published since it was given is newer: that one goes, unless it went.
        const bool changed = stream != group.streams.end() && stream->second.version > first.version;
        const Kept newest = changed ? stream->second.kept.back() : Kept{first.version, first.message};
        // If nothing changed, first() already raised has to the given version, so an equal has
        // means the value is not yet sent. Example: given at 7 with has 7 sends it; with 9
        // published since, has 9 drops it and has 7 sends 9.
        if (changed ? has >= newest.version : has > newest.version) {
            state.firsts.pop_front();
            --m_firsts;
            continue;
        }
        const std::size_t bytes = newest.message->size();
        if (!state.rate.affords(bytes, now)) {
            rest_firsts(address, state, state.rate.affordable_at(bytes, now));
            continue;
        }
        if (!m_first.affords(bytes, now)) {
            // The first-value rate stops the whole lane with this address still at the front, so
            // it goes first at the next take.
            return m_first.affordable_at(bytes, now);
        }
        if (first.paid) {
            const Time paid = pay(first.member.subscriber, bytes, now);
            if (paid > now) {
                rest_firsts(address, state, paid);
                continue;
            }
        }
        // send reads first before pop_front removes it, since first refers into the deque.
        send(first.group, first.member, member, Owed{first.event_id, &newest, nullptr}, state, m_first, now, due);
        state.firsts.pop_front();
        --m_firsts;
        // One of each address in turn.
        m_first_turns.pop_front();
        m_first_turns.push_back(address);
    }
    return m_first_resting.empty() ? Time::max() : m_first_resting.begin()->first;
}

Time Event_queue::take_rounds(Time now, std::vector<Due>& due) {
    while (!m_round_waits.empty() && m_round_waits.begin()->first <= now) {
        const Group_key key = m_round_waits.begin()->second;
        m_round_waits.erase(m_round_waits.begin());
        Group& group = m_groups.at(key);
        // The round is set to idle first because its wait entry is already erased: enter_rounds
        // then starts it instead of searching for that entry.
        group.round = Round::idle;
        enter_rounds(key, group);
    }
    std::size_t visits = 0;
    while (!m_rounds.empty()) {
        // Returning now makes take wake again after one turn, with the cursors where they stopped.
        if (visits >= k_visits_per_take) {
            return now;  // the rest at the next turn
        }
        const Group_key key = m_rounds.front();
        Group& group = m_groups.at(key);
        if (group.cursor == group.members.end()) {
            if (group.changes != group.round_changes || group.more) {
                start_round(group);  // a member met before a change is owed it
                continue;
            }
            m_rounds.pop_front();
            group.round = Round::idle;
            // A member held by its address's rate leaves the group waiting until the earliest such
            // time, instead of idle.
            if (group.rest_until != Time::max()) {
                group.round = Round::waiting;
                m_round_waits.emplace(group.rest_until, key);
            }
            continue;
        }
        ++visits;
        const Member_key member = group.cursor->first;
        Member& versions = group.cursor->second;
        const auto owed_now = owed(group, versions);
        if (!owed_now) {
            ++group.cursor;
            continue;
        }
        Address& state = address_of(member.subscriber.address);
        const std::size_t bytes = owed_now->kept->message->size();
        if (!state.rate.affords(bytes, now)) {
            // A member held by its own address's rate is passed over, so it does not hold up the
            // others.
            group.rest_until = std::min(group.rest_until, state.rate.affordable_at(bytes, now));
            ++group.cursor;
            continue;
        }
        if (!m_shared.affords(bytes, now)) {
            // The shared rate stops the lane without moving the cursor, so this member is tried
            // first at the next take.
            return m_shared.affordable_at(bytes, now);
        }
        send(key, member, versions, *owed_now, state, m_shared, now, due);
        // owed() is asked again after the send, so the round goes round once more for members that
        // are owed several values.
        group.more = group.more || owed(group, versions).has_value();
        ++group.cursor;
        // One message of each eventgroup in turn.
        m_rounds.pop_front();
        m_rounds.push_back(key);
    }
    return m_round_waits.empty() ? Time::max() : m_round_waits.begin()->first;
}

void Event_queue::sweep(Time now) {
    if (now < m_next_sweep) {
        return;
    }
    // A spent rate is whole again within its return time: a sweep in each
    // eighth of it keeps the addresses of the last one and those subscribed.
    m_next_sweep = now + m_bounds.subscriber.within / 8;
    for (auto it = m_addresses.begin(); it != m_addresses.end();) {
        const Address& state = it->second;
        const bool idle = state.memberships.empty() && state.firsts.empty() && !state.in_turn &&
                          state.rate.whole(now) && state.resting_until == Time{};
        // Addresses still in m_first_turns or resting are kept because take_firsts looks them up
        // with at(). Erasing an address whose rate is spent would give a returning subscriber a
        // full bucket again.
        it = idle ? m_addresses.erase(it) : std::next(it);
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
