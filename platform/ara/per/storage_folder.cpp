#include "ara/per/storage_folder.h"

#include "ara/per/error_name.h"
#include "ara/per/exception_physical_storage_error.h"
#include "posix/make_folders.h"
#include "posix/unique_fd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ara {
namespace per {
namespace {

constexpr std::size_t kMaxNameLength = 255;  // NAME_MAX of Linux file systems
constexpr char kTemporaryPrefix[] = ".tmp-";
constexpr int kTemporaryNameAttempts = 100;
constexpr int kKeepAsideAttempts = 100;
constexpr int kMaxRemovalDepth = 16;           // folders below a kept-aside folder that are emptied
constexpr std::size_t kReadChunk = 64 * 1024;  // bytes

std::mutex g_flush_mutex;
FolderFlush g_flush;  // empty: fsync(2)

int FlushFolder(int folder_fd) {
    FolderFlush flush;
    {
        std::lock_guard<std::mutex> lock(g_flush_mutex);
        flush = g_flush;
    }
    return flush ? flush(folder_fd) : ::fsync(folder_fd);
}

[[noreturn]] void ThrowError(const std::string& operation, const std::string& path, int error_number) {
    throw ExceptionPhysicalStorageError(operation + " " + path + ": " + ErrorName(error_number), error_number);
}

bool IsTemporaryName(const std::string& name) {
    return name.compare(0, sizeof(kTemporaryPrefix) - 1, kTemporaryPrefix) == 0;
}

/// The names in a folder, "." and ".." left out; 0 or the errno of the listing.
int ListNames(int folder_fd, std::vector<std::string>& names) {
    const int list_fd = ::dup(folder_fd);
    if (list_fd < 0) {
        return errno;
    }
    DIR* const listing = ::fdopendir(list_fd);
    if (listing == nullptr) {
        const int error_number = errno;
        ::close(list_fd);
        return error_number;
    }
    ::rewinddir(listing);  // the duplicate shares its position with the folder's descriptor
    int error_number = 0;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            error_number = errno;
            break;
        }
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    ::closedir(listing);
    return error_number;
}

/// Deletes an entry of a folder, a folder with all it holds; links are deleted,
/// never followed. Best effort: what cannot be deleted stays.
void RemoveEntry(int parent_fd, const std::string& name, int depth) {
    if (::unlinkat(parent_fd, name.c_str(), 0) == 0 || errno != EISDIR || depth > kMaxRemovalDepth) {
        return;
    }
    posix::UniqueFd folder(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> names;
    if (!folder.Valid() || ListNames(folder.Get(), names) != 0) {
        return;
    }
    for (const auto& inner : names) {
        RemoveEntry(folder.Get(), inner, depth + 1);
    }
    ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
}

const char* EntryKind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a device";
}

KvsType Refused(const std::string& reason) {
    return KvsType(KvsType::Status::kGeneralError, reason);
}

/// A file that may hold a good value but could not be read now.
KvsType Unread(const char* what, int error_number) {
    return KvsType(KvsType::Status::kPhysicalStorageError, std::string(what) + ": " + ErrorName(error_number),
                   error_number);
}

/// UTC with nanoseconds, fixed width, so that names sort by time.
std::string TimeStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    ::gmtime_r(&now.tv_sec, &parts);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof(text), "%Y%m%dT%H%M%S", &parts);
    std::snprintf(text + length, sizeof(text) - length, ".%09ldZ", static_cast<long>(now.tv_nsec));
    return text;
}

}  // namespace

void SetFolderFlush(FolderFlush flush) {
    std::lock_guard<std::mutex> lock(g_flush_mutex);
    g_flush = std::move(flush);
}

void MakeFolders(const std::string& path) {
    const posix::FolderFailure failure = posix::MakeFolders(path, 0700);
    if (failure.error_number == ENOTDIR) {
        throw ExceptionPhysicalStorageError(
            "storage folder " + path + " cannot be made: " + failure.path + " is no folder (ENOTDIR)", ENOTDIR);
    }
    if (failure.error_number != 0) {
        ThrowError("storage folder " + path + " cannot be made: " + failure.operation, failure.path,
                   failure.error_number);
    }
}

