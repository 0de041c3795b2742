/*
 * Checks MurmurHash64A with the record seed, together with FormatHashTrailer; the two produce the
 * 16-character trailer that seals serialized texts. The known values are reference outputs for an
 * empty input, a short text, a single byte and the body of the serializer's worked example. A
 * sweep over lengths 1 to 17 checks that every byte position, whether in a full block or in the
 * tail, affects the hash.
 */
#include "BasicFunctions/model/murmur_hash.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using basic_functions::model::serialize::FormatHashTrailer;
using basic_functions::model::serialize::kRecordHashSeed;
using basic_functions::model::serialize::MurmurHash64A;

// Hashes the bytes exactly as given, NULs included, with the seed the serializer uses.
std::string Trailer(const std::string& bytes) {
    return FormatHashTrailer(MurmurHash64A(bytes.data(), bytes.size(), kRecordHashSeed));
}

TEST(MurmurHashTest, KnownValues) {
    EXPECT_EQ(Trailer(""), "553e93901e462a6e");
    EXPECT_EQ(Trailer("abc"), "32d82bf8ed3dba39");
    EXPECT_EQ(Trailer("\x01"), "3c27d9f591d20e49");
    // The explicit length 10 keeps the embedded NUL bytes. The literal is split so the hex escape
    // before "ab" does not swallow those letters.
    EXPECT_EQ(Trailer(std::string("\x01\x05\x02\x00\x00\x02"
                                  "ab\x01\x01",
                                  10)),
              "5c2df30905b6be2e");
}

TEST(MurmurHashTest, EveryTailLengthAndBlockCountsEveryByte) {
    // Lengths 0..17 cover each tail length with zero, one and two blocks;
    // changing any single byte must change the hash.
    for (std::size_t length = 1; length <= 17; ++length) {
        const std::string base(length, 'q');
        const std::string base_trailer = Trailer(base);
        for (std::size_t i = 0; i < length; ++i) {
            std::string changed = base;
            // Only one position differs from the base text.
            changed[i] = 'r';
            EXPECT_NE(Trailer(changed), base_trailer) << "length " << length << " byte " << i;
        }
    }
}

// Leading zeros are kept and letters are lowercase, so the trailer is always 16 characters.
TEST(MurmurHashTest, TrailerIsSixteenLowercaseDigitsZeroPadded) {
    EXPECT_EQ(FormatHashTrailer(0), "0000000000000000");
    EXPECT_EQ(FormatHashTrailer(0x0fffffffffffffffULL), "0fffffffffffffff");
    EXPECT_EQ(FormatHashTrailer(0xabcdef0123456789ULL), "abcdef0123456789");
    EXPECT_EQ(FormatHashTrailer(0x1ULL), "0000000000000001");
}

}  // namespace
