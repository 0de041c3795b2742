#ifndef PLOM_SERVICES_SAMPLE_HOLD_H
#define PLOM_SERVICES_SAMPLE_HOLD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace plom {
namespace services {

/// The vehicle's samples on their way to the shared queue. A rebuild of the
/// charging model pauses the queue and drops the jobs waiting in it; the
/// sample of a job refused or dropped so is held, the latest of each feed
/// (6 at most), and applied once the queue runs again, in the order the
/// samples came and before any sample that came after them.
///
/// Post may be called on any thread; each feed's samples come one at a time,
/// as the communication stack delivers a field's notifications. The samples
/// are applied on the queue's worker. The hold's lock is a leaf, also taken
/// under the queue's lock, where a refused or dropped job's clear handler
/// runs.
class SampleHold {
public:
    /// Each value the vehicle sends that a job applies.
    enum class Feed : std::uint8_t {
        kPlugState,
        kCoreInformations,      // energies, charging type
        kExtendedInformations,  // state of charge
        kTime,
        kPosition,
        kEstimatedTimes,  // written by the vehicle to the sync service
    };
    static constexpr std::size_t kFeeds = 6;

    /// The hold the user code posts through; it lives until the process ends,
    /// since queued jobs refer to it.
    static SampleHold& Process();

    /// Posts `apply` as the job of one sample of `feed` to the shared queue
    /// (nothing without one).
    void Post(Feed feed, const char* file, int line, std::function<void()> apply);
    /// Posts one job that applies the samples held; called once the queue
    /// runs again after a pause.
    void Replay();
    /// Forgets the samples held: no sample may reach the models any more.
    void Drop();
    /// How many samples are held.
    std::size_t Held() const;

private:
    struct Sample {
        std::uint64_t number;  // in the order the samples came, all feeds together
        std::function<void()> apply;
    };

    /// The clear handler of a sample's job: under the queue's lock.
    void Keep(Feed feed, std::uint64_t number, const std::function<void()>& apply);
    /// On the worker: applies every sample held that came before `number`.
    void ApplyHeldBefore(std::uint64_t number);

    mutable std::mutex m_mutex;
    std::uint64_t m_arrivals{0};
    std::array<std::optional<Sample>, kFeeds> m_held;
};

}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_SAMPLE_HOLD_H