posix::UniqueFd OpenFolder(const std::string& path) {
    struct stat status {};
    // Before MakeFolders, which follows a link to a folder, and reports a
    // dangling one as a folder it cannot make.
    const bool linked = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    if (!linked) {
        MakeFolders(path);
    }
    posix::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (linked || (!folder.Valid() && errno == ELOOP)) {
        throw ExceptionPhysicalStorageError(
            "storage folder " + path + " is a symbolic link, which the storage never follows (ELOOP)", ELOOP);
    }
    if (!folder.Valid()) {
        ThrowError("open folder", path, errno);
    }
    return folder;
}

StorageFolder::StorageFolder(std::string path, std::size_t max_value_size)
    : m_path(std::move(path)), m_max_value_size(max_value_size) {
    if (m_path.empty()) {
        ThrowError("open folder", "\"\"", ENOENT);
    }
    posix::UniqueFd folder = OpenFolder(m_path);
    // Listing the folder also proves that it can be read.
    std::vector<std::string> names;
    if (const int error_number = ListNames(folder.Get(), names)) {
        ThrowError("read folder", m_path, error_number);
    }
    for (const auto& name : names) {
        if (IsTemporaryName(name)) {
            ::unlinkat(folder.Get(), name.c_str(), 0);  // best effort; never read as a value anyway
        }
    }
    struct stat status {};
    if (::fstat(folder.Get(), &status) != 0) {
        ThrowError("examine folder", m_path, errno);
    }
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_fd = std::move(folder);
}

std::string StorageFolder::EncodeName(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || (byte == '.' && i != 0);
        if (plain) {
            name += static_cast<char>(byte);
        } else {
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 0x0F];
        }
        if (name.size() > kMaxNameLength) {
            return {};
        }
    }
    return name;
}

