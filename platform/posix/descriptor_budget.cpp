#include "posix/descriptor_budget.h"

#include <algorithm>
#include <sys/resource.h>
#include <utility>

namespace posix {

namespace {

struct Plan {
    std::size_t limit{0};
    std::size_t wanted{0};  // the caps together
    std::vector<ConnectionCap> caps;
};

// Written once before the threads start, read after.
Plan& ThePlan() {
    static Plan plan;
    return plan;
}

std::size_t Share(const Plan& plan, std::size_t wanted) {
    if (plan.wanted == 0 || plan.limit >= kOwnDescriptors + plan.wanted) {
        return wanted;
    }
    const std::size_t room = plan.limit > kOwnDescriptors ? plan.limit - kOwnDescriptors : 0;
    return std::max<std::size_t>(1, wanted * room / plan.wanted);
}

}  // namespace

std::size_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    // Unlimited is bounded by the kernel's nr_open: more than enough either way.
    return limit.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(limit.rlim_cur);
}

void PlanConnections(std::size_t limit, std::vector<ConnectionCap> caps) {
    Plan& plan = ThePlan();
    plan.limit = limit;
    plan.wanted = 0;
    for (const auto& cap : caps) {
        plan.wanted += cap.wanted;
    }
    plan.caps = std::move(caps);
}

std::size_t CappedConnections(std::size_t wanted) {
    return Share(ThePlan(), wanted);
}

std::string DescriptorShortage() {
    const Plan& plan = ThePlan();
    if (plan.wanted == 0 || plan.limit >= kOwnDescriptors + plan.wanted) {
        return {};
    }
    std::string text = "Open file limit (RLIMIT_NOFILE, hard) " + std::to_string(plan.limit) + " is below the " +
                       std::to_string(kOwnDescriptors + plan.wanted) +
                       " this process needs; connections accepted at once:";
    const char* separator = " ";
    for (const auto& cap : plan.caps) {
        text +=
            separator + cap.what + " " + std::to_string(Share(plan, cap.wanted)) + " of " + std::to_string(cap.wanted);
        separator = ", ";
    }
    return text + "; raise the hard limit (LimitNOFILE= of its systemd unit, ulimit -Hn)";
}

}  // namespace posix
