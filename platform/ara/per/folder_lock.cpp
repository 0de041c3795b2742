#include "ara/per/folder_lock.h"

#include "ara/per/error_name.h"
#include "ara/per/exception_physical_storage_error.h"
#include "ara/per/storage_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ara {
namespace per {

/// One locked folder of this process: the descriptor that holds the flock.
struct FolderLock::Held {
    explicit Held(int descriptor) : fd(descriptor) {}
    ~Held() { ::close(fd); }  // drops the lock
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    int fd;
    std::pair<dev_t, ino_t> id{};
};

namespace {

constexpr std::chrono::milliseconds kRetryInterval{50};

using FolderId = std::pair<dev_t, ino_t>;

std::mutex g_mutex;
// Folders locked by this process; flock would also shut out a second
// descriptor of the same process.
std::map<FolderId, std::weak_ptr<FolderLock::Held>> g_held;

}  // namespace

FolderLock::FolderLock(const std::string& folder, std::chrono::milliseconds wait) {
    auto held = std::make_shared<Held>(OpenFolder(folder).Release());
    const int fd = held->fd;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error_number = errno;
        throw ExceptionPhysicalStorageError("stat folder " + folder + ": " + ErrorName(error_number), error_number);
    }
    const FolderId id{status.st_dev, status.st_ino};
    held->id = id;

    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock<std::mutex> lock(g_mutex);
    for (;;) {
        if (auto shared = g_held[id].lock()) {
            m_held = std::move(shared);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            g_held[id] = held;
            m_held = std::move(held);
            return;
        }
        const int error_number = errno;
        if (error_number != EWOULDBLOCK && error_number != EINTR) {
            throw ExceptionPhysicalStorageError("lock folder " + folder + ": " + ErrorName(error_number), error_number);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw ExceptionPhysicalStorageError("storage folder " + folder + " is in use by another process (waited " +
                                                    std::to_string(wait.count()) +
                                                    " ms); only one process may use it at a time",
                                                EWOULDBLOCK);
        }
        lock.unlock();
        std::this_thread::sleep_for(kRetryInterval);
        lock.lock();
    }
}

FolderLock::~FolderLock() {
    std::lock_guard<std::mutex> lock(g_mutex);
    const FolderId id = m_held->id;
    m_held.reset();
    const auto entry = g_held.find(id);
    if (entry != g_held.end() && entry->second.expired()) {
        g_held.erase(entry);
    }
}

}  // namespace per
}  // namespace ara
