#ifndef PLOM_ENVIRONMENT_PERSISTENCY_MANAGER_H
#define PLOM_ENVIRONMENT_PERSISTENCY_MANAGER_H

#include "Adapter/environment.h"

#include <string>
#include <utility>

namespace plom {

/// Get and save of the two models' stored texts. The texts may hold any
/// byte values; what they contain is up to their writers. A stored value that
/// cannot be read is reported and kept aside, never handed out or overwritten.
class Environment::PersistencyManager {
public:
    /// {text, found}: found is true when the key exists and was read; the text
    /// is then the stored value, else empty.
    using Result = std::pair<std::string, bool>;

    virtual ~PersistencyManager() = default;

    /// A stored value that is no file of readable size is kept aside and not found.
    virtual Result GetChargingManagementExtended() = 0;
    /// remove_first: the stored value is replaced whole. False on a storage error.
    virtual bool SaveChargingManagementExtended(const std::string& text, bool remove_first) = 0;
    /// False while the text last saved under the charging model's key is not
    /// on the storage: its save failed and no later sync wrote it. A save
    /// that fails on the storage keeps its change pending, and the sync of a
    /// later save of any value may write it after all.
    virtual bool ChargingManagementExtendedStored() = 0;
    virtual Result GetSmartChargingStatistic() = 0;
    virtual bool SaveSmartChargingStatistic(const std::string& text, bool remove_first) = 0;
    /// The vehicle's last readings that the statistic's recorder keeps, under
    /// a key of their own beside the statistic; saved whole and synced.
    virtual Result GetSmartChargingStatisticReadings() = 0;
    virtual bool SaveSmartChargingStatisticReadings(const std::string& text) = 0;

    /// For the reader of a text it got and cannot use: logs the key and
    /// `reason`, and keeps the stored value aside, so that no save replaces it.
    virtual void KeepAsideChargingManagementExtended(const std::string& reason) = 0;
    virtual void KeepAsideSmartChargingStatistic(const std::string& reason) = 0;
    virtual void KeepAsideSmartChargingStatisticReadings(const std::string& reason) = 0;
};

}  // namespace plom

#endif  // PLOM_ENVIRONMENT_PERSISTENCY_MANAGER_H
