// Skips for skips_check (tests/skips_check_test.py), which runs them with and
// without CI set: one for a reason nowhere listed, one for a listed reason
// as it stands and after what it skips, and a test that passes.
#include <gtest/gtest.h>

TEST(SkipPlant, Unlisted) {
    GTEST_SKIP() << "the plant's own reason";
}

TEST(SkipPlant, Listed) {
    GTEST_SKIP() << "a raw socket needs root";
}

TEST(SkipPlant, ListedAfterWhatItSkips) {
    GTEST_SKIP() << "counting: a raw socket needs root";
}

TEST(SkipPlant, Passes) {
    SUCCEED();
}
