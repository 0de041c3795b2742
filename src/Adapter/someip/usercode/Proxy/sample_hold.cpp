#include "Adapter/someip/usercode/Proxy/sample_hold.h"

#include "async/dispatch_queue.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace plom {
namespace services {

namespace {

class WholeSample final : public SampleHold::Sample {
public:
    explicit WholeSample(std::function<void()> apply) : m_apply(std::move(apply)) {}
    void Apply() const override { m_apply(); }

private:
    std::function<void()> m_apply;
};

class PlugChangeSample final : public SampleHold::Sample {
public:
    PlugChangeSample(bool connected, std::function<void()> apply) : m_connected(connected), m_apply(std::move(apply)) {}
    void Apply() const override { m_apply(); }
    std::shared_ptr<const Sample> FollowedBy(const std::shared_ptr<const Sample>& later) const override {
        const auto* change = dynamic_cast<const PlugChangeSample*>(later.get());
        if (change == nullptr) {
            return later;
        }
        // The same state again changes nothing: the first change stays where it came.
        return change->m_connected == m_connected ? shared_from_this() : nullptr;
    }

private:
    bool m_connected;
    std::function<void()> m_apply;
};

}  // namespace

std::shared_ptr<const SampleHold::Sample> SampleHold::Sample::FollowedBy(
    const std::shared_ptr<const Sample>& later) const {
    return later;
}

std::shared_ptr<const SampleHold::Sample> SampleHold::Whole(std::function<void()> apply) {
    return std::make_shared<WholeSample>(std::move(apply));
}

std::shared_ptr<const SampleHold::Sample> SampleHold::PlugChange(bool connected, std::function<void()> apply) {
    return std::make_shared<PlugChangeSample>(connected, std::move(apply));
}

SampleHold& SampleHold::Process() {
    // Never destroyed: a job still queued at exit refers to it.
    static auto* const hold = new SampleHold();
    return *hold;
}

void SampleHold::Post(Feed feed, const char* file, int line, std::shared_ptr<const Sample> sample) {
    auto* queue = async::IDispatchQueue::SharedQueue();
    if (queue == nullptr || !sample) {
        return;
    }
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        number = ++m_arrivals;
    }
    queue->Async(
        file, line,
        [this, number, sample] {
            ApplyHeldBefore(number);
            sample->Apply();
        },
        [this, feed, number, sample] {
            Keep(Kept{feed, number, sample});
        });
}

void SampleHold::Post(Feed feed, const char* file, int line, std::function<void()> apply) {
    if (apply) {
        Post(feed, file, line, Whole(std::move(apply)));
    }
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
    m_held.clear();
}

std::size_t SampleHold::Held() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_held.size();
}

void SampleHold::Keep(Kept kept) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Absorb(m_held, std::move(kept));
}

void SampleHold::Absorb(std::vector<Kept>& samples, Kept kept) {
    // Samples of different feeds that come at the same moment may reach
    // their clear handlers in either order.
    const auto place = std::upper_bound(samples.begin(), samples.end(), kept.number,
                                        [](std::uint64_t number, const Kept& other) { return number < other.number; });
    // The sample of its feed held last joins it where no plug change lies
    // between them; a plug change looks back past the other feeds.
    const auto same_stretch_before = [&samples, feed = kept.feed](std::vector<Kept>::iterator from) {
        while (from != samples.begin()) {
            --from;
            if (from->feed == feed) {
                return from;
            }
            if (from->feed == Feed::kPlugState) {
                break;
            }
        }
        return samples.end();
    };
    for (auto it = place; it != samples.begin();) {
        --it;
        if (it->feed == kept.feed) {
            if (KeepsFirst(kept.feed) && same_stretch_before(it) == samples.end()) {
                break;  // the first of its stretch stays
            }
            auto joined = it->sample->FollowedBy(kept.sample);
            if (!joined) {
                break;
            }
            if (joined == kept.sample) {
                // What came between them came before it.
                std::rotate(it, std::next(it), place);
                *std::prev(place) = std::move(kept);
            } else {
                it->sample = std::move(joined);
            }
            return;
        }
        if (it->feed == Feed::kPlugState) {
            break;
        }
    }
    samples.insert(place, std::move(kept));

    const auto is_plug_change = [](const Kept& sample) { return sample.feed == Feed::kPlugState; };
    if (static_cast<std::size_t>(std::count_if(samples.begin(), samples.end(), is_plug_change)) <= kPlugChanges) {
        return;
    }
    // The second and third changes go, a session opened and closed (or
    // closed and opened) within the rebuild, and the stretches around them
    // join. The first closes or opens what the vehicle had before; the last
    // is the state it has now.
    std::vector<Kept> all;
    all.swap(samples);
    std::size_t changes = 0;
    for (auto& sample : all) {
        if (is_plug_change(sample)) {
            ++changes;
            if (changes == 2 || changes == 3) {
                continue;
            }
        }
        Absorb(samples, std::move(sample));
    }
}

void SampleHold::ApplyHeldBefore(std::uint64_t number) {
    std::vector<Kept> due;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto end =
            std::find_if(m_held.begin(), m_held.end(), [number](const Kept& kept) { return kept.number >= number; });
        due.assign(std::make_move_iterator(m_held.begin()), std::make_move_iterator(end));
        m_held.erase(m_held.begin(), end);
    }
    for (const auto& kept : due) {
        kept.sample->Apply();
    }
}

}  // namespace services
}  // namespace plom
