#ifndef PLOM_ADAPTER_PERSISTENCY_PERSISTENCY_MANAGER_H
#define PLOM_ADAPTER_PERSISTENCY_PERSISTENCY_MANAGER_H

#include "Adapter/persistency_manager/environment_persistency_manager.h"
#include "ara/per/key_value_storage.h"

#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>

namespace plom {
namespace adapter {
namespace persistency {

constexpr char kStoragePort[] = "ZUL_Key_Value_Port";
constexpr char kKeyChargingManagementExtended[] = "dataset_ChargingManagementExtended";
constexpr char kKeySmartChargingStatistic[] = "dataset_SmartChargingStatistic";
constexpr char kKeyLTPVDatensatz[] = "dataset_ds_ltpv";  // the coding data set, its bytes one for one

/// Keeps the charging model, the charging statistic and the coding data set
/// in the key-value storage, each as one text value under its fixed key.
/// Every save and clear is synced to the storage before it reports success;
/// a failed one leaves the value stored before in place (on the storage; the
/// new value stays pending and goes with the next successful sync).
///
/// Reads share a reader-writer lock, writes and clears hold it alone; it is
/// held only for the storage calls. Storage errors other than a physical one
/// end the process (the operations are noexcept).
class PersistencyManager final : public Environment::PersistencyManager {
public:
    /// Opens the storage "ZUL_Key_Value_Port"; throws
    /// ara::per::ExceptionPhysicalStorageError when it cannot.
    PersistencyManager();
    /// Closes the storage without a sync.
    ~PersistencyManager() override = default;

    PersistencyManager(const PersistencyManager&) = delete;
    PersistencyManager& operator=(const PersistencyManager&) = delete;

    Result GetChargingManagementExtended() const noexcept override;
    bool SaveChargingManagementExtended(const std::string& text, bool remove_first) noexcept override;
    Result GetSmartChargingStatistic() const noexcept override;
    bool SaveSmartChargingStatistic(const std::string& text, bool remove_first) noexcept override;

    Result GetLTPVDatensatzData() const noexcept;
    bool SaveLTPVDatensatzData(const std::string& text) noexcept;

    bool ClearChargingManagementExtended() noexcept;
    bool ClearSmartChargingStatistic() noexcept;
    bool ClearLTPVDatensatzData() noexcept;

    Result GetData(const std::string& key) const noexcept;
    /// The stored value with the status of its read.
    ara::per::KvsType GetFromKvs(const std::string& key) const noexcept;
    /// Sets the value and, when sync is true, syncs the storage. remove_first
    /// asks for the old value to be replaced whole, which setting always does.
    /// False, with an error message, on a physical storage error.
    bool WriteToKvs(const std::string& key, const ara::per::KvsType& value, bool remove_first, bool sync) noexcept;
    /// Removes the key when it exists and, when sync is true, syncs the
    /// storage. False, with an error message, on a physical storage error.
    bool ClearFromKvs(const std::string& key, bool sync) noexcept;

private:
    /// Runs the change and, when sync is true, the sync under the exclusive
    /// lock; the physical storage error's text when one is raised.
    std::optional<std::string> ChangeStorage(const std::function<void()>& change, bool sync);

    ara::per::KeyValueStorage m_kvs;
    std::string const m_key_charging_management_extended{kKeyChargingManagementExtended};
    std::string const m_key_smart_charging_statistic{kKeySmartChargingStatistic};
    std::string const m_key_ltpv_datensatz{kKeyLTPVDatensatz};
    mutable std::shared_mutex m_mutex;
};

}  // namespace persistency
}  // namespace adapter
}  // namespace plom

#endif  // PLOM_ADAPTER_PERSISTENCY_PERSISTENCY_MANAGER_H