bool StorageFolder::Contains(const std::string& name) const {
    struct stat status {};
    return ::fstatat(m_fd.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

KvsType StorageFolder::Read(const std::string& name) const {
    // O_NONBLOCK: a FIFO planted under the name must not block the reader.
    posix::UniqueFd file(posix::RetryOnEintr(
        [&] { return ::openat(m_fd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    struct stat status {};
    if (file.Get() < 0) {
        const int error_number = errno;
        if (error_number == ENOENT) {
            return KvsType(KvsType::Status::kNotFound);
        }
        // Looked up without a descriptor: a missing key stays missing when
        // none is left (EMFILE), and only an existing file is unread.
        if (::fstatat(m_fd.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? KvsType(KvsType::Status::kNotFound) : Unread("cannot be opened", error_number);
        }
        if (!S_ISREG(status.st_mode)) {
            return Refused(std::string(EntryKind(status.st_mode)) + ", not a file");
        }
        return Unread("cannot be opened", error_number);
    }
    if (::fstat(file.Get(), &status) != 0) {
        return Unread("cannot be examined", errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return Refused(std::string(EntryKind(status.st_mode)) + ", not a file");
    }
    std::string const too_big = "more than the " + std::to_string(m_max_value_size) + " bytes a value may hold";
    if (static_cast<unsigned long long>(status.st_size) > m_max_value_size) {
        return Refused(std::to_string(status.st_size) + " bytes, " + too_big);
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[kReadChunk];
    while (true) {
        const ssize_t count = posix::RetryOnEintr([&] { return ::read(file.Get(), chunk, sizeof(chunk)); });
        if (count < 0) {
            return Unread("read failed", errno);
        }
        if (count == 0) {
            return KvsType(std::move(bytes));
        }
        if (bytes.size() + static_cast<std::size_t>(count) > m_max_value_size) {
            return Refused("grew to " + too_big);
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
}

std::string StorageFolder::KeepAside(const std::string& name) {
    for (int attempt = 0; attempt < kKeepAsideAttempts; ++attempt) {
        std::string const aside = name + kKeptAsideMark + TimeStamp();
        // Never over an earlier copy; the renamed entry itself is not followed.
        if (::renameat2(m_fd.Get(), name.c_str(), m_fd.Get(), aside.c_str(), RENAME_NOREPLACE) == 0) {
            // Best effort: the entry has moved; the next sync flushes the folder again.
            ::fsync(m_fd.Get());
            DeleteOldKeptAsideCopies(name, aside);
            return aside;
        }
        if (errno != EEXIST) {
            ThrowError("keep aside", m_path + "/" + name, errno);
        }
    }
    ThrowError("keep aside", m_path + "/" + name, EEXIST);
}

bool StorageFolder::HasKeptAside(const std::string& name) const {
    std::vector<std::string> names;
    if (const int error_number = ListNames(m_fd.Get(), names)) {
        ThrowError("list", m_path, error_number);
    }
    std::string const prefix = name + kKeptAsideMark;
    return std::any_of(names.begin(), names.end(),
                       [&prefix](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; });
}

void StorageFolder::DeleteOldKeptAsideCopies(const std::string& name, const std::string& newest) {
    std::vector<std::string> names;
    ListNames(m_fd.Get(), names);  // best effort: an unlisted copy stays
    std::string const prefix = name + kKeptAsideMark;
    std::vector<std::string> copies;
    for (auto& entry : names) {
        // The copy just made stays even when the clock has been set back
        // since the others were named.
        if (entry.compare(0, prefix.size(), prefix) == 0 && entry != newest) {
            copies.push_back(std::move(entry));
        }
    }
    if (copies.size() < kKeptAsideCopies) {
        return;
    }
    std::sort(copies.begin(), copies.end(), std::greater<>());  // newest first
    for (auto copy = copies.begin() + (kKeptAsideCopies - 1); copy != copies.end(); ++copy) {
        RemoveEntry(m_fd.Get(), *copy, 0);
    }
}

int StorageFolder::CreateTemporaryFile(std::string& name) {
    static std::atomic<unsigned long> counter{0};
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        name = kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::openat(m_fd.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            ThrowError("create", m_path + "/" + name, errno);
        }
    }
    ThrowError("create temporary file in", m_path, EEXIST);
}

void StorageFolder::WriteAtomically(const std::string& name, const std::string& bytes) {
    std::string temporary;
    posix::UniqueFd file(CreateTemporaryFile(temporary));
    std::string const temporary_path = m_path + "/" + temporary;
    auto fail = [&](const char* operation, int error_number) {
        ::unlinkat(m_fd.Get(), temporary.c_str(), 0);
        ThrowError(operation, temporary_path, error_number);
    };

    if (const int error_number = posix::WriteAll(file.Get(), bytes.data(), bytes.size())) {
        fail("write", error_number);
    }
    if (::fsync(file.Get()) != 0) {
        fail("fsync", errno);
    }
    if (::close(file.Release()) != 0) {
        fail("close", errno);
    }
    if (::renameat(m_fd.Get(), temporary.c_str(), m_fd.Get(), name.c_str()) != 0) {
        const int error_number = errno;
        ::unlinkat(m_fd.Get(), temporary.c_str(), 0);
        ThrowError("rename to", m_path + "/" + name, error_number);
    }
}

void StorageFolder::Remove(const std::string& name) {
    if (::unlinkat(m_fd.Get(), name.c_str(), 0) != 0 && errno != ENOENT) {
        ThrowError("remove", m_path + "/" + name, errno);
    }
}

void StorageFolder::Sync() {
    if (FlushFolder(m_fd.Get()) != 0) {
        ThrowError("fsync folder", m_path, errno);
    }
    CheckNamed();
}

void StorageFolder::CheckNamed() const {
    // Written through the descriptor, the values reach the folder opened
    // whatever the path names now; the next start reads what the path names.
    struct stat named {};
    const bool exists = ::lstat(m_path.c_str(), &named) == 0;
    if (!exists && errno != ENOENT && errno != ENOTDIR) {
        ThrowError("examine folder", m_path, errno);
    }
    if (!exists || named.st_dev != m_device || named.st_ino != m_inode) {
        throw ExceptionPhysicalStorageError("storage folder " + m_path +
                                                " no longer names the folder written to (moved away, or a file system "
                                                "mounted over it or a parent since it was opened); the next start "
                                                "reads what it names now: " +
                                                ErrorName(ESTALE),
                                            ESTALE);
    }
}

}  // namespace per
}  // namespace ara
