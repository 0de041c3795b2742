#include "Adapter/someip/usercode/Proxy/sample_hold.h"

#include "async/dispatch_queue.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace plom {
namespace services {

SampleHold& SampleHold::Process() {
    // Never destroyed: a job still queued at exit refers to it.
    static auto* const hold = new SampleHold();
    return *hold;
}

void SampleHold::Post(Feed feed, const char* file, int line, std::function<void()> apply) {
    auto* queue = async::IDispatchQueue::SharedQueue();
    if (queue == nullptr || !apply) {
        return;
    }
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        number = ++m_arrivals;
    }
    queue->Async(
        file, line,
        [this, number, apply] {
            ApplyHeldBefore(number);
            apply();
        },
        [this, feed, number, apply] { Keep(feed, number, apply); });
}

void SampleHold::Replay() {
    auto* queue = async::IDispatchQueue::SharedQueue();
    if (queue == nullptr || Held() == 0) {
        return;
    }
    // Refused (a rebuild pausing the queue again): the samples stay held for
    // the replay after it.
    queue->Async(__FILE__, __LINE__, [this] { ApplyHeldBefore(std::numeric_limits<std::uint64_t>::max()); }, {});
}

void SampleHold::Drop() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& held : m_held) {
        held.reset();
    }
}

std::size_t SampleHold::Held() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_held.begin(), m_held.end(),
                                                  [](const std::optional<Sample>& held) { return held.has_value(); }));
}

void SampleHold::Keep(Feed feed, std::uint64_t number, const std::function<void()>& apply) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto& held = m_held[static_cast<std::size_t>(feed)];
    // The vehicle's latest value of the feed is what it holds now.
    if (!held || held->number < number) {
        held = Sample{number, apply};
    }
}

void SampleHold::ApplyHeldBefore(std::uint64_t number) {
    std::vector<Sample> due;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& held : m_held) {
            if (held && held->number < number) {
                due.push_back(std::move(*held));
                held.reset();
            }
        }
    }
    // A reading before a plug state belongs to the session that plug state
    // closes, one after it to the next: the order they came in decides.
    std::sort(due.begin(), due.end(), [](const Sample& a, const Sample& b) { return a.number < b.number; });
    for (const auto& sample : due) {
        sample.apply();
    }
}

}  // namespace services
}  // namespace plom
