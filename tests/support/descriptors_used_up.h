#ifndef ZUL_TEST_SUPPORT_DESCRIPTORS_USED_UP_H
#define ZUL_TEST_SUPPORT_DESCRIPTORS_USED_UP_H

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace test_support {

/// While it lives, every descriptor this process may open is taken: an open
/// fails with EMFILE, as in a process flooded with connections. Keep its scope
/// to the call under test, since it applies to every thread of the process.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        ::getrlimit(RLIMIT_NOFILE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, kLimit);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
            m_taken.push_back(fd);
        }
    }
    ~DescriptorsUsedUp() {
        for (const int fd : m_taken) {
            ::close(fd);
        }
        ::setrlimit(RLIMIT_NOFILE, &m_previous);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    static constexpr rlim_t kLimit = 1024;  // so that taking them all stays quick
    rlimit m_previous{};
    std::vector<int> m_taken;
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_DESCRIPTORS_USED_UP_H
