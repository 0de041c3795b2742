#ifndef PLOM_ENVIRONMENT_H
#define PLOM_ENVIRONMENT_H

namespace plom {

/// What the model components may ask of the application without knowing it:
/// the persistency manager and the rebuild of either model. Components keep
/// the raw pointer they are given and never delete it.
class Environment {
public:
    /// The stored texts of the two models (defined in
    /// Adapter/persistency_manager/environment_persistency_manager.h).
    class PersistencyManager;

    virtual ~Environment() = default;

    /// The process's persistency manager. May be called from any thread; a
    /// call before the manager exists ends the process with status 255.
    virtual PersistencyManager& GetPersistencyManager() = 0;

    /// Removes the stored charging model, then returns; the rebuild of the
    /// charging model runs later as a job on the shared queue, which may
    /// destroy the caller. False when the stored model could not be removed:
    /// then nothing changed and no rebuild comes.
    virtual bool ResetChargingManagementExtended() = 0;

    /// Replaces the session recorder (saving the statistic), removes the stored
    /// statistic and starts an empty one.
    virtual void ResetSmartChargingStatistic() = 0;

    /// For implementations of GetPersistencyManager: the manager, or, while
    /// there is none, a fatal message and exit(-1) (status 255), since any
    /// caller would read or save nothing without noticing.
    static PersistencyManager& RequirePersistencyManager(PersistencyManager* manager);
};

}  // namespace plom

// The nested interface, so that every caller of GetPersistencyManager has it.
#include "Adapter/persistency_manager/environment_persistency_manager.h"

#endif  // PLOM_ENVIRONMENT_H
