#ifndef ARA_PER_STORAGE_FOLDER_H
#define ARA_PER_STORAGE_FOLDER_H

#include "ara/per/kvs_type.h"
#include "posix/unique_fd.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace ara {
namespace per {

/// Largest value kept in one file unless the storage's owner sets a smaller
/// bound: 64 MiB. A bigger file is no value of ours.
constexpr std::size_t kMaxValueSize = std::size_t{64} * 1024 * 1024;
/// How many refused files of one name KeepAside keeps; older ones are deleted.
constexpr std::size_t kKeptAsideCopies = 3;
/// What a kept-aside copy's name adds to the file name, before its time stamp.
constexpr char kKeptAsideMark[] = ".damaged-";

/// How a folder's renames and deletions are made durable (StorageFolder::Sync):
/// 0, or -1 with errno set. fsync(2) unless another is installed, which is how
/// a test stands in for a medium that fails; an empty function puts fsync(2)
/// back. Process-wide; the installed one may be called from any thread.
using FolderFlush = std::function<int(int folder_fd)>;
void SetFolderFlush(FolderFlush flush);

/// mkdir -p with mode 0700 for the folders it creates, each made durable in
/// its parent (posix::MakeFolders). Throws
/// ExceptionPhysicalStorageError when one cannot be created.
void MakeFolders(const std::string& path);

/// MakeFolders, then opens the folder. Links above it are followed; the
/// folder itself must be none, so that no value is kept outside the folder
/// named. Throws ExceptionPhysicalStorageError when the folder is a symbolic
/// link (ELOOP) or cannot be created or opened.
posix::UniqueFd OpenFolder(const std::string& path);

/// One folder of regular files, each holding exactly one value's bytes.
/// Every file is reached through the folder's open descriptor, never through
/// a path, and no symbolic link in it is followed, so no file name can lead
/// outside the folder and a folder renamed while open stays the one in use;
/// Sync then fails, since the next opening of the path reads another folder.
/// Readers (const members) may run together; writers need exclusive access.
class StorageFolder {
public:
    /// Creates the folder and missing parents (mode 0700), opens it and deletes
    /// temporary files left behind by an interrupted write. Values are at most
    /// `max_value_size` bytes. Throws ExceptionPhysicalStorageError when the
    /// folder is a symbolic link or cannot be created, opened or listed.
    explicit StorageFolder(std::string path, std::size_t max_value_size = kMaxValueSize);
    StorageFolder(const StorageFolder&) = delete;
    StorageFolder& operator=(const StorageFolder&) = delete;

    const std::string& Path() const noexcept { return m_path; }

    /// The file name for an arbitrary text: letters, digits, "_", "-" and "."
    /// (except a leading one) stay, every other byte becomes "%XX". So names
    /// never contain "/", are never "." or "..", and never collide with the
    /// temporary files (which start with "."). Empty when the text is empty or
    /// its name would be longer than a file name may be.
    static std::string EncodeName(const std::string& text);

    /// True when a regular file of that name exists.
    bool Contains(const std::string& name) const;

    /// The file's bytes; kNotFound when there is no such file, kGeneralError
    /// with the reason when it is no regular file of at most the folder's
    /// largest value size, kPhysicalStorageError with the reason and errno
    /// when it exists but cannot be opened or read now (EMFILE, ENOMEM, EIO;
    /// EINTR is retried). Never reads more than that size into memory.
    KvsType Read(const std::string& name) const;

    /// Renames whatever sits under the name (file, folder, link, FIFO) beside
    /// it, to the name followed by kKeptAsideMark and the UTC time, flushes
    /// the folder, and deletes all but the newest kKeptAsideCopies such copies
    /// of the name (a folder with what it holds, a link but not its target);
    /// the new copy counts as the newest whatever its time stamp. Returns the
    /// new name; throws ExceptionPhysicalStorageError when the entry cannot be
    /// renamed.
    std::string KeepAside(const std::string& name);

    /// True when a copy that KeepAside made of the name is in the folder,
    /// whatever it is. Throws ExceptionPhysicalStorageError when the folder
    /// cannot be listed (no descriptor left, say): none found is no answer then.
    bool HasKeptAside(const std::string& name) const;

    std::size_t MaxValueSize() const noexcept { return m_max_value_size; }

    /// Replaces the file's content in one step: a temporary file in this folder
    /// is written and flushed, then renamed over the name. A failure leaves the
    /// previous file untouched and throws ExceptionPhysicalStorageError.
    void WriteAtomically(const std::string& name, const std::string& bytes);

    /// Deletes the file; a missing file is no error.
    void Remove(const std::string& name);

    /// Makes the renames and deletions so far durable (fsync of the folder,
    /// SetFolderFlush), then checks that the path still names this folder
    /// (CheckNamed). Throws ExceptionPhysicalStorageError when either fails.
    void Sync();

    /// Checks that the path still names this folder (same device and inode,
    /// the last step not followed). Throws ExceptionPhysicalStorageError
    /// otherwise: ESTALE, naming the path, when the folder was moved away or
    /// a file system was mounted over it or a parent since it was opened, so
    /// that what is written here is not what the next opening of the path
    /// reads.
    void CheckNamed() const;

private:
    int CreateTemporaryFile(std::string& name);
    void DeleteOldKeptAsideCopies(const std::string& name, const std::string& newest);

    std::string m_path;
    std::size_t m_max_value_size;
    posix::UniqueFd m_fd;
    dev_t m_device{};  // of the folder opened
    ino_t m_inode{};
};

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_STORAGE_FOLDER_H
