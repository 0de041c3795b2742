#ifndef ZUL_TEST_SUPPORT_TEMPORARY_PATH_H
#define ZUL_TEST_SUPPORT_TEMPORARY_PATH_H

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace test_support {

/// A path in the test folder that no other test process uses: CTest runs the
/// cases of one program as parallel processes, and one of them removing a
/// shared file would leave another on its defaults.
inline std::string TemporaryPath(const std::string& name) {
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_TEMPORARY_PATH_H
