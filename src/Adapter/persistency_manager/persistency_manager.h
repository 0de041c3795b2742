#ifndef PLOM_ADAPTER_PERSISTENCY_PERSISTENCY_MANAGER_H
#define PLOM_ADAPTER_PERSISTENCY_PERSISTENCY_MANAGER_H

#include "Adapter/persistency_manager/environment_persistency_manager.h"
#include "BasicFunctions/model/schema.h"
#include "ara/per/key_value_storage.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>

namespace plom {
namespace adapter {
namespace persistency {

constexpr char kStoragePort[] = "ZUL_Key_Value_Port";
constexpr char kKeyChargingManagementExtended[] = "dataset_ChargingManagementExtended";
constexpr char kKeySmartChargingStatistic[] = "dataset_SmartChargingStatistic";
/// Beside the statistic: the vehicle's last readings that its recorder keeps
/// (basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel::ExportReadings),
/// apart, so that the statistic keeps the form that earlier builds read.
constexpr char kKeySmartChargingStatisticReadings[] = "dataset_SmartChargingStatistic_readings";
constexpr char kKeyLTPVDatensatz[] = "dataset_ds_ltpv";  // the coding data set, its bytes one for one
/// The check of the stored coding data set: HashTrailerOf its bytes.
constexpr char kKeyLTPVDatensatzDigest[] = "dataset_ds_ltpv_digest";
/// Beside the stored charging model: HashTrailerOf the coding data set it was
/// made under, as basic_functions::ltpv::ToCodingDataSet gives that set.
constexpr char kKeyChargingManagementExtendedDataSet[] = "dataset_ChargingManagementExtended_ds_digest";
/// The providers that served the consumed vehicle services, one per service
/// instance (plom::StoredProviders writes and reads it).
constexpr char kKeySomeipProviders[] = "dataset_someip_providers";

namespace record_size {
using basic_functions::model::serialize::Schema;
constexpr std::size_t kString = 2 + Schema::kMaxStringLength;        // length, then the bytes
constexpr std::size_t kList = 1 + Schema::kMaxListLength * kString;  // count, then the strings
constexpr std::size_t kPair(std::size_t value) {
    return 1 + value;
}  // property id, then the value
/// The largest record either model's format can hold: a charging profile with
/// the id, all ten strings and control references at 65535 bytes and both the
/// timer and the preferred-time list at 255 such ids, besides gpsRadius, six
/// flags and two enumerations. A timer or switch control (one list) and a
/// power plan (255 time stamps) stay below half of it.
constexpr std::size_t kLargestRecord =
    3 + kString + 10 * kPair(kString) + 2 * kPair(kList) + kPair(8) + 6 * kPair(1) + 2 * kPair(1);
}  // namespace record_size

/// Largest stored value: the version byte, the largest record and the
/// 16-digit hash trailer, 34,144,836 bytes. The format bounds each record, not
/// their number, and no model this system keeps comes near even one such
/// record; a longer file is refused without being read, and a save of a longer
/// text fails. The coding data set (73 bytes used) has the same bound.
constexpr std::size_t kMaxStoredValueSize = 1 + record_size::kLargestRecord + 16;
static_assert(kMaxStoredValueSize == 34144836, "bound as the README gives it");

/// What to do about a storage operation that failed for want of a resource
/// (EMFILE, ENFILE, ENOMEM, ENOBUFS), ending in "start again"; empty for any
/// other errno.
std::string ResourceAdvice(int error_number);

/// Keeps the charging model, the charging statistic and the coding data set
/// in the key-value storage, each as one text value under its fixed key.
/// Every save and clear is synced to the storage before it reports success;
/// a failed one leaves the value stored before in place (on the storage; the
/// new value stays pending and goes with the next successful sync). Each
/// reports its own key's result: a sync that also retries another key's
/// failed change fails only that other key, and may write it (Stored).
///
/// A stored value that is refused, by the storage (no regular file, over
/// kMaxStoredValueSize) or by its reader (KeepAside...), is logged with its
/// key and the reason and renamed beside its file before anything can save
/// over it (ara::per::StorageFolder::KeepAside).
///
/// A stored value that exists but cannot be opened or read now (no
/// descriptor, no memory, an I/O error) may well be intact: it is neither
/// kept aside nor taken for missing, since the process would then run on
/// defaults and its next save would overwrite it. The read reports one line
/// naming the key, the cause and what to do, and ends the process with status
/// 1 without touching the storage or running any destructor.
///
/// Reads share a reader-writer lock, writes and clears hold it alone; it is
/// held only for the storage calls. Storage errors other than a physical one
/// end the process (the operations are noexcept).
class PersistencyManager final : public Environment::PersistencyManager {
public:
    /// Reports the line of a stored value that cannot be read now, before the
    /// process ends.
    using ReadFailureReport = std::function<void(const std::string& line)>;

    /// Opens the storage "ZUL_Key_Value_Port" for values of at most
    /// kMaxStoredValueSize bytes; throws ara::per::ExceptionPhysicalStorageError
    /// when it cannot. The default report logs the line at error level and
    /// writes it to standard error.
    explicit PersistencyManager(ReadFailureReport report_read_failure = {});
    /// Closes the storage without a sync.
    ~PersistencyManager() override = default;

    PersistencyManager(const PersistencyManager&) = delete;
    PersistencyManager& operator=(const PersistencyManager&) = delete;

