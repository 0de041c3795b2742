#ifndef ARA_PER_STORAGE_FOLDER_H
#define ARA_PER_STORAGE_FOLDER_H

#include "ara/per/kvs_type.h"
#include "posix/unique_fd.h"

#include <cstddef>
#include <string>

namespace ara {
namespace per {

/// Largest value kept in one file: 64 MiB. A bigger file is no value of ours.
constexpr std::size_t kMaxValueSize = std::size_t{64} * 1024 * 1024;

/// mkdir -p with mode 0700 for the folders it creates. Throws
/// ExceptionPhysicalStorageError when one cannot be created.
void MakeFolders(const std::string& path);

/// One folder of regular files, each holding exactly one value's bytes.
/// Every file is reached through the folder's open descriptor, never through
/// a path, so no file name can lead outside the folder and a folder renamed
/// while open stays the one in use. Readers (const members) may run together;
/// writers need exclusive access.
class StorageFolder {
public:
    /// Creates the folder and missing parents (mode 0700), opens it and deletes
    /// temporary files left behind by an interrupted write. Throws
    /// ExceptionPhysicalStorageError when the folder cannot be created, opened
    /// or listed.
    explicit StorageFolder(std::string path);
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
    /// when it cannot be read or is no regular file of at most kMaxValueSize.
    KvsType Read(const std::string& name) const;

    /// Replaces the file's content in one step: a temporary file in this folder
    /// is written and flushed, then renamed over the name. A failure leaves the
    /// previous file untouched and throws ExceptionPhysicalStorageError.
    void WriteAtomically(const std::string& name, const std::string& bytes);

    /// Deletes the file; a missing file is no error.
    void Remove(const std::string& name);

    /// Makes the renames and deletions so far durable (fsync of the folder).
    void Sync();

private:
    int CreateTemporaryFile(std::string& name);

    std::string m_path;
    posix::UniqueFd m_fd;
};

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_STORAGE_FOLDER_H
