#include "Adapter/delegate_pimpl.h"
#include "Adapter/delegate_pimpl_private.h"
#include "logger.h"
#include "verbatim_texts.h"

#include <cassert>
#include <string>
#include <utility>

// The charging model's seeding and its store, the reset requests and the
// reset job that rebuilds the model; the statistic's reset.

namespace plom {

using basic_functions::ltpv::CurrentParameter;
using basic_functions::ltpv::Parameter;
using log::LogLevel;

using delegate::Queue;

Delegate_Pimpl::Judged Delegate_Pimpl::init_ltpv(const Parameter* parameter, Seeding seeding) {
    std::unique_lock<SeedingMutex> seeding_lock(m_seeding_mutex);
    const Parameter wanted = parameter != nullptr ? *parameter : CurrentParameter();
    Judged judged = Judged::kKept;
    if (!m_seeding_object || wanted != CurrentParameter()) {
        const bool seeded = RunOnWorker(
            seeding_lock,
            [this, &wanted, seeding, &judged] {
                // On the worker, so that no job touches the models meanwhile.
                m_seeding_object.reset();
                auto seeding_object = m_seams.make_seeding_object(wanted, this);
                seeding_object->Init(seeding != Seeding::kDropped);
                std::optional<std::string> made_under = DataSetDigest(wanted);
                if (seeding_object->Imported()) {
                    const std::optional<std::string> stored =
                        m_persistency_manager->GetChargingManagementExtendedDataSet();
                    if (seeding == Seeding::kStandIn) {
                        // Made under the set that could not be read, whatever stands in.
                        made_under = stored && !stored->empty() ? stored : std::nullopt;
                    } else if (stored ? *stored != *made_under : seeding == Seeding::kTakenOver) {
                        // One pass over at most the set's limits of each kind.
                        if (const auto breach = seeding_object->BreachOfParameterSet()) {
                            seeding_object.reset();
                            judged = KeepModelAside(std::string("does not fit the coding data set ") +
                                                    (seeding == Seeding::kStart ? "in force" : "taken over") + ": " +
                                                    *breach);
                            // Nothing of it read: the set's defaults, also
                            // while the storage still holds it.
                            seeding_object = m_seams.make_seeding_object(wanted, this);
                            seeding_object->Init(false);
                        } else {
                            PLOM_LOG(LogLevel::kInfo) << "Stored charging model made under another coding data set "
                                                         "than the one seeded: it fits it, and is kept";
                        }
                    }
                } else if (seeding != Seeding::kDropped && m_persistency_manager->HasChargingManagementExtended()) {
                    // Not readable, and still in the way of the next save: its
                    // move aside failed (logged), and is owed.
                    KeepModelAside("no readable charging model");
                }
                m_model_made_under = made_under;
                m_seeding_object = std::move(seeding_object);
            },
            std::chrono::steady_clock::time_point::max());
        if (!seeded) {
            PLOM_LOG(LogLevel::kError) << "Charging model not seeded: the queue does not run jobs";
            return judged;
        }
        m_lifecycle.MarkSeeded();
    }
    // A reset on its way installs the services once it has rebuilt the model;
    // installing here would wait for its paused queue while holding the
    // seeding mutex that it needs.
    Install(CmeServer(), CurrentParameter().p_blStartCmeServer && !m_lifecycle.ServicesAwaitReset());
    return judged;
}

ChargingModelLifecycle::StorageSteps Delegate_Pimpl::StorageSteps() {
    ChargingModelLifecycle::StorageSteps steps;
    steps.remove_model = [this] { return m_persistency_manager->ClearChargingManagementExtended(); };
    steps.keep_model_aside = [this](const std::string& reason) {
        // Nothing left to move (a reset removed it since): done.
        return !m_persistency_manager->HasChargingManagementExtended() ||
               m_persistency_manager->KeepAside(adapter::persistency::kKeyChargingManagementExtended, reason);
    };
    steps.store_data_set = [this](const std::vector<std::uint8_t>& bytes) {
        return m_persistency_manager->SaveLTPVDatensatzData(std::string(bytes.begin(), bytes.end()));
    };
    return steps;
}

Delegate_Pimpl::Judged Delegate_Pimpl::KeepModelAside(const std::string& reason) {
    m_lifecycle.Owe(ChargingModelLifecycle::StoredModel::kKeptAside, reason);
    m_lifecycle.Settle(StorageSteps());
    if (m_lifecycle.ModelOwed() == ChargingModelLifecycle::StoredModel::kStays) {
        return Judged::kKeptAside;
    }
    PLOM_LOG(LogLevel::kError) << "Stored charging model not kept aside: the storage refused the move (see above). "
                                  "The coding data set's defaults are in force; the stored model is kept aside "
                                  "before the charging model is next stored, and kPrepSD fails until then";
    return Judged::kAsideOwed;
}

bool Delegate_Pimpl::StoreModel() {
    // The digest first: a model beside the digest of another set than the
    // one it was made under would be judged by the set in force at the next
    // start, and might be kept aside.
    if (!m_persistency_manager->SaveChargingManagementExtendedDataSet(m_model_made_under)) {
        PLOM_LOG(LogLevel::kError) << "Charging model not stored: the digest of its coding data set, stored before "
                                      "it, is refused by the storage";
        return false;
    }
    return m_seeding_object->SaveModelData();
}

bool Delegate_Pimpl::ResetChargingManagementExtended() {
    // Removed before the answer: a reset answered as done leaves no stored
    // model that a kill before its rebuild would bring back.
    const auto reset =
        m_lifecycle.RequestReset([this] { return m_persistency_manager->ClearChargingManagementExtended(); });
    if (reset == ChargingModelLifecycle::Reset::kRefused) {
        PLOM_LOG(LogLevel::kError) << "Charging model not reset: its stored copy cannot be removed; the model and the "
                                      "storage stay as they were";
        return false;
    }
    if (reset == ChargingModelLifecycle::Reset::kPost) {
        PostResetJob();
    }
    // As from the factory: no ECU's place is kept (one replaced in a
    // workshop is served at once).
    m_vehicle_services->ForgetServedProviders();
    return true;
}

void Delegate_Pimpl::ResetJob() {
    assert(async::OnSharedQueueWorker() && "a reset job off the queue's worker");
    auto& queue = Queue();
    // Paused and emptied before the seeding and server mutexes are taken: a
    // holder of them may wait in Sync for a job, which would wait behind
    // this one for ever (see SeedingMutex).
    queue.SetPause(true, true);
    Withdraw(CmeServer());
    ChargingModelLifecycle::Rebuild rebuild;
    std::size_t dropped = 0;  // profiles
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        // The requests so far, in one rebuild with the last set taken over.
        rebuild = m_lifecycle.TakeRequests();
        if (rebuild.keeps_model) {
            SaveBeforeRebuild();
        } else {
            dropped = m_seeding_object ? m_seeding_object->ProfileCount() : 0;
        }
        m_seeding_object.reset();
        if (!rebuild.keeps_model) {
            // The stored data set stays: it is the one in force, and a start
            // without it would take the vehicle's unchanged set over again and
            // clear the model built since.
            m_lifecycle.Owe(ChargingModelLifecycle::StoredModel::kRemoved);
            m_lifecycle.Settle(StorageSteps());
        }
    }
    const Parameter* const parameter = rebuild.parameter ? &*rebuild.parameter : nullptr;
    if (!m_stopping) {
        // A dropped model is not read again, also when the storage still holds it.
        const Judged judged = init_ltpv(parameter, rebuild.keeps_model ? Seeding::kTakenOver : Seeding::kDropped);
        if (rebuild.keeps_model) {
            ReportModelKept(judged);
        }
    }
    if (rebuild.parameter && !rebuild.keeps_model) {
        // The user's profiles, timers and preferred times are gone: said, not only done.
        PLOM_LOG(LogLevel::kInfo) << text::kDataSetTakenOver
                                  << ": the stored charging model was reset to the defaults of the new DS, " << dropped
                                  << (dropped == 1 ? " profile" : " profiles") << " dropped"
                                  << (m_lifecycle.ModelOwed() != ChargingModelLifecycle::StoredModel::kStays
                                          ? "; its stored copy stays until the storage takes its removal, before "
                                            "the charging model is next stored"
                                          : "");
    }
    bool install = false;
    {
        // Read under the seeding mutex: a takeover may replace the set meanwhile.
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        // A request that came meanwhile leaves the install to the next job.
        install = m_lifecycle.Rebuilt() && !m_stopping && CurrentParameter().p_blStartCmeServer;
    }
    Install(CmeServer(), install);
    m_lifecycle.Resuming();
    queue.SetPause(false, true);
    m_vehicle_services->QueueResumed();
    // After the resume: a request that finds no job on its way posts one.
    if (m_lifecycle.Resumed()) {
        PostResetJob();
    }
}

