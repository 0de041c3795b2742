#ifndef POSIX_MAKE_FOLDERS_H
#define POSIX_MAKE_FOLDERS_H

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace posix {

/// mkdir -p: makes every missing folder of `path` with `mode`; folders that
/// exist stay as they are. Returns 0, or the errno of the first part that is
/// not a folder and cannot be made one (ENOTDIR when it is a file), with that
/// part's path in `failed`.
inline int MakeFolders(const std::string& path, mode_t mode, std::string& failed) {
    for (std::string::size_type end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string const prefix = path.substr(0, end);
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), mode) != 0) {
            int error_number = errno;
            struct stat status {};
            if (error_number == EEXIST) {
                // stat follows a link to a folder, as every later open does.
                error_number = ::stat(prefix.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
            }
            if (error_number != 0) {
                failed = prefix;
                return error_number;
            }
        }
        if (end == std::string::npos) {
            return 0;
        }
    }
}

}  // namespace posix

#endif  // POSIX_MAKE_FOLDERS_H
