#ifndef POSIX_MAKE_FOLDERS_H
#define POSIX_MAKE_FOLDERS_H

#include "posix/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace posix {

/// Why MakeFolders stopped; error_number 0 when it did not.
struct FolderFailure {
    int error_number{0};
    const char* operation{""};  // "mkdir", or "fsync" of the parent of a folder made
    std::string path;           // the part that is no folder (ENOTDIR), or the one the operation failed on
};

/// The folder holding `path`'s last part: "." for a bare name.
inline std::string ParentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// Makes the new entry of `folder` durable, as a file's fsync does not.
inline int SyncFolder(const std::string& folder) {
    UniqueFd fd(RetryOnEintr([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!fd.Valid() || ::fsync(fd.Get()) != 0) {
        return errno;
    }
    return 0;
}

/// mkdir -p: makes every missing folder of `path` with `mode`; folders that
/// exist stay as they are. Each folder made is made durable at once (fsync of
/// its parent), so that a power loss cannot take a folder, and what a later
/// sync wrote into it, after that sync returned. Stops at the first part that
/// is not a folder and cannot be made one (ENOTDIR when it is a file), or
/// whose parent cannot be synced.
inline FolderFailure MakeFolders(const std::string& path, mode_t mode) {
    for (std::string::size_type end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string const prefix = path.substr(0, end);
        if (!prefix.empty() && prefix.back() != '/') {
            if (::mkdir(prefix.c_str(), mode) == 0) {
                if (const int error_number = SyncFolder(ParentFolder(prefix))) {
                    return {error_number, "fsync", ParentFolder(prefix)};
                }
            } else {
                int error_number = errno;
                struct stat status {};
                if (error_number == EEXIST) {
                    // stat follows a link to a folder, as every later open does.
                    error_number = ::stat(prefix.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
                }
                if (error_number != 0) {
                    return {error_number, "mkdir", prefix};
                }
            }
        }
        if (end == std::string::npos) {
            return {};
        }
    }
}

}  // namespace posix

#endif  // POSIX_MAKE_FOLDERS_H
