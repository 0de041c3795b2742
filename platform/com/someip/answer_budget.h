#ifndef AC_COM_SOMEIP_ANSWER_BUDGET_H
#define AC_COM_SOMEIP_ANSWER_BUDGET_H

#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace ac {
namespace com {
namespace someip {

/// Bytes that may go at once, coming back evenly within a time once spent.
struct Byte_rate {
    std::size_t bytes{0};
    Clock::duration within{};
};

/// `bytes` at once, back within a second.
constexpr Byte_rate bytes_per_second(std::size_t bytes) {
    return Byte_rate{bytes, std::chrono::seconds(1)};
}

/// The bounds of an `Answer_budget`.
struct Answer_bounds {
    std::size_t credit{0};             // bytes that came from the address, held at most
    std::size_t allowance{0};          // bytes beyond them
    Clock::duration allowance_return;  // in which a spent allowance comes back, evenly
};

/// What may still be sent to one address in answer to what came in its
/// name, which UDP does not prove to be its own: the bytes that came from
/// it and were not answered yet (its credit, up to `Answer_bounds::credit`),
/// and beyond them an allowance that comes back evenly with time once spent.
/// So what goes to an address that sent nothing is what came in its name
/// and the allowance more. Not thread-safe.
class Answer_budget {
public:
    explicit Answer_budget(const Answer_bounds& bounds) : m_bounds(bounds) {}

    std::size_t credit() const { return m_credit; }
    void credit(std::size_t bytes);
    /// Whether `bytes` more may be sent at `now`: its credit, and beyond it
    /// what is left of its allowance.
    bool affords(std::size_t bytes, Time now) const;
    /// `bytes` sent at `now`: of its credit first, then of its allowance.
    void spend(std::size_t bytes, Time now);
    /// `bytes` sent at `now`, more than may be: of its credit first, then
    /// the allowance owes the rest and comes back that much later. So an
    /// answer larger than credit and allowance together can go once both
    /// are whole, and what goes stays within the allowance's rate.
    void owe(std::size_t bytes, Time now);
    /// The first time from `now` at which `affords(bytes)` holds (max:
    /// never, beyond its credit and whole allowance), no more being spent.
    Time affordable_at(std::size_t bytes, Time now) const;
    /// Whether its allowance is whole at `now`: nothing but its credit to keep.
    bool whole(Time now) const { return m_whole <= now; }

private:
    /// How long `bytes` of the allowance take to come back (rounded up).
    Clock::duration return_time(std::size_t bytes) const;

    Answer_bounds m_bounds;
    std::size_t m_credit{0};
    // When the allowance is whole again: each byte spent of it moves this
    // on by its share of `allowance_return`, so that what comes back keeps
    // its fractions however often a little is spent.
    Time m_whole{};
};

/// The budgets of what goes to each address in answer to its requests over
/// UDP: what a request brings pays its own answer first, what is left of it
/// is credited to its address, and an answer larger than its request takes
/// the rest of its bytes from that address's budget. `addresses` budgets
/// are kept; at a full table those whose allowance is whole are forgotten,
/// and while it stays full the others share one budget without credit.
/// Safe to call from any thread: answers go out from the threads that
/// serve the requests.
class Answer_budgets {
public:
    Answer_budgets(const Answer_bounds& bounds, std::size_t addresses);

    /// Whether the answer of `answer` bytes to the request of `request`
    /// bytes from `address` may go out at `now`; if so it is spent. One
    /// larger than the request, its credit and the allowance together goes
    /// once credit and allowance are whole, and the allowance owes the rest.
    bool spend(std::uint32_t address, std::size_t request, std::size_t answer, Time now);
    /// The addresses whose budgets are kept.
    std::size_t size() const;

private:
    Answer_budget& budget_of_locked(std::uint32_t address, Time now);

    const Answer_bounds m_bounds;
    const std::size_t m_addresses;
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, Answer_budget> m_budgets;
    Answer_budget m_beyond;  // of the addresses a full table has no room for
    Time m_next_sweep{};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_ANSWER_BUDGET_H
