#ifndef ZUL_TEST_SUPPORT_FILE_SIZE_LIMIT_H
#define ZUL_TEST_SUPPORT_FILE_SIZE_LIMIT_H

#include <signal.h>
#include <sys/resource.h>

namespace test_support {

/// While it lives, no file of this process may grow beyond the given size: a
/// write past it fails with EFBIG, as on a full disk. Keep its scope to the
/// call under test, since it applies to every file the process writes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_previous_handler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previous_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    sighandler_t m_previous_handler;
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_FILE_SIZE_LIMIT_H
