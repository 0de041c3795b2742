#ifndef ARA_PER_FOLDER_LOCK_H
#define ARA_PER_FOLDER_LOCK_H

#include <chrono>
#include <memory>
#include <string>

namespace ara {
namespace per {

/// How long a storage waits for another process to let go of its folder: a
/// restart may overlap the old process's exit save.
constexpr std::chrono::milliseconds kFolderLockWait{5000};

/// Exclusive use of a storage folder by this process (flock on the folder), so
/// that two processes never share one folder and delete each other's temporary
/// files. Objects of one process on the same folder share the lock; it is
/// released when the last of them goes.
class FolderLock {
public:
    /// Creates the folder when missing (mode 0700), then takes the lock, trying
    /// again until `wait` has passed. Throws ExceptionPhysicalStorageError when
    /// the folder is a symbolic link or cannot be created or opened, and,
    /// naming the folder, when another process still holds it after the wait.
    explicit FolderLock(const std::string& folder, std::chrono::milliseconds wait = kFolderLockWait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// The lock of one folder, shared by this process's objects on it.
    struct Held;

private:
    std::shared_ptr<Held> m_held;
};

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_FOLDER_LOCK_H
