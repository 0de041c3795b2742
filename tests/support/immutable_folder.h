#ifndef ZUL_TEST_SUPPORT_IMMUTABLE_FOLDER_H
#define ZUL_TEST_SUPPORT_IMMUTABLE_FOLDER_H

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace test_support {

/// Makes a folder immutable for as long as this object lives: no entry is
/// added to it, removed from it or renamed in it (EPERM), so that the
/// storage's writes and removals there fail while what is stored stays
/// readable, as on a file system remounted read-only. Applied() is false
/// where the file system or the user cannot set the flag (tmpfs, no root):
/// a test then skips.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_applied = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFolder() { Release(); }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool Applied() const { return m_applied; }

    /// Makes the folder writable again, before the end of the scope.
    void Release() {
        int flags = 0;
        if (m_applied && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        m_applied = false;
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
    bool m_applied{false};
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_IMMUTABLE_FOLDER_H
