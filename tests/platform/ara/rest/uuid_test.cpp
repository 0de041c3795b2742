/*
 * Tests Uuid: the nil default, random version 4 values, name-based version 5 values, parsing of
 * the 36-character text form, and ordering. IsCanonical checks the lowercase 8-4-4-4-12 form that
 * ToString produces for any value not parsed from text. A parsed Uuid remembers the case of its
 * text for ToString, while equality and ordering compare only its bytes.
 */
#include "ara/rest/uuid.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using ara::rest::Uuid;

// 8-4-4-4-12 lowercase hexadecimal digits.
bool IsCanonical(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dashes sit at offsets 8, 13, 18 and 23, right after the digit groups of 8, 4, 4 and 4;
        // every other position must be a lowercase hex digit.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

TEST(UuidTest, DefaultIsNil) {
    const Uuid nil;
    EXPECT_TRUE(nil.IsNil());
    EXPECT_EQ(nil.ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(nil.GetVersion(), 0);
}

TEST(UuidTest, MakeV4IsRandomVersion4WithRfcVariant) {
    std::set<std::string> seen;
    // Each of a hundred values is checked for form, version and variant, and the set confirms that
    // no two of them repeat.
    for (int i = 0; i < 100; ++i) {
        const Uuid uuid = Uuid::MakeV4();
        const std::string text = uuid.ToString();
        EXPECT_TRUE(IsCanonical(text)) << text;
        EXPECT_EQ(uuid.GetVersion(), 4);
        // The top two bits of byte 8 must read binary 10, which is the RFC 4122 variant.
        EXPECT_EQ(uuid.GetBytes()[8] & 0xc0, 0x80) << "RFC 4122 variant";
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UuidTest, MakeV5MatchesUrlNamespaceVectors) {
    // Reference values from an independent RFC 4122 implementation.
    const struct {
        std::string name;
        const char* uuid;
    } cases[] = {
        {"/ChargingManagementExtended/chargingProfiles", "0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa0"},
        {"", "1b4db7eb-4057-5ddf-91e0-36dec72071f5"},
        {std::string("a\0b", 3), "7881dd1e-3474-5a4c-847c-b4137040609a"},
    };
    // MakeV5 is deterministic. The names include an empty one and one with an embedded NUL, which
    // must be hashed at its full length of 3.
    for (const auto& c : cases) {
        const Uuid uuid = Uuid::MakeV5(c.name);
        EXPECT_EQ(uuid.ToString(), c.uuid);
        EXPECT_EQ(uuid.GetVersion(), 5);
        EXPECT_EQ(Uuid::MakeV5(c.name), uuid) << "same name, same UUID";
    }
}

TEST(UuidTest, TextRoundTripsExactly) {
    const std::string text = Uuid::MakeV4().ToString();
    EXPECT_EQ(Uuid(text).ToString(), text);
    EXPECT_EQ(Uuid(text), Uuid(text));
}

TEST(UuidTest, ParseKeepsTheCaseOfTheTextAndComparesTheBytes) {
    const Uuid lower("0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa0");
    // The texts are all upper case, mixed case, and lower case with the last digit changed.
    // ToString returns each text as given, but a Uuid rebuilt from the bytes prints in lower case.
    for (const std::string text : {"0C8D3BC8-807F-58EA-B0FB-3CADB3C7AAA0", "0c8D3bC8-807f-58EA-b0fB-3CaDb3c7AaA0",
                                   "0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaaF"}) {
        const auto parsed = Uuid::Parse(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(parsed->ToString(), text);
        EXPECT_TRUE(IsCanonical(Uuid(parsed->GetBytes()).ToString())) << "made from bytes: lower case";
    }
    // Case alone does not change the bytes, so the upper-case text equals the lower-case one and
    // neither orders before the other; the final F changes the last byte, so that text differs.
    EXPECT_EQ(*Uuid::Parse("0C8D3BC8-807F-58EA-B0FB-3CADB3C7AAA0"), lower);
    EXPECT_NE(*Uuid::Parse("0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaaF"), lower);
    EXPECT_FALSE(*Uuid::Parse("0C8D3BC8-807F-58EA-B0FB-3CADB3C7AAA0") < lower);
    EXPECT_FALSE(lower < *Uuid::Parse("0C8D3BC8-807F-58EA-B0FB-3CADB3C7AAA0"));
}

TEST(UuidTest, ParseRefusesEveryOtherText) {
    // Texts one character short or long, a wrong separator, a non-hex digit, a leading space and a
    // trailing NUL all fail: Parse returns nothing, while the constructor throws invalid_argument.
    const std::string bad[] = {
        "",
        "ab",
        "0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa",    // 35 characters
        "0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa00",  // 37 characters
        "0c8d3bc8x807f-58ea-b0fb-3cadb3c7aaa0",   // separator
        "0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaag",   // digit
        " c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa0",
        std::string("0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa\0", 36),
    };
    for (const std::string& text : bad) {
        EXPECT_FALSE(Uuid::Parse(text).has_value()) << text;
        EXPECT_THROW(Uuid{text}, std::invalid_argument) << text;
    }
}

TEST(UuidTest, OrderingFollowsBytes) {
    // The differing leading digit outweighs the differing last one, so ordering starts from the
    // first byte.
    const Uuid low(std::string("00000000-0000-0000-0000-000000000001"));
    const Uuid high(std::string("10000000-0000-0000-0000-000000000000"));
    EXPECT_LT(low, high);
    EXPECT_NE(low, high);
    EXPECT_FALSE(high < low);
}

}  // namespace
