// Skips for skips_check (tests/skips_check_test.py), which runs them with and
// without CI set, against the project's list of skips and one of its own:
// one for a reason nowhere listed, one for a listed reason, one with text
// before a listed reason, disabled tests, and a test that passes.
#include <gtest/gtest.h>

TEST(SkipPlant, Unlisted) {
    GTEST_SKIP() << "the plant's own reason";
}

TEST(SkipPlant, Listed) {
    GTEST_SKIP() << "a raw socket needs root";
}

TEST(SkipPlant, AfterWhatItSkips) {
    GTEST_SKIP() << "counting: a raw socket needs root";
}

TEST(SkipPlant, DISABLED_FlakyOnCi) {
    FAIL() << "disabled, never run";
}

TEST(DISABLED_SkipPlantSuite, Flaky) {
    FAIL() << "disabled, never run";
}

TEST(SkipPlant, Passes) {
    SUCCEED();
}
