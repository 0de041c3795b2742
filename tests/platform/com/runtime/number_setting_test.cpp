/*
 * Tests how a numeric setting is read from the environment: `read_setting` gives the number for
 * plain decimal digits within range, the default when unset or empty, and nothing for any other
 * text; `check_settings` reports a refused value as one line on the stream it is given.
 */
#include "com/runtime/number_setting.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

using ac::com::runtime::Number_setting;

constexpr Number_setting k_setting{"ZUL_TEST_NUMBER_SETTING", 1, 256, 4};

// Empty is unset, as for every setting of the process.
TEST(NumberSettingTest, TakesWholeNumbersInItsRangeOnly) {
    struct Case {
        const char* text;
        std::optional<long> value;
    };
    // Leading zeros pass, but signs, spaces, hex, exponents, trailing characters and a number too
    // large for long are refused, as are 0 and 257 just outside the range.
    const Case cases[] = {
        {nullptr, 4}, {"1", 1},     {"256", 256}, {"007", 7},
        {"0", {}},    {"257", {}},  {"-1", {}},   {"", 4},
        {"zz", {}},   {" 5", {}},   {"5 ", {}},   {"+5", {}},
        {"5x", {}},   {"0x10", {}}, {"1e2", {}},  {"99999999999999999999999", {}},
    };
    for (const Case& c : cases) {
        if (c.text == nullptr) {
            unsetenv(k_setting.name);
        } else {
            setenv(k_setting.name, c.text, 1);
        }
        EXPECT_EQ(ac::com::runtime::read_setting(k_setting), c.value) << (c.text ? c.text : "unset");
    }
    // Leaves the variable unset so that later tests see the default.
    unsetenv(k_setting.name);
}

TEST(NumberSettingTest, ARefusedValueIsOneLineNamingTheSettingAndWhatItTakes) {
    std::ostringstream errors;
    setenv(k_setting.name, "zz", 1);
    EXPECT_FALSE(ac::com::runtime::check_settings({k_setting, ac::com::runtime::k_trace_level_setting}, errors));
    unsetenv(k_setting.name);
    EXPECT_EQ(errors.str(),
              "ZUL_TEST_NUMBER_SETTING=zz refused: ZUL_TEST_NUMBER_SETTING takes a whole number from 1 to 256 "
              "(unset: 4)\n");

    // With nothing refused, the check succeeds and writes nothing, not even a newline.
    std::ostringstream none;
    EXPECT_TRUE(ac::com::runtime::check_settings({k_setting}, none));
    EXPECT_EQ(none.str(), "");
}

}  // namespace
