#ifndef ARA_PER_KEY_VALUE_STORAGE_H
#define ARA_PER_KEY_VALUE_STORAGE_H

#include "ara/per/exception_physical_storage_error.h"
#include "ara/per/folder_lock.h"
#include "ara/per/kvs_type.h"
#include "ara/per/storage_folder.h"

#include <map>
#include <optional>
#include <string>

namespace ara {
namespace per {

/// Environment variable naming the folder that holds every storage port.
constexpr char kStorageRootVariable[] = "ZUL_KVS_ROOT";
/// Used when the variable is unset or empty.
constexpr char kDefaultStorageRoot[] = "/var/lib/zul/kvs";

/// A key-value storage kept as one folder per port below the storage root and
/// one file per key holding exactly the value's bytes, so a stored value can
/// be inspected with ordinary tools. Keys map to file names as
/// StorageFolder::EncodeName gives them (plain names stay as they are).
///
/// Changes are held in memory, visible to this object's reads at once, and
/// reach the files only with SyncToStorage; changes not synced are lost when
/// the object is destroyed. Readers (const members) may run together; every
/// other member needs exclusive access.
class KeyValueStorage {
public:
    /// Opens, and creates when missing, the folder of the port, and takes it
    /// for this process (FolderLock, waiting up to kFolderLockWait for another
    /// process to let go). Values are at most `max_value_size` bytes. Throws
    /// ExceptionPhysicalStorageError when it cannot be created, opened, locked
    /// or read.
    explicit KeyValueStorage(const std::string& port, std::size_t max_value_size = kMaxValueSize);

    KeyValueStorage(const KeyValueStorage&) = delete;
    KeyValueStorage& operator=(const KeyValueStorage&) = delete;

    bool HasKey(const std::string& key) const;

    /// The key's value with status kSuccess, or a status telling why there is
    /// none. Never throws for I/O: a foreign file is kGeneralError with the
    /// reason, one that cannot be opened or read now kPhysicalStorageError.
    KvsType GetValue(const std::string& key) const;

    /// Throws std::invalid_argument for an empty or overlong key or a value
    /// that is a failed read, ExceptionPhysicalStorageError (EFBIG) for a value
    /// over the largest value size.
    void SetValue(const std::string& key, const KvsType& value);

    /// Removing a key that does not exist is no error. Throws
    /// std::invalid_argument for an empty or overlong key.
    void RemoveKey(const std::string& key);

    /// Writes every changed key atomically, deletes every removed one and
    /// flushes the folder. Keys that fail keep their pending change for the
    /// next sync; the first failure is thrown as ExceptionPhysicalStorageError
    /// after the others were tried. SyncError tells which keys failed; each
    /// error's text names the key and the operation that failed with its
    /// cause ("key k not written: write <folder>/.tmp-1-0: ENOSPC"). Every
    /// change fails (ESTALE) while the port folder's path names another folder
    /// than the one opened (StorageFolder::Sync), and is written by the first
    /// sync after it names that folder again; a removal is then not even
    /// tried, so that the folder keeps the value for when its path names it
    /// again (moved back, unmounted).
    void SyncToStorage();

    /// True when the folder opened holds a file of the key, whatever change
    /// of the key is pending.
    bool InFolder(const std::string& key) const;

    /// True while the key has a change that no sync has written yet.
    bool Pending(const std::string& key) const;

    /// Why the key's change is still pending after the last SyncToStorage;
    /// nullopt when that sync wrote it or it had no change.
    std::optional<ExceptionPhysicalStorageError> SyncError(const std::string& key) const;

    /// Moves the key's file, whatever it is, out of the key's way: renamed
    /// beside it (StorageFolder::KeepAside), never read or followed. Returns
    /// the new file name; throws ExceptionPhysicalStorageError when it cannot.
    /// A pending change of the key stays pending.
    std::string KeepAside(const std::string& key);

    /// True when a copy that KeepAside made of the key's file is in the
    /// folder (StorageFolder::HasKeptAside, which throws when it cannot tell).
    bool HasKeptAside(const std::string& key) const;

    /// The port's folder.
    const std::string& Folder() const noexcept { return m_folder.Path(); }

private:
    FolderLock m_lock;  // before the folder: opening it deletes temporary files
    StorageFolder m_folder;
    struct Change {
        std::string key;
        std::optional<std::string> value;  // nullopt: removed
    };
    std::map<std::string, Change> m_changes;                             // file name -> its change
    std::map<std::string, ExceptionPhysicalStorageError> m_sync_errors;  // file name -> last sync's failure
};

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_KEY_VALUE_STORAGE_H
