#include "Adapter/delegate_pimpl.h"
#include "logger.h"
#include "verbatim_texts.h"

#include <string>

// The state change that state management asks for: kPrepSD stores the
// charging model and the statistic before the power may go.

namespace plom {

using basic_functions::ltpv::CurrentParameter;
using log::LogLevel;

std::string Delegate_Pimpl::CurrentState() const {
    std::lock_guard<std::mutex> lock(m_state_mutex);
    return m_current_state;
}

bool Delegate_Pimpl::SaveStatistic() {
    std::lock_guard<std::mutex> lock(m_recorder_mutex);
    if (m_session_recorder && !m_session_recorder->SaveModelData()) {
        PLOM_LOG(LogLevel::kError) << "Saving the charging statistic failed";
        return false;
    }
    return true;
}

void Delegate_Pimpl::ChangeState(const ara::stm::ComponentClient& client, unsigned int id, const std::string& state) {
    PLOM_LOG(LogLevel::kInfo) << "Change of state requested from: " << CurrentState() << " to: " << state;
    auto confirm = [&](ara::stm::ComponentClientReturnType result) {
        {
            std::lock_guard<std::mutex> lock(m_state_mutex);
            m_current_state = state;
        }
        client.ConfirmComponentState(id, state, result);
    };
    if (state == "kPrepSD") {
        PLOM_LOG(LogLevel::kInfo) << "state == kPrepSD";
        bool saved = false;
        bool seeded = false;
        bool ran = false;
        {
            std::unique_lock<SeedingMutex> seeding(m_seeding_mutex);
            seeded = m_seeding_object != nullptr;
            // A rebuild of the charging model (a factory reset, a coding data
            // set taken over) pauses the queue and drops this job: it is tried
            // again, the seeding mutex let go meanwhile for the rebuild, and
            // stores what the rebuild made. The vehicle may cut the power
            // after the answer: the statistic goes too.
            ran = RunOnWorker(
                seeding,
                [this, &saved, &seeded] {
                    seeded = m_seeding_object != nullptr;
                    // What a takeover asked of the storage comes first: a
                    // model stored before it would be judged by the set
                    // before at the next start, or be found where the model
                    // that breaks the set in force still is.
                    const bool settled = m_lifecycle.Settle(StorageSteps());
                    if (m_seeding_object && !settled) {
                        PLOM_LOG(LogLevel::kError)
                            << "Charging model not saved: the storage still refuses what the coding data set "
                               "taken over asks of it (see above)";
                    } else if (m_seeding_object) {
                        // A reset on its way (a factory reset, a coding data
                        // set taken over) drops the model and has removed
                        // its stored copy, which the next start takes for
                        // what the reset makes. Saved, the model would come
                        // back after a reset answered as done, or under a
                        // set that refuses it.
                        const std::optional<bool> model =
                            m_lifecycle.SaveModel(CurrentParameter(), [this] { return StoreModel(); });
                        if (!model) {
                            PLOM_LOG(LogLevel::kInfo) << "Charging model not saved: the reset on its way drops it";
                        }
                        saved = model.value_or(true);
                    }
                    // Confirmed only when both reached the storage.
                    const bool statistic = SaveStatistic();
                    // A model that failed on the storage stays pending there,
                    // and the statistic's sync writes it again: the answer is
                    // what the storage holds now.
                    if (!saved && settled && m_seeding_object && m_seeding_object->SavedLater()) {
                        PLOM_LOG(LogLevel::kInfo)
                            << "Charging model on the storage after all: the sync of the statistic's save wrote it";
                        saved = true;
                    }
                    saved = statistic && saved;
                },
                std::chrono::steady_clock::now() + kPrepareShutdownWait);
        }
        if (!ran) {
            PLOM_LOG(LogLevel::kError) << "kPrepSD stored nothing: the queue ran no job within "
                                       << kPrepareShutdownWait.count()
                                       << " ms (a rebuild of the charging model kept it paused, or a job does not "
                                          "return)";
        }
        if (saved) {
            PLOM_LOG(LogLevel::kInfo) << text::kSyncToStorageSucceeded;
            confirm(ara::stm::ComponentClientReturnType::kSuccess);
            PLOM_LOG(LogLevel::kInfo) << "Sent kSuccess to ConfirmComponentState";
            return;
        }
        if (seeded) {  // without a seeding object no save was tried
            PLOM_LOG(LogLevel::kError) << text::kSyncToStorageFailed;
        }
    } else if (state == "kOn") {
        PLOM_LOG(LogLevel::kInfo) << "state == kOn";
        confirm(ara::stm::ComponentClientReturnType::kSuccess);
        PLOM_LOG(LogLevel::kInfo) << "Sent kSuccess to ConfirmComponentState";
        return;
    } else {
        PLOM_LOG(LogLevel::kInfo) << "state is not handled.";
    }
    confirm(ara::stm::ComponentClientReturnType::kGeneralError);
    PLOM_LOG(LogLevel::kInfo) << "Sent kGeneralError to ConfirmComponentState";
}

}  // namespace plom
