/*
 * Checks the Schema primitives through SampleSchema: Append writes values into an OutputStream and
 * the Extract methods read them back from an InputStream. Integers are big-endian, and a double is
 * its IEEE 754 bytes in little-endian order. A string is a two-byte length followed by its bytes,
 * and a list is a one-byte count followed by its items. Append returns false past the limits: it
 * writes nothing for an oversized single value and stops mid-list at a failing item. Each Extract
 * returns a value with a success flag, which is false when the data ends early.
 */
#include "BasicFunctions/model/schema.h"

#include "support/sample_schema.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using basic_functions::model::serialize::InputStream;
using basic_functions::model::serialize::OutputStream;
using test_support::SampleSchema;

class SchemaTest : public ::testing::Test {
protected:
    // Returns whatever Append wrote and checks its result against expected_ok, so failure cases
    // can inspect the partial output too.
    template <typename Value>
    std::string Written(const Value& value, bool expected_ok = true) {
        OutputStream out;
        EXPECT_EQ(schema.Append(value, out), expected_ok);
        return out.Bytes();
    }

    template <typename Read>
    static auto Extracted(const std::string& bytes, Read read) {
        InputStream in(bytes);
        return read(in);
    }

    SampleSchema schema;
};

TEST_F(SchemaTest, EncodingsByteForByte) {
    using namespace std::string_literals;
    EXPECT_EQ(Written(false), "\x00"s);
    EXPECT_EQ(Written(true), "\x01"s);
    EXPECT_EQ(Written(static_cast<unsigned char>(0xfe)), "\xfe"s);
    EXPECT_EQ(Written(static_cast<unsigned short>(0x1234)), "\x12\x34"s);
    // 300 is 0x012c, which lands in the last two of the eight big-endian bytes.
    EXPECT_EQ(Written(300L), "\x00\x00\x00\x00\x00\x00\x01\x2c"s);
    // -1 in two's complement makes all eight bytes 0xff.
    EXPECT_EQ(Written(-1L), std::string(8, '\xff'));
    // 1.0 is 0x3ff0000000000000, and little-endian order puts f0 3f last.
    EXPECT_EQ(Written(1.0), "\x00\x00\x00\x00\x00\x00\xf0\x3f"s) << "little-endian IEEE 754";
    EXPECT_EQ(Written(std::string("ab")),
              "\x00\x02"
              "ab"s);
    // An empty string still writes its two-byte zero length, while an empty list writes only its
    // zero count.
    EXPECT_EQ(Written(std::string()), "\x00\x00"s);
    EXPECT_EQ(Written(std::vector<std::string>()), "\x00"s);
    // Count 2, then "a" with length 1, then the empty string as a bare zero length.
    EXPECT_EQ(Written(std::vector<std::string>{"a", ""}),
              "\x02\x00\x01"
              "a\x00\x00"s);
    // Count 1, then -2 as eight bytes ending in fe.
    EXPECT_EQ(Written(std::vector<long>{-2}), "\x01\xff\xff\xff\xff\xff\xff\xff\xfe"s);
}

TEST_F(SchemaTest, StringLimitIs65535Bytes) {
    EXPECT_EQ(Written(std::string(65535, 'x')).size(), 2u + 65535u);
    // A length of 65535 fills both length bytes with ff.
    EXPECT_EQ(Written(std::string(65535, 'x')).substr(0, 2), "\xff\xff");
    // The length is checked before anything is written, so a failed Append leaves the stream
    // empty.
    EXPECT_EQ(Written(std::string(65536, 'x'), false), "") << "nothing written";
}

TEST_F(SchemaTest, ListLimitIs255Items) {
    EXPECT_EQ(Written(std::vector<std::string>(255, "")).size(), 1u + 255u * 2u);
    // 256 items would need a count larger than one byte.
    EXPECT_EQ(Written(std::vector<std::string>(256, ""), false), "");
    EXPECT_EQ(Written(std::vector<long>(255, 7L)).size(), 1u + 255u * 8u);
    EXPECT_EQ(Written(std::vector<long>(256, 7L), false), "");
}

TEST_F(SchemaTest, ListStopsAtTheFirstItemThatFails) {
    const std::vector<std::string> items{"a", "b", std::string(65536, 'x'), "d"};
    // The count byte 4 and the first two items stay written; the third item fails, so "d" is never
    // reached. The explicit length 7 keeps the NUL bytes.
    EXPECT_EQ(Written(items, false), std::string("\x04\x00\x01"
                                                 "a\x00\x01"
                                                 "b",
                                                 7));
}

