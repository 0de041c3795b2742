/*
 * Checks FitsRecord, which tells whether a value fits the record encoding. A text may have at most
 * 65535 bytes, matching a two-byte length, and a list at most 255 items, matching a one-byte
 * count. A text list fits only if every item also fits.
 */
#include "BasicFunctions/model/record_limits.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace basic_functions {
namespace model {
namespace {

TEST(RecordLimitsTest, TextsUpTo65535Bytes) {
    EXPECT_TRUE(FitsRecord(std::string()));
    // Each limit is tested as a pair: the largest size that fits and one past it.
    EXPECT_TRUE(FitsRecord(std::string(65535, 'x')));
    EXPECT_FALSE(FitsRecord(std::string(65536, 'x')));
}

TEST(RecordLimitsTest, ListsUpTo255Items) {
    EXPECT_TRUE(FitsRecord(std::vector<long>()));
    EXPECT_TRUE(FitsRecord(std::vector<long>(255, 1)));
    EXPECT_FALSE(FitsRecord(std::vector<long>(256, 1)));
    EXPECT_TRUE(FitsRecord(std::vector<std::string>(255, "off")));
    EXPECT_FALSE(FitsRecord(std::vector<std::string>(256, "off")));
}

TEST(RecordLimitsTest, TextListsCheckEveryItem) {
    std::vector<std::string> texts{"a", std::string(65535, 'x')};
    EXPECT_TRUE(FitsRecord(texts));
    // One oversized item makes the whole list fail, even though the count is small.
    texts.push_back(std::string(65536, 'x'));
    EXPECT_FALSE(FitsRecord(texts));
}

}  // namespace
}  // namespace model
}  // namespace basic_functions