void Delegate_Pimpl::SaveBeforeRebuild() {
    assert(async::OnSharedQueueWorker() && "the model saved for a rebuild off the queue's worker");
    if (!m_seeding_object || !m_seeding_object->ChangedSinceSave()) {
        return;  // what is stored is what the model holds
    }
    const std::optional<bool> saved = m_lifecycle.SaveModel(CurrentParameter(), [this] { return StoreModel(); });
    if (saved == false) {
        PLOM_LOG(LogLevel::kError) << "Charging model changes since the start not kept: they cannot be stored before "
                                      "the model is read under the coding data set taken over";
    }
}

void Delegate_Pimpl::ReportModelKept(Judged judged) {
    std::size_t profiles = 0;
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        profiles = m_seeding_object ? m_seeding_object->ProfileCount() : 0;
    }
    std::string what;
    switch (judged) {
        case Judged::kKept:
            what = "the stored charging model kept, " + std::to_string(profiles) +
                   (profiles == 1 ? " profile" : " profiles");
            break;
        case Judged::kKeptAside:
            what = "the stored charging model does not fit it, kept aside; its defaults seeded";
            break;
        case Judged::kAsideOwed:
            what =
                "the stored charging model does not fit it; its defaults seeded; the storage refused to keep the "
                "stored model aside, which is done before the charging model is next stored";
            break;
    }
    PLOM_LOG(LogLevel::kInfo) << "Coding data set taken over in place of a stored one that could not be read: " << what;
}

void Delegate_Pimpl::ResetSmartChargingStatistic() {
    Withdraw(ScsServer());
    // Queue jobs use the recorder, the vehicle services' samples among them:
    // it is replaced on the worker, between two jobs.
    std::unique_lock<SeedingMutex> none;
    const bool replaced = RunOnWorker(
        none,
        [this] {
            std::lock_guard<std::mutex> lock(m_recorder_mutex);
            m_session_recorder.reset();
            m_persistency_manager->ClearSmartChargingStatistic();
            m_session_recorder = m_seams.make_session_recorder(this);
        },
        std::chrono::steady_clock::time_point::max());
    if (!replaced) {
        PLOM_LOG(LogLevel::kError) << "Charging statistic not reset: the queue does not run jobs";
    }
    bool start_ecs = false;
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        start_ecs = CurrentParameter().p_blStartEcsServer;
    }
    Install(ScsServer(), start_ecs);
}

}  // namespace plom
