#ifndef PLOM_CHARGING_MODEL_LIFECYCLE_H
#define PLOM_CHARGING_MODEL_LIFECYCLE_H

#include "BasicFunctions/ltpv/parameter.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plom {

/// The life of the charging model as the environment drives it: seeded at
/// start-up, then rebuilt by reset jobs on the shared queue, each job taking
/// every reset and takeover requested until it runs. It holds what the
/// requests carry and where the job is; the environment does the work.
///
/// Every operation is one transition under the object's own lock, which is
/// taken last: under the seeding and server mutexes, never around them. It
/// is held for no call out of this class but the storage steps handed to
/// RequestReset and SaveModel, which take the storage's lock alone. So it may
/// be taken inside a queue job while another thread holds the seeding mutex
/// and waits for that job.
class ChargingModelLifecycle {
public:
    /// Where the reset job is.
    enum class Phase {
        kIdle,        ///< no reset job on its way
        kPosted,      ///< requests wait for the job posted to the queue
        kRebuilding,  ///< the job took the requests and rebuilds the model, the queue paused
        kInstalling,  ///< rebuilt; the job gives the charging service its resources
        kResuming,    ///< the job resumes the queue; a request now waits for the next job
    };

    /// What one job rebuilds with: the last set taken over among its
    /// requests, or none for the current set; and whether the stored model
    /// stays to be imported, which only a set that stands in for a stored one
    /// that could not be read asks for.
    struct Rebuild {
        std::optional<basic_functions::ltpv::Parameter> parameter;
        bool keeps_model{false};
    };

    /// What the storage owes the stored charging model before the model in
    /// memory may be stored.
    enum class StoredModel {
        kStays,      ///< nothing
        kRemoved,    ///< a rebuild dropped it
        kKeptAside,  ///< it breaks the set in force: moved aside, never deleted
    };

    /// The storage steps that settle what is owed.
    struct StorageSteps {
        std::function<bool()> remove_model;
        std::function<bool(const std::string& reason)> keep_model_aside;
        std::function<bool(const std::vector<std::uint8_t>& bytes)> store_data_set;
    };

    /// What became of a reset asked for.
    enum class Reset {
        kPost,      ///< asked for: the caller posts the job
        kOnItsWay,  ///< asked for: a job waiting or running does it
        kRefused,   ///< the stored model could not be removed: nothing changed
    };

    Phase GetPhase() const;

    /// A seeding object has been made once.
    bool Seeded() const;
    void MarkSeeded();
    /// Before the first seeding the current set is the built-in one, not what
    /// is stored: a data set that comes then waits (the last one), and true.
    /// False once seeded.
    bool DeferUntilSeeded(const std::vector<std::uint8_t>& bytes);
    /// The data set that waited for the first seeding, once.
    std::optional<std::vector<std::uint8_t>> TakeDeferred();

    /// The stored data set could not be read: the built-in set stands in for
    /// it until a set is taken over.
    void StandIn();
    /// The built-in set stands in: the next set taken over keeps the stored
    /// model, as the set that could not be read would have.
    bool StandsIn() const;

    /// The set a coding data set is compared with: the last one taken over,
    /// whether or not its rebuild has run yet, else `current`.
    basic_functions::ltpv::Parameter InForce(const basic_functions::ltpv::Parameter& current) const;
    /// A rebuild on its way drops the model in memory, seeded from `current`:
    /// a reset waits, or a set taken over that discards it is not yet seeded.
    bool ModelOutdated(const basic_functions::ltpv::Parameter& current) const;

    /// Takes `parameter` over and asks for its rebuild; true when the caller
    /// is to post the job, none being on its way. The rebuild discards the
    /// model, unless the built-in set stood in (which this ends).
    bool TakeOver(const basic_functions::ltpv::Parameter& parameter);
    /// Asks for a rebuild with the current set, once `forget_stored_model`
    /// has removed the stored model (run under the lock, so that no save of
    /// the model comes between), which settles what was owed it. A request
    /// waiting or a rebuild running that discards the model already does all
    /// that this one would: nothing is added then.
    Reset RequestReset(const std::function<bool()>& forget_stored_model);
    /// kPrepSD's save of the model seeded from `current`: none when a rebuild
    /// on its way drops it (its stored copy is gone and stays gone), else
    /// what `save` answered. Under the lock, so that no reset removes the
    /// stored model between the check and the save.
    std::optional<bool> SaveModel(const basic_functions::ltpv::Parameter& current, const std::function<bool()>& save);

    /// A takeover or a seeding asks the storage for the stored model's
    /// removal or move aside (for `reason`), and for the set in force to be
    /// stored; Settle does it, and what the storage refuses (read-only, say)
    /// stays owed. A move aside asked for stays one: it keeps the model.
    void Owe(StoredModel model, const std::string& reason = {});
    void OweDataSet(const std::vector<std::uint8_t>& bytes);
    /// Does what is owed, the stored model first, each step done before the
    /// next is tried, under the lock (so that no reset or save comes between);
    /// true when nothing is owed any more. Until then no model may be stored:
    /// the next start would find it beside the set before, or find the model
    /// that breaks the set in force where this one should be.
    bool Settle(const StorageSteps& steps);
    /// What is still owed the stored model.
    StoredModel ModelOwed() const;

    /// The job starts: it takes every request waiting (kPosted to kRebuilding).
    Rebuild TakeRequests();
    /// The model is rebuilt (kRebuilding to kInstalling); true when no request
    /// came meanwhile, so that the charging service gets its resources now.
    bool Rebuilt();
    /// The services are in place; the job resumes the queue (to kResuming).
    void Resuming();
    /// The queue runs again; true when requests came meanwhile and the caller
    /// is to post the next job (kPosted), else kIdle.
    bool Resumed();
    /// The queue refused or dropped the job, which only the stop does: the
    /// requests go with it.
    void JobDropped();

    /// A reset job will give the charging service its resources once it has
    /// rebuilt the model: a seeding or a server start meanwhile leaves them
    /// out, since installing would wait for its paused queue.
    bool ServicesAwaitReset() const;

private:
    struct Request {
        std::optional<basic_functions::ltpv::Parameter> parameter;  // a set taken over
        bool keeps_model{false};
    };

    /// A waiting request drops the model in memory. Lock held.
    bool DiscardWaiting() const;
    /// ModelOutdated, lock held.
    bool Outdated(const basic_functions::ltpv::Parameter& current) const;
    /// Adds a request and posts the job when none is on its way. Lock held.
    bool Add(Request request);

    mutable std::mutex m_mutex;
    Phase m_phase{Phase::kIdle};
    bool m_seeded{false};
    bool m_stands_in{false};
    bool m_running_keeps_model{false};  // of the job past kPosted
    std::optional<std::vector<std::uint8_t>> m_deferred;
    std::optional<basic_functions::ltpv::Parameter> m_in_force;    // the last set taken over
    std::optional<basic_functions::ltpv::Parameter> m_discarding;  // the last one whose rebuild drops the model
    std::vector<Request> m_requests;                               // in the order they came
    StoredModel m_model_owed{StoredModel::kStays};
    std::string m_aside_reason;                                // of kKeptAside
    std::optional<std::vector<std::uint8_t>> m_data_set_owed;  // the set in force, to be stored
};

}  // namespace plom

#endif  // PLOM_CHARGING_MODEL_LIFECYCLE_H
