#include "ara/per/storage_folder.h"

#include "ara/per/error_name.h"
#include "ara/per/exception_physical_storage_error.h"
#include "posix/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ara {
namespace per {
namespace {

constexpr std::size_t kMaxNameLength = 255;  // NAME_MAX of Linux file systems
constexpr char kTemporaryPrefix[] = ".tmp-";
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kReadChunk = 64 * 1024;  // bytes

[[noreturn]] void ThrowError(const std::string& operation, const std::string& path, int error_number) {
    throw ExceptionPhysicalStorageError(operation + " " + path + ": " + ErrorName(error_number), error_number);
}

bool IsTemporaryName(const char* name) {
    return std::char_traits<char>::compare(name, kTemporaryPrefix, sizeof(kTemporaryPrefix) - 1) == 0;
}

}  // namespace

void MakeFolders(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string const prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            ThrowError("create folder", prefix, errno);
        }
        if (end == std::string::npos) {
            return;
        }
    }
}

StorageFolder::StorageFolder(std::string path) : m_path(std::move(path)) {
    if (m_path.empty()) {
        ThrowError("open folder", "\"\"", ENOENT);
    }
    MakeFolders(m_path);
    posix::UniqueFd folder(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        ThrowError("open folder", m_path, errno);
    }

    // Listing the folder also proves that it can be read.
    const int list_fd = ::dup(folder.Get());
    if (list_fd < 0) {
        ThrowError("read folder", m_path, errno);
    }
    DIR* const listing = ::fdopendir(list_fd);
    if (listing == nullptr) {
        const int error_number = errno;
        ::close(list_fd);
        ThrowError("read folder", m_path, error_number);
    }
    int read_error = 0;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            read_error = errno;
            break;
        }
        if (IsTemporaryName(entry->d_name)) {
            ::unlinkat(folder.Get(), entry->d_name, 0);  // best effort; never read as a value anyway
        }
    }
    ::closedir(listing);
    if (read_error != 0) {
        ThrowError("read folder", m_path, read_error);
    }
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
    posix::UniqueFd file(::openat(m_fd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        return KvsType(errno == ENOENT ? KvsType::Status::kNotFound : KvsType::Status::kGeneralError);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<unsigned long long>(status.st_size) > kMaxValueSize) {
        return KvsType(KvsType::Status::kGeneralError);
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[kReadChunk];
    while (true) {
        const ssize_t count = posix::RetryOnEintr([&] { return ::read(file.Get(), chunk, sizeof(chunk)); });
        if (count < 0 || bytes.size() + static_cast<std::size_t>(count) > kMaxValueSize) {
            return KvsType(KvsType::Status::kGeneralError);
        }
        if (count == 0) {
            return KvsType(std::move(bytes));
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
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
    if (::fsync(m_fd.Get()) != 0) {
        ThrowError("fsync folder", m_path, errno);
    }
}

}  // namespace per
}  // namespace ara