TEST_F(SchemaTest, ValuesReadBackUnchanged) {
    OutputStream out;
    // The extremes of long are included; min has no positive counterpart.
    const long longs[] = {0, 1, -1, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()};
    const double doubles[] = {
        0.0, -0.0, 1.5, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
    for (const long v : longs) {
        schema.Append(v, out);
    }
    for (const double v : doubles) {
        schema.Append(v, out);
    }
    schema.Append(static_cast<unsigned short>(65535), out);
    schema.Append(std::string("\0\xff", 2), out);
    schema.Append(std::vector<std::string>{"x", "yz"}, out);
    schema.Append(std::vector<long>{5, -5}, out);

    InputStream in(out.Bytes());
    for (const long v : longs) {
        EXPECT_EQ(schema.ExtractInt64(in), std::make_pair(v, true));
    }
    for (const double v : doubles) {
        const auto read = schema.ExtractDouble(in);
        EXPECT_TRUE(read.second);
        EXPECT_EQ(read.first, v);
        EXPECT_EQ(std::signbit(read.first), std::signbit(v));
    }
    EXPECT_EQ(schema.ExtractUInt16(in), std::make_pair(static_cast<unsigned short>(65535), true));
    EXPECT_EQ(schema.ExtractString(in), std::make_pair(std::string("\0\xff", 2), true));
    EXPECT_EQ(schema.ExtractStringArray(in), std::make_pair(std::vector<std::string>{"x", "yz"}, true));
    EXPECT_EQ(schema.ExtractIntegerArray(in), std::make_pair(std::vector<long>{5, -5}, true));
    // Every written byte was consumed, so no reader took fewer bytes than its writer wrote.
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(SchemaTest, AnyNonZeroByteIsTrue) {
    // The bytes are 0x07, 0x00 and 0xff, so any nonzero byte reads as true. A fourth read on the
    // used-up stream reports failure with value false.
    const std::string bytes("\x07\x00\xff", 3);
    InputStream in(bytes);
    EXPECT_EQ(schema.ExtractBool(in), std::make_pair(true, true));
    EXPECT_EQ(schema.ExtractBool(in), std::make_pair(false, true));
    EXPECT_EQ(schema.ExtractBool(in), std::make_pair(true, true));
    EXPECT_EQ(schema.ExtractBool(in), std::make_pair(false, false));
}

// Each input is too short for its reader.
TEST_F(SchemaTest, ExtractFailsWhenTheDataEndsEarly) {
    using namespace std::string_literals;
    const std::string empty;
    EXPECT_FALSE(Extracted(empty, [&](InputStream& in) { return schema.ExtractByte(in).second; }));
    // Each reader gets one byte less than it needs: one byte for a two-byte reader, seven for the
    // eight-byte ones.
    EXPECT_FALSE(Extracted("\x01"s, [&](InputStream& in) { return schema.ExtractUInt16(in).second; }));
    EXPECT_FALSE(Extracted(std::string(7, 0), [&](InputStream& in) { return schema.ExtractInt64(in).second; }));
    EXPECT_FALSE(Extracted(std::string(7, 0), [&](InputStream& in) { return schema.ExtractDouble(in).second; }));
    // One byte cannot hold the string's two-byte length.
    EXPECT_FALSE(Extracted("\x00"s, [&](InputStream& in) { return schema.ExtractString(in).second; }));
    // The length promises 65535 bytes but only three follow, so the length is checked against the
    // remaining data.
    EXPECT_FALSE(
        Extracted("\xff\xff"
                  "abc"s,
                  [&](InputStream& in) { return schema.ExtractString(in).second; }));
    EXPECT_FALSE(Extracted(empty, [&](InputStream& in) { return schema.ExtractStringArray(in).second; }));
    // The count is 2, but only one empty string follows.
    EXPECT_FALSE(Extracted("\x02\x00\x00"s, [&](InputStream& in) { return schema.ExtractStringArray(in).second; }));
    // The count is 1, with only one of the integer's eight bytes present.
    EXPECT_FALSE(Extracted("\x01\x00"s, [&](InputStream& in) { return schema.ExtractIntegerArray(in).second; }));

    // A zero-length string and a zero-count list succeed on exactly their header bytes.
    EXPECT_EQ(Extracted("\x00\x00"s, [&](InputStream& in) { return schema.ExtractString(in); }),
              std::make_pair(std::string(), true));
    EXPECT_EQ(Extracted("\x00"s, [&](InputStream& in) { return schema.ExtractStringArray(in); }),
              std::make_pair(std::vector<std::string>(), true));
}

}  // namespace
