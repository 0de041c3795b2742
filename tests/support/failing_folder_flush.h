#ifndef ZUL_TEST_SUPPORT_FAILING_FOLDER_FLUSH_H
#define ZUL_TEST_SUPPORT_FAILING_FOLDER_FLUSH_H

#include "ara/per/storage_folder.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace test_support {

/// A medium whose folder flushes fail, for as long as this object lives: the
/// first `failures` flushes of a storage folder fail with `error_number`, as
/// `strace -e inject=fsync:error=EIO:when=1` makes them; the later ones are
/// fsync(2) again. What was renamed or deleted before a failed flush stays
/// renamed or deleted, as in the page cache of a failing disk.
class FailingFolderFlush {
public:
    explicit FailingFolderFlush(int error_number = EIO, int failures = 1) : m_state(std::make_shared<State>()) {
        m_state->left = failures;
        ara::per::SetFolderFlush([state = m_state, error_number](int folder_fd) {
            ++state->calls;
            if (state->left.fetch_sub(1) > 0) {
                errno = error_number;
                return -1;
            }
            return ::fsync(folder_fd);
        });
    }
    ~FailingFolderFlush() { ara::per::SetFolderFlush({}); }
    FailingFolderFlush(const FailingFolderFlush&) = delete;
    FailingFolderFlush& operator=(const FailingFolderFlush&) = delete;

    /// Folder flushes so far, failed ones included.
    int Calls() const { return m_state->calls.load(); }

private:
    struct State {
        std::atomic<int> left{0};
        std::atomic<int> calls{0};
    };
    std::shared_ptr<State> m_state;
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_FAILING_FOLDER_FLUSH_H
