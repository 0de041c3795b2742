#include "com/someip/answer_budget.h"

#include <algorithm>

namespace ac {
namespace com {
namespace someip {

void Answer_budget::credit(std::size_t bytes) {
    m_credit = std::min(m_bounds.credit, m_credit + bytes);
}

Clock::duration Answer_budget::return_time(std::size_t bytes) const {
    const auto allowance = static_cast<Clock::rep>(std::max<std::size_t>(m_bounds.allowance, 1));
    const auto part = static_cast<Clock::rep>(std::min(bytes, m_bounds.allowance));
    return Clock::duration((m_bounds.allowance_return.count() * part + allowance - 1) / allowance);
}

bool Answer_budget::affords(std::size_t bytes, Time now) const {
    if (bytes <= m_credit) {
        return true;
    }
    const std::size_t beyond = bytes - m_credit;
    return beyond <= m_bounds.allowance &&
           std::max(m_whole, now) + return_time(beyond) <= now + m_bounds.allowance_return;
}

Time Answer_budget::affordable_at(std::size_t bytes, Time now) const {
    if (affords(bytes, now)) {
        return now;
    }
    if (bytes - m_credit > m_bounds.allowance) {
        return Time::max();
    }
    // The allowance that `m_whole` leaves at a time grows by its share each
    // moment: enough once as much of it is back as the bytes need.
    return m_whole + return_time(bytes - m_credit) - m_bounds.allowance_return;
}

void Answer_budget::spend(std::size_t bytes, Time now) {
    const std::size_t of_credit = std::min(m_credit, bytes);
    m_credit -= of_credit;
    if (bytes > of_credit) {
        // Spent beyond what is left, the allowance is empty, not in debt.
        m_whole = std::min(std::max(m_whole, now) + return_time(bytes - of_credit), now + m_bounds.allowance_return);
    }
}

void Answer_budget::owe(std::size_t bytes, Time now) {
    const std::size_t of_credit = std::min(m_credit, bytes);
    m_credit -= of_credit;
    if (bytes > of_credit) {
        const auto allowance = static_cast<Clock::rep>(std::max<std::size_t>(m_bounds.allowance, 1));
        const auto owed = static_cast<Clock::rep>(bytes - of_credit);
        m_whole = std::max(m_whole, now) +
                  Clock::duration((m_bounds.allowance_return.count() * owed + allowance - 1) / allowance);
    }
}

Answer_budgets::Answer_budgets(const Answer_bounds& bounds, std::size_t addresses)
    : m_bounds(bounds), m_addresses(addresses), m_beyond(Answer_bounds{0, bounds.allowance, bounds.allowance_return}) {}

Answer_budget& Answer_budgets::budget_of_locked(std::uint32_t address, Time now) {
    const auto found = m_budgets.find(address);
    if (found != m_budgets.end()) {
        return found->second;
    }
    if (m_budgets.size() >= m_addresses && now >= m_next_sweep) {
        // A whole allowance is as good as none; its credit only spares
        // allowance later. A spent one is whole again within its return
        // time, so a sweep in each eighth of it frees what can be.
        for (auto it = m_budgets.begin(); it != m_budgets.end();) {
            it = it->second.whole(now) ? m_budgets.erase(it) : std::next(it);
        }
        m_next_sweep = now + m_bounds.allowance_return / 8;
    }
    if (m_budgets.size() >= m_addresses) {
        return m_beyond;
    }
    return m_budgets.emplace(address, Answer_budget(m_bounds)).first->second;
}

bool Answer_budgets::spend(std::uint32_t address, std::size_t request, std::size_t answer, Time now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Answer_budget& budget = budget_of_locked(address, now);
    // The request pays its own answer first.
    const std::size_t paid = std::min(request, answer);
    const std::size_t due = answer - paid;
    if (!budget.affords(std::min(due, budget.credit() + m_bounds.allowance), now)) {
        return false;
    }
    budget.owe(due, now);
    budget.credit(request - paid);
    return true;
}

std::size_t Answer_budgets::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_budgets.size();
}

}  // namespace someip
}  // namespace com
}  // namespace ac