    Result GetChargingManagementExtended() noexcept override;
    bool SaveChargingManagementExtended(const std::string& text, bool remove_first) noexcept override;
    bool ChargingManagementExtendedStored() noexcept override;
    Result GetSmartChargingStatistic() noexcept override;
    bool SaveSmartChargingStatistic(const std::string& text, bool remove_first) noexcept override;
    Result GetSmartChargingStatisticReadings() noexcept override;
    bool SaveSmartChargingStatisticReadings(const std::string& text) noexcept override;
    void KeepAsideChargingManagementExtended(const std::string& reason) noexcept override;
    void KeepAsideSmartChargingStatistic(const std::string& reason) noexcept override;
    void KeepAsideSmartChargingStatisticReadings(const std::string& reason) noexcept override;

    /// A stored set whose check (kKeyLTPVDatensatzDigest) does not match its
    /// bytes is kept aside and not found, as a set that cannot be read; one
    /// stored without a check (by an earlier build) is read as it is.
    Result GetLTPVDatensatzData() noexcept;
    /// Something stands under the data set's key: a value, or what the
    /// storage refuses as one (a folder, say).
    bool HasLTPVDatensatzData() const noexcept;
    /// A copy of the data set's value was kept aside, at this start or an
    /// earlier one. A folder that cannot be listed now ends the process as a
    /// value that cannot be read does (see above).
    bool LTPVDatensatzDataKeptAside() const noexcept;
    /// A charging model is stored, or its write is pending; it is not read.
    bool HasChargingManagementExtended() const noexcept;
    /// Stores the set with its check, each step synced: the old check
    /// removed, the set written, its check written. A process ended between
    /// two steps leaves a set without a check (read as it is) or the set
    /// before with its own check. False when a step failed.
    bool SaveLTPVDatensatzData(const std::string& text) noexcept;
    void KeepAsideLTPVDatensatzData(const std::string& reason) noexcept;

    /// The digest stored beside the charging model (kKeyChargingManagementExtendedDataSet):
    /// none when there is none (a model of an earlier build); an empty text
    /// when what is stored is no digest, which is then kept aside.
    std::optional<std::string> GetChargingManagementExtendedDataSet() noexcept;
    /// Stores `digest` beside the charging model, or removes the one stored
    /// when `digest` is none; synced, and only when it differs from what is
    /// stored. False when the storage refused it.
    bool SaveChargingManagementExtendedDataSet(const std::optional<std::string>& digest) noexcept;

    bool ClearChargingManagementExtended() noexcept;
    /// Removes the statistic's readings, then the statistic; false when either stays.
    bool ClearSmartChargingStatistic() noexcept;
    bool ClearLTPVDatensatzData() noexcept;

    /// {text, found}; a value the storage refuses is kept aside and not found;
    /// one that cannot be read now ends the process (see above).
    Result GetData(const std::string& key) noexcept;
    /// The stored value with the status of its read.
    ara::per::KvsType GetFromKvs(const std::string& key) const noexcept;
    /// Logs the key's stored value as refused for `reason` and renames it
    /// beside its file; the error line says the new name, or why it stays
    /// (false then).
    bool KeepAside(const std::string& key, const std::string& reason) noexcept;
    /// Sets the value and, when sync is true, syncs the storage. remove_first
    /// asks for the old value to be replaced whole, which setting always does.
    /// False, with an error message, on a physical storage error.
    bool WriteToKvs(const std::string& key, const ara::per::KvsType& value, bool remove_first, bool sync) noexcept;
    /// Removes the key when it exists and, when sync is true, syncs the
    /// storage. False, with an error message, on a physical storage error;
    /// the value then stays as it was, on the storage and for the next sync:
    /// a removal whose folder sync failed after the file was deleted writes
    /// the value again before it answers.
    bool ClearFromKvs(const std::string& key, bool sync) noexcept;
    /// False while the value that the key's last write or clear asked for is
    /// not on the storage: the storage refused it, or its sync failed and no
    /// sync since (each writes every change still pending, whichever key it
    /// serves) has written it.
    bool Stored(const std::string& key) const noexcept;

private:
    [[noreturn]] void StopUnread(const std::string& key, const ara::per::KvsType& read) const noexcept;
    /// Reports `what` (the start's want that storage could not serve now)
    /// with its cause and what to do about `error_number`, and ends the
    /// process (see above).
    [[noreturn]] void Stop(const std::string& what, const std::string& cause, int error_number) const noexcept;
    /// Runs the change of the key and, when sync is true, the sync under the
    /// exclusive lock; the text of the physical storage error that the change
    /// raised or that the sync raised for this key, after `undo` (when given)
    /// has taken back the change the sync did not write.
    std::optional<std::string> ChangeStorage(const std::string& key, const std::function<void()>& change, bool sync,
                                             const std::function<void()>& undo = {});
    /// After a removal of the key whose sync failed, with its value set again
    /// in memory: writes it again at once when the removal reached the folder.
    void RestoreRemoved(const std::string& key);

    ara::per::KeyValueStorage m_kvs;
    ReadFailureReport m_report_read_failure;
    std::string const m_key_charging_management_extended{kKeyChargingManagementExtended};
    std::string const m_key_smart_charging_statistic{kKeySmartChargingStatistic};
    std::string const m_key_smart_charging_statistic_readings{kKeySmartChargingStatisticReadings};
    std::string const m_key_ltpv_datensatz{kKeyLTPVDatensatz};
    std::string const m_key_ltpv_datensatz_digest{kKeyLTPVDatensatzDigest};
    std::string const m_key_model_data_set{kKeyChargingManagementExtendedDataSet};
    std::set<std::string> m_refused;  // keys whose last change the storage refused before any sync
    mutable std::shared_mutex m_mutex;
};

}  // namespace persistency
}  // namespace adapter
}  // namespace plom

#endif  // PLOM_ADAPTER_PERSISTENCY_PERSISTENCY_MANAGER_H
