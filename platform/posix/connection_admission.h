#ifndef POSIX_CONNECTION_ADMISSION_H
#define POSIX_CONNECTION_ADMISSION_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace posix {

/// Whether a call failed for want of a descriptor: the process's (EMFILE)
/// or the system's (ENFILE). Takes Boost's error codes as well.
bool OutOfDescriptors(const std::error_code& error) noexcept;

/// No accepting for this long after accepting failed: the connection waiting
/// keeps the listener readable, and accepting again at once would spin.
constexpr std::chrono::milliseconds kAcceptBackoff{100};

/// Which connections a listener keeps open: at most `capacity` at once. One
/// more takes the place of the connection idle longest, which is taken for
/// closing; when none is idle, the new one is refused. A connection is idle
/// (waiting for a request, since a time its `Since` orders: the least is the
/// idlest), in a request (never taken), or taken for closing: its owner then
/// closes it, unless a request has begun to arrive meanwhile (`Keep`).
///
/// `Key` names a connection (hashable); thread-safe. The `evict` callbacks
/// are offered idle connections, idlest first, under the table's lock: each
/// returns whether it takes the one offered (it may refuse one whose request
/// is already on its way), and may neither call back into the table nor let
/// go of the last reference to a connection whose end calls `Remove`.
template <typename Key, typename Since = std::chrono::steady_clock::time_point>
class ConnectionAdmission {
public:
    /// Near capacity from three quarters of `capacity` open.
    explicit ConnectionAdmission(std::size_t capacity)
        : ConnectionAdmission(capacity, (std::max<std::size_t>(capacity, 1) * 3 + 3) / 4) {}
    /// Near capacity from `near_from` open, the connection in question
    /// counted.
    ConnectionAdmission(std::size_t capacity, std::size_t near_from)
        : m_capacity(std::max<std::size_t>(capacity, 1)), m_near_from(near_from) {}

    std::size_t Capacity() const noexcept { return m_capacity; }

    /// Admitted and not yet removed, those taken for closing included: each
    /// holds its descriptor until it has closed.
    std::size_t Open() const noexcept { return m_open.load(); }

    /// Near capacity (by default three quarters open): a connection that
    /// waits for a request then has a shorter time for its first byte.
    bool NearCapacity() const noexcept { return Open() >= m_near_from; }

    struct Admitted {
        bool admitted{false};       // false: the new connection is to close unanswered
        bool near_capacity{false};  // NearCapacity() with it counted
    };

    /// Admits `key`, idle since `*idle_since`, or in a request without (its
    /// first bytes are there). At capacity, or `out_of_descriptors` (it came
    /// in on a descriptor kept spare), it takes the place of the idlest
    /// connection (`EvictIdlest`) and is refused when none is taken.
    template <typename Evict>
    Admitted Admit(const Key& key, const std::optional<Since>& idle_since, bool out_of_descriptors, Evict&& evict) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if ((out_of_descriptors || m_entries.size() >= m_capacity) && !EvictIdlestLocked(evict)) {
            return Admitted{};
        }
        Entry entry{idle_since ? State::idle : State::in_request, idle_since.value_or(Since{}), m_next_order++};
        m_entries.insert_or_assign(key, std::move(entry));
        m_open.store(m_entries.size());
        return Admitted{true, NearCapacity()};
    }

    /// The connection waits for its next request, idle since `since`; false
    /// when it has been taken for closing (or is not admitted).
    bool Wait(const Key& key, const Since& since) { return Move(key, State::idle, since); }

    /// A request has begun to arrive; false when the connection has been
    /// taken for closing (or is not admitted).
    bool Begin(const Key& key) { return Move(key, State::in_request, Since{}); }

    bool Taken(const Key& key) const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(key);
        return found != m_entries.end() && found->second.state == State::taken;
    }

    /// Taken for closing, but a request has begun to arrive: the connection
    /// stays, in that request, and the room it was to make is taken from the
    /// idlest connection now. False when none is taken: the connection is
    /// then to close once it has answered.
    template <typename Evict>
    bool Keep(const Key& key, Evict&& evict) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            found->second.state = State::in_request;
        }
        return EvictIdlestLocked(evict);
    }

    /// The connection has closed; unknown keys are left alone.
    void Remove(const Key& key) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.erase(key);
        m_open.store(m_entries.size());
    }

    /// Offers the idle connections to `evict`, idlest first, until it takes
    /// one, which is then taken for closing; false when it takes none.
    template <typename Evict>
    bool EvictIdlest(Evict&& evict) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return EvictIdlestLocked(evict);
    }

    /// Calls `visit(key)` for each open connection, under the table's lock.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_entries) {
            visit(entry.first);
        }
    }

    struct AcceptFailure {
        // No descriptor left: the connection idle longest is to close, so
        // that the connection waiting gets its descriptor.
        bool make_room{false};
        bool first{false};  // the first since an accept succeeded: the one to log
    };

    /// Accepting failed with `error`; it is tried again after kAcceptBackoff.
    AcceptFailure AcceptFailed(const std::error_code& error) noexcept {
        return AcceptFailure{OutOfDescriptors(error), !m_accept_failing.exchange(true)};
    }

    /// Accepting succeeded.
    void Accepted() noexcept { m_accept_failing.store(false); }

private:
    enum class State { idle, in_request, taken };

    struct Entry {
        State state;
        Since since;          // while idle
        std::uint64_t order;  // of admission: among equally idle ones, the earlier first
    };

    bool Move(const Key& key, State next, const Since& since) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(key);
        if (found == m_entries.end() || found->second.state == State::taken) {
            return false;
        }
        found->second.state = next;
        found->second.since = since;
        return true;
    }

    template <typename Evict>
    bool EvictIdlestLocked(Evict& evict) {
        std::vector<std::pair<const Key*, Entry*>> idle;
        for (auto& entry : m_entries) {
            if (entry.second.state == State::idle) {
                idle.emplace_back(&entry.first, &entry.second);
            }
        }
        std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) {
            return std::tie(a.second->since, a.second->order) < std::tie(b.second->since, b.second->order);
        });
        for (const auto& [key, entry] : idle) {
            if (evict(*key)) {
                entry->state = State::taken;
                return true;
            }
        }
        return false;
    }

    const std::size_t m_capacity;
    const std::size_t m_near_from;
    mutable std::mutex m_mutex;
    std::unordered_map<Key, Entry> m_entries;
    std::atomic<std::size_t> m_open{0};  // m_entries.size(), read without the lock
    std::uint64_t m_next_order{0};
    std::atomic<bool> m_accept_failing{false};
};

}  // namespace posix

#endif  // POSIX_CONNECTION_ADMISSION_H
