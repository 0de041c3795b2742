/*
 * Implements the key-value persistence of the charging model, the charging statistic with its
 * readings, and the coding data set with its digest, all on one ara::per::KeyValueStorage guarded
 * by a reader-writer mutex. Reads go through GetFromKvs under the shared lock, and GetData sorts
 * the status: a physical error ends the process through Stop, a general error keeps the value
 * aside, and anything but success reads as not found. Saves and clears go through ChangeStorage,
 * which runs the change and the sync under the exclusive lock and records in m_refused each key
 * whose change threw. ClearFromKvs adds an undo for a removal that its own sync failed to write.
 * Stored combines m_refused with the storage's pending state to tell whether a key's last change
 * reached the storage.
 */
#include "Adapter/persistency_manager/persistency_manager.h"

#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/serializer.h"
#include "logger.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace plom {
namespace adapter {
namespace persistency {

using log::LogLevel;

namespace {

using basic_functions::model::serialize::HashTrailerOf;

// True only for a text of exactly the trailer length made of lowercase hex digits, so an empty
// text or any uppercase digit fails.
bool IsDigest(const std::string& text) {
    return text.size() == basic_functions::model::serialize::Serializer::kTrailerLength &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

// Only the four errno values of exhausted resources get advice; any other value, 0 or EIO
// included, gives an empty text, which Stop replaces with its generic advice.
std::string ResourceAdvice(int error_number) {
    switch (error_number) {
        case EMFILE:
            return "raise the process's limit of open files (ulimit -n) and start again";
        case ENFILE:
            return "the system's open files are used up: close some or raise fs.file-max, and start again";
        case ENOMEM:
        case ENOBUFS:
            return "free memory and start again";
        default:
            return {};
    }
}

// The storage is opened in the initializer list, so a failure to open it throws out of the
// constructor. An empty report is replaced here, so Stop can always call m_report_read_failure
// without a check.
PersistencyManager::PersistencyManager(ReadFailureReport report_read_failure)
    : m_kvs(kStoragePort, kMaxStoredValueSize), m_report_read_failure(std::move(report_read_failure)) {
    if (!m_report_read_failure) {
        m_report_read_failure = [](const std::string& line) {
            PLOM_LOG(LogLevel::kError) << line;
            std::cerr << line << std::endl;
        };
    }
}

PersistencyManager::Result PersistencyManager::GetChargingManagementExtended() noexcept {
    return GetData(m_key_charging_management_extended);
}

// The true makes the save synced before it answers; remove_first is passed on, but WriteToKvs
// ignores it.
bool PersistencyManager::SaveChargingManagementExtended(const std::string& text, bool remove_first) noexcept {
    return WriteToKvs(m_key_charging_management_extended, text, remove_first, true);
}

PersistencyManager::Result PersistencyManager::GetSmartChargingStatistic() noexcept {
    return GetData(m_key_smart_charging_statistic);
}

// Synced like the others: the storage does not sync when it is closed, so an
// unsynced statistic would be lost at every exit.
bool PersistencyManager::SaveSmartChargingStatistic(const std::string& text, bool remove_first) noexcept {
    return WriteToKvs(m_key_smart_charging_statistic, text, remove_first, true);
}

PersistencyManager::Result PersistencyManager::GetSmartChargingStatisticReadings() noexcept {
    return GetData(m_key_smart_charging_statistic_readings);
}

// The readings are always replaced whole and synced; no caller chooses remove_first here.
bool PersistencyManager::SaveSmartChargingStatisticReadings(const std::string& text) noexcept {
    return WriteToKvs(m_key_smart_charging_statistic_readings, text, true, true);
}

// The bool from KeepAside is dropped: a value that cannot be moved aside is only logged.
void PersistencyManager::KeepAsideChargingManagementExtended(const std::string& reason) noexcept {
    KeepAside(m_key_charging_management_extended, reason);
}

void PersistencyManager::KeepAsideSmartChargingStatistic(const std::string& reason) noexcept {
    KeepAside(m_key_smart_charging_statistic, reason);
}

void PersistencyManager::KeepAsideSmartChargingStatisticReadings(const std::string& reason) noexcept {
    KeepAside(m_key_smart_charging_statistic_readings, reason);
}

PersistencyManager::Result PersistencyManager::GetLTPVDatensatzData() noexcept {
    Result stored = GetData(m_key_ltpv_datensatz);
    if (!stored.second) {
        return stored;
    }
    // With no digest stored (check.second false), the set passes as it is. A digest the storage
    // refuses is kept aside by GetData and reads as missing, so the set then passes too.
    const Result check = GetData(m_key_ltpv_datensatz_digest);
    if (check.second && check.first != HashTrailerOf(stored.first)) {
        // A byte changed on the medium reads as another valid set: taken for
        // one, it would judge the stored model and the vehicle's set by
        // limits and versions nobody chose.
        KeepAside(m_key_ltpv_datensatz,
                  "its bytes do not match the digest stored with it under key " + m_key_ltpv_datensatz_digest);
        return {std::string(), false};
    }
    return stored;
}

bool PersistencyManager::SaveLTPVDatensatzData(const std::string& text) noexcept {
    // The && stops at the first failing step. If the old digest cannot be removed, the set is not
    // written beside a digest of the old bytes; if the set's write fails, no new digest is
    // written.
    return ClearFromKvs(m_key_ltpv_datensatz_digest, true) && WriteToKvs(m_key_ltpv_datensatz, text, true, true) &&
           WriteToKvs(m_key_ltpv_datensatz_digest, HashTrailerOf(text), true, true);
}

void PersistencyManager::KeepAsideLTPVDatensatzData(const std::string& reason) noexcept {
    KeepAside(m_key_ltpv_datensatz, reason);
}

std::optional<std::string> PersistencyManager::GetChargingManagementExtendedDataSet() noexcept {
    // There are three answers: nullopt when nothing readable is found, an empty text when the
    // stored text fails IsDigest, and the digest otherwise.
    const Result stored = GetData(m_key_model_data_set);
    if (!stored.second) {
        return std::nullopt;
    }
    if (!IsDigest(stored.first)) {
        KeepAside(m_key_model_data_set, "no digest of a coding data set");
        return std::string();
    }
    return stored.first;
}

bool PersistencyManager::SaveChargingManagementExtendedDataSet(const std::optional<std::string>& digest) noexcept {
    // This reads the raw status rather than calling GetData, so a refused or unreadable value is
    // neither kept aside nor stopped on here; only kSuccess counts as found.
    const ara::per::KvsType stored = GetFromKvs(m_key_model_data_set);
    const bool found = stored.GetStatus() == ara::per::KvsType::Status::kSuccess;
    if (!digest) {
        // With no digest wanted, there is nothing to do when nothing readable is stored; otherwise
        // the stored digest is removed and synced.
        return !found || ClearFromKvs(m_key_model_data_set, true);
    }
    // The write is skipped only when the same digest is stored and its last change reached the
    // storage. An equal value that is still pending or refused is written again, which retries its
    // sync.
    if (found && stored.GetString() == *digest && Stored(m_key_model_data_set)) {
        return true;
    }
    return WriteToKvs(m_key_model_data_set, *digest, true, true);
}

bool PersistencyManager::ChargingManagementExtendedStored() noexcept {
    return Stored(m_key_charging_management_extended);
}

bool PersistencyManager::ClearChargingManagementExtended() noexcept {
    return ClearFromKvs(m_key_charging_management_extended, true);
}

// The readings first: a stop between the two leaves no readings without
// their statistic.
bool PersistencyManager::ClearSmartChargingStatistic() noexcept {
    // The && leaves the statistic in place when the readings cannot be removed.
    return ClearFromKvs(m_key_smart_charging_statistic_readings, true) &&
           ClearFromKvs(m_key_smart_charging_statistic, true);
}

bool PersistencyManager::HasLTPVDatensatzData() const noexcept {
    // Any status other than kNotFound answers true, including a refused value and a physical read
    // error.
    return GetFromKvs(m_key_ltpv_datensatz).GetStatus() != ara::per::KvsType::Status::kNotFound;
}

bool PersistencyManager::LTPVDatensatzDataKeptAside() const noexcept {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    try {
        return m_kvs.HasKeptAside(m_key_ltpv_datensatz);
    } catch (const ara::per::ExceptionPhysicalStorageError& e) {
        // Released before Stop, so the report that Stop calls runs without the storage lock held;
        // Stop does not return, so no return follows.
        lock.unlock();
        Stop("storage folder " + m_kvs.Folder() + " cannot be searched for copies of key " + m_key_ltpv_datensatz +
                 " kept aside",
             e.what(), e.ErrorNumber());
    }
}

bool PersistencyManager::HasChargingManagementExtended() const noexcept {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_kvs.HasKey(m_key_charging_management_extended);
}

bool PersistencyManager::ClearLTPVDatensatzData() noexcept {
    return ClearFromKvs(m_key_ltpv_datensatz, true);
}

PersistencyManager::Result PersistencyManager::GetData(const std::string& key) noexcept {
    ara::per::KvsType const value = GetFromKvs(key);
    // StopUnread does not return, so a physical storage error never reaches the checks below.
    if (value.GetStatus() == ara::per::KvsType::Status::kPhysicalStorageError) {
        StopUnread(key, value);
    }
    // A general error is a value the storage refuses. It is moved aside before the not-found
    // answer, so the next save cannot write over it.
    if (value.GetStatus() == ara::per::KvsType::Status::kGeneralError) {
        KeepAside(key, value.GetReason());
    }
    // Every other status, kNotFound included, reads as not found with an empty text.
    if (value.GetStatus() != ara::per::KvsType::Status::kSuccess) {
        return {std::string(), false};
    }
    return {value.GetString(), true};
}

ara::per::KvsType PersistencyManager::GetFromKvs(const std::string& key) const noexcept {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_kvs.GetValue(key);
}

void PersistencyManager::StopUnread(const std::string& key, const ara::per::KvsType& read) const noexcept {
    Stop("stored value of key " + key + " in " + m_kvs.Folder() + " cannot be read", read.GetReason(),
         read.GetErrorNumber());
}

void PersistencyManager::Stop(const std::string& what, const std::string& cause, int error_number) const noexcept {
    // For example, a read that failed with EMFILE gets the ulimit advice, while EIO or 0 gets the
    // generic advice naming ZUL_KVS_ROOT.
    std::string advice = ResourceAdvice(error_number);
    if (advice.empty()) {
        advice = "make it readable (the storage folder is below ZUL_KVS_ROOT) and start again";
    }
    m_report_read_failure(what + " (" + cause + "); it stays as it is; " + advice);
    // No destructor may run: the session recorder's would save its empty
    // statistic over the stored one.
    std::fflush(nullptr);
    std::_Exit(1);
}

bool PersistencyManager::KeepAside(const std::string& key, const std::string& reason) noexcept {
    // Takes the exclusive lock because keeping aside changes the storage, just as a save does.
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    try {
        // The log joins the storage folder and aside, so aside is the name that the value now has
        // inside that folder.
        std::string const aside = m_kvs.KeepAside(key);
        PLOM_LOG(LogLevel::kError) << "Stored value of key " << key << " refused (" << reason << "); kept aside as "
                                   << m_kvs.Folder() << "/" << aside;
        return true;
    } catch (const ara::per::ExceptionPhysicalStorageError& e) {
        PLOM_LOG(LogLevel::kError) << "Stored value of key " << key << " refused (" << reason
                                   << "); it cannot be kept aside: " << e.what();
        // The value then stays under its key, and a later save may replace it.
        return false;
    }
}

bool PersistencyManager::WriteToKvs(const std::string& key, const ara::per::KvsType& value, bool /*remove_first*/,
                                    bool sync) noexcept {
    // No separate removal for remove_first: setting replaces the value whole
    // once synced, whereas a removal followed by a failed set would delete the
    // last good value at the next sync.
    const auto failure = ChangeStorage(
        key, [&] { m_kvs.SetValue(key, value); }, sync);
    // failure holds the error text of the set or of this key's own sync; a sync error that belongs
    // only to other keys does not count here.
    if (failure) {
        PLOM_LOG(LogLevel::kError) << "WriteToKvs operation failed. exception e.what() = " << *failure;
        return false;
    }
    return true;
}

bool PersistencyManager::ClearFromKvs(const std::string& key, bool sync) noexcept {
    // Holds the value read just before the removal, so the undo can set it again; it stays empty
    // when the key was absent.
    std::optional<ara::per::KvsType> before;
    const auto failure = ChangeStorage(
        key,
        [&] {
            // An absent key is not removed, but the sync still runs, so clearing a missing key
            // succeeds unless the sync fails for it.
            if (m_kvs.HasKey(key)) {
                before = m_kvs.GetValue(key);
                m_kvs.RemoveKey(key);
            }
        },
        sync,
        [&] {
            // Taken back: answered as failed, the removal must not go out
            // with the next sync of another key. A value that could not be
            // read stays removed in memory, as before.
            if (before && before->GetStatus() == ara::per::KvsType::Status::kSuccess) {
                m_kvs.SetValue(key, *before);
                RestoreRemoved(key);
            }
        });
    if (failure) {
        PLOM_LOG(LogLevel::kError) << "ClearFromKvs operation failed. exception e.what() = " << *failure;
        return false;
    }
    return true;
}

void PersistencyManager::RestoreRemoved(const std::string& key) {
    if (m_kvs.InFolder(key)) {
        return;  // the removal never reached the folder
    }
    // Deleted, but the folder's sync failed: the deletion may or may not
    // outlive a crash. Written again now, so that a process ended before the
    // next sync still finds what the failed answer says is stored.
    try {
        // The exception is swallowed: this key's own result is read from SyncError just below, and
        // failures of other keys are reported by those keys' own saves.
        m_kvs.SyncToStorage();
    } catch (const ara::per::ExceptionPhysicalStorageError&) {
    }
    // Only logged at this point; the value stays pending in memory, so the next sync of any key
    // writes it.
    if (const auto error = m_kvs.SyncError(key)) {
        PLOM_LOG(LogLevel::kError) << "Stored value of key " << key
                                   << " may be gone from the storage: its removal failed and writing it again failed "
                                      "too; the next sync writes it. "
                                   << error->what();
    }
}

// A key in m_refused threw on its last change and never reached a sync; a pending key was changed
// but its sync failed. For example, after a failed sync this answers false, and a later successful
// save of another key writes the pending value and turns it true.
bool PersistencyManager::Stored(const std::string& key) const noexcept {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_refused.count(key) == 0 && !m_kvs.Pending(key);
}

std::optional<std::string> PersistencyManager::ChangeStorage(const std::string& key,
                                                             const std::function<void()>& change, bool sync,
                                                             const std::function<void()>& undo) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    try {
        change();
    } catch (const ara::per::ExceptionPhysicalStorageError& e) {
        // A change that threw is not synced. The mark makes Stored answer false even though the
        // storage still holds the earlier value.
        m_refused.insert(key);
        return std::string(e.what());
    }
    // A change that went in clears the mark whatever the sync does next; from then on, Pending
    // tracks the key.
    m_refused.erase(key);
    // Without a sync, the change waits in memory for a later sync; every call in this file passes
    // true.
    if (!sync) {
        return std::nullopt;
    }
    try {
        m_kvs.SyncToStorage();
    } catch (const ara::per::ExceptionPhysicalStorageError&) {
        // The sync retries every key's pending change: another key's failure
        // is reported by that key's own save, not by this one.
        if (const auto own = m_kvs.SyncError(key)) {
            // The undo runs still under the exclusive lock, so no other save's sync can write the
            // removal before it is taken back.
            if (undo) {
                undo();
            }
            return std::string(own->what());
        }
    }
    return std::nullopt;
}

}  // namespace persistency
}  // namespace adapter
}  // namespace plom
