#ifndef PLOM_SERVICES_SAMPLE_HOLD_H
#define PLOM_SERVICES_SAMPLE_HOLD_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plom {
namespace services {

/// The vehicle's samples on their way to the shared queue. A rebuild of the
/// charging model pauses the queue and drops the jobs waiting in it; the
/// sample of a job refused or dropped so is held and applied once the queue
/// runs again, in the order the samples came and before any sample that
/// came after them, with the effect the same samples have without the
/// rebuild:
///
/// - Plug changes are held in their order; they divide the samples into
///   stretches, since a reading before an unplug belongs to the session it
///   closes and one after a plug-in to the session it opens.
/// - Within one stretch a sample joins the one of its feed held before it
///   (`Sample::FollowedBy`): most replace it and apply where they came, so
///   that a reading follows a time sent before it; a time folds into the
///   time before it, so that a reading sent between them does not meet the
///   time from before the rebuild. The first state of charge of a stretch
///   stays where it came, since the session it opens starts at it
///   (`KeepsFirst`): the later ones join the latest.
/// - A connector that bounces more than `kPlugChanges` times during one
///   rebuild loses the oldest pair of changes after the first, and the
///   stretches around them join: so at most `kMostHeld` samples are held.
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
        kPositionDue,     // the position feed's wake-up for a position it held back
        kEstimatedTimes,  // written by the vehicle to the sync service
    };
    static constexpr std::size_t kFeeds = 7;
    /// Plug changes held at most.
    static constexpr std::size_t kPlugChanges = 4;
    /// Whether the first sample of `feed` in a stretch is held beside the latest.
    static constexpr bool KeepsFirst(Feed feed) { return feed == Feed::kExtendedInformations; }
    /// Samples held at most: the plug changes, and in each stretch before,
    /// between and after them one of each other feed, two of a feed that
    /// keeps its first.
    static constexpr std::size_t kMostHeld = kPlugChanges + (kPlugChanges + 1) * kFeeds;

    /// One sample, as its job applies it.
    class Sample : public std::enable_shared_from_this<Sample> {
    public:
        virtual ~Sample() = default;
        /// On the worker.
        virtual void Apply() const = 0;
        /// What stands for this sample followed by `later`, of the same feed,
        /// when both are held in one stretch; null when both must apply.
        /// `later` itself applies where it came, after what came between
        /// them; anything else where this one came. By default `later`: the
        /// vehicle sends most values whole.
        virtual std::shared_ptr<const Sample> FollowedBy(const std::shared_ptr<const Sample>& later) const;
    };
    /// A sample that `apply` applies, whole: a later one replaces it.
    static std::shared_ptr<const Sample> Whole(std::function<void()> apply);
    /// A plug change to `connected`: another of the same state stands for
    /// both (the session recorder acts on a change only), one of the other
    /// state is held beside it.
    static std::shared_ptr<const Sample> PlugChange(bool connected, std::function<void()> apply);

    /// The hold the user code posts through; it lives until the process ends,
    /// since queued jobs refer to it.
    static SampleHold& Process();

    /// Posts the job of one sample of `feed` to the shared queue (nothing
    /// without one).
    void Post(Feed feed, const char* file, int line, std::shared_ptr<const Sample> sample);
    /// The same for a `Whole` sample.
    void Post(Feed feed, const char* file, int line, std::function<void()> apply);
    /// Posts one job that applies the samples held; called once the queue
    /// runs again after a pause.
    void Replay();
    /// Forgets the samples held: no sample may reach the models any more.
    void Drop();
    /// How many samples are held.
    std::size_t Held() const;

private:
    struct Kept {
        Feed feed;
        std::uint64_t number;  // in the order the samples came, all feeds together
        std::shared_ptr<const Sample> sample;
    };

    /// The clear handler of a sample's job: under the queue's lock.
    void Keep(Kept kept);
    /// Adds `held` to `samples`, which are in the order they came.
    static void Absorb(std::vector<Kept>& samples, Kept kept);
    /// On the worker: applies every sample held that came before `number`.
    void ApplyHeldBefore(std::uint64_t number);

    mutable std::mutex m_mutex;
    std::uint64_t m_arrivals{0};
    std::vector<Kept> m_held;  // in the order they came
};

}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_SAMPLE_HOLD_H
