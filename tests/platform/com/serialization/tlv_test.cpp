/*
 * Tests the tagged (TLV) field-value encoding and the plain record encoding against hand-built
 * bytes. A field value is a 4-byte big-endian array length, then each record as a 4-byte length
 * and its members, each member a 2-byte tag holding wire type and data id followed by its value;
 * `WithLength`, `Concat`, `OneRecord` and `RecordThenAnother` build these frames. The tests cover
 * exact bytes, fixed and random round trips, deviations the decoder accepts, the exception text
 * for each malformed input, writer limits and the trace form. `DecodeError` turns an exception
 * into its text so that cases compare messages directly.
 */
#include "com/serialization/tlv.h"

#include "com/serialization/plain.h"
#include "com/serialization/tlv_trace.h"
#include "com/testing/all_types_record.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace ser = ac::com::someip::serialization;
using Bytes = std::vector<std::uint8_t>;
using zul::com_testing::All_types_record;
using zul::com_testing::Sample_enum;

// Members with wire types 0, 2 and 7 and a data id out of member order.
#define SMALL_RECORD_MEMBERS(M)   \
    M(0, 2, std::uint32_t, first) \
    M(1, 0, bool, second)         \
    M(15, 7, std::string, third)  \
    M(12, 7, std::vector<std::uint32_t>, fourth)
// Members are listed as data id, wire type, type and name; each may be absent, and they are
// written in list order, not in data id order.
ZUL_TLV_RECORD(Small_record, SMALL_RECORD_MEMBERS)

template <typename R>
std::vector<R> Decode(const Bytes& bytes) {
    // Decodes the whole buffer as one field value; malformed input throws.
    return ser::decode_field_value<R>(bytes.data(), bytes.size());
}

template <typename R>
std::string DecodeError(const Bytes& bytes) {
    // Returns "decoded" when nothing is thrown, so success and every failure compare as strings.
    try {
        Decode<R>(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "decoded";
}

// `body` after its 4-byte length.
Bytes WithLength(const Bytes& body) {
    // Big-endian: a 3-byte body gives {0, 0, 0, 3} followed by the body.
    const auto n = static_cast<std::uint32_t>(body.size());
    Bytes bytes{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const auto& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// A field value of one record whose members' bytes are `body`.
Bytes OneRecord(const Bytes& body) {
    // The inner length frames the record and the outer one the array: body {0x20} gives {0,0,0,5,
    // 0,0,0,1, 0x20}.
    return WithLength(WithLength(body));
}

// A field value of a record with `body` followed by a record holding `second` true.
Bytes RecordThenAnother(const Bytes& body) {
    // The second record, tag 0x00 0x01 with byte 1, sets `second` true; because it follows, the
    // array runs on past the first record, so an overrun inside that record meets its record
    // length rather than the end of the data.
    return WithLength(Concat({WithLength(body), WithLength({0x00, 0x01, 1})}));
}

// Sets every member, with edge values such as the largest enum number, a non-ASCII string, an
// empty but present list and a byte at the last index of the reference's array.
All_types_record FullRecord() {
    All_types_record r;
    r.flag = true;
    r.small = 0xAB;
    r.count = 0x01020304U;
    r.offset = -5;
    r.ratio = 1.5F;
    r.kind = Sample_enum{0xFFFFFFFFU};
    r.stamp = 0x0102030405060708ULL;
    r.latitude = 48.137;
    r.text = "Zürich";
    r.uuid = zul::com_testing::Sample_uuid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    r.numbers = std::vector<std::uint32_t>{1, 2, 3};
    r.kinds = std::vector<Sample_enum>{};
    zul::com_testing::Sample_reference reference;
    reference.value0 = 1;
    reference.value1 = 2;
    reference.value2 = 0xFFFF;
    reference.value3[15] = 0x7F;
    r.reference = reference;
    return r;
}

TEST(TlvEncoding, EncodesTheWireFormByteForByte) {
    Small_record one;
    one.first = 12;
    Small_record two;
    two.second = true;
    two.third = std::string("ab");
    two.fourth = std::vector<std::uint32_t>{};
    struct Case {
        const char* name;
        std::vector<Small_record> value;
        Bytes bytes;
    };
    // "one number": array length 10, record length 6, tag 0x20 0x00 (wire type 2, data id 0), then
    // 12 as four big-endian bytes. In the last case the members follow list order, and a present
    // empty list still takes its tag and a zero length.
    const Case cases[] = {
        {"empty value", {}, {0, 0, 0, 0}},
        {"record with every member absent", {Small_record{}}, {0, 0, 0, 4, 0, 0, 0, 0}},
        {"one number", {one}, {0, 0, 0, 10, 0, 0, 0, 6, 0x20, 0x00, 0, 0, 0, 12}},
        {"bool, string with its data id 15 and an empty list",
         {two},
         OneRecord({0x00, 0x01, 1, 0x70, 0x0F, 0, 0, 0, 2, 'a', 'b', 0x70, 0x0C, 0, 0, 0, 0})},
    };
    // Each case runs both ways, so its bytes are checked as encoder output and as decoder input.
    for (const auto& c : cases) {
        EXPECT_EQ(ser::encode_field_value(c.value), c.bytes) << c.name;
        EXPECT_EQ(Decode<Small_record>(c.bytes), c.value) << c.name;
    }
}

TEST(TlvEncoding, EveryMemberTypeRoundTrips) {
    // Three records: fully set, fully absent, and fully set except that `text` is absent and
    // `numbers` is present but empty.
    std::vector<All_types_record> value{FullRecord(), All_types_record{}, FullRecord()};
    value[2].text.reset();
    value[2].numbers = std::vector<std::uint32_t>{};
    const Bytes bytes = ser::encode_field_value(value);
    EXPECT_EQ(Decode<All_types_record>(bytes), value);
}

// Any value: each member present or not at random, random contents.
All_types_record RandomRecord(std::mt19937& rng) {
    // A coin flip, also used as the value of `flag`.
    auto present = [&] { return (rng() & 1U) != 0; };
    auto u32 = [&] { return static_cast<std::uint32_t>(rng()); };
    All_types_record r;
    if (present())
        r.flag = present();
    if (present())
        r.small = static_cast<std::uint8_t>(u32());
    if (present())
        r.count = u32();
    if (present())
        r.offset = static_cast<std::int32_t>(u32());
    if (present())
        r.ratio = static_cast<float>(u32() % 100000) / 7.0F;
    if (present())
        r.kind = Sample_enum{u32()};
    if (present())
        r.stamp = (std::uint64_t{u32()} << 32) | u32();
    if (present())
        r.latitude = static_cast<double>(u32()) / 3.0;
    if (present()) {
        // Up to 39 bytes of any value, zero bytes included.
        std::string text(u32() % 40, '\0');
        for (auto& c : text) {
            c = static_cast<char>(u32());
        }
        r.text = text;
    }
    if (present()) {
        zul::com_testing::Sample_uuid uuid{};
        for (auto& b : uuid) {
            b = static_cast<unsigned char>(u32());
        }
        r.uuid = uuid;
    }
    if (present())
        r.numbers = std::vector<std::uint32_t>(u32() % 10, u32());
    if (present())
        r.kinds = std::vector<Sample_enum>(u32() % 5, Sample_enum{u32()});
    if (present()) {
        zul::com_testing::Sample_reference reference;
        reference.value0 = static_cast<std::uint16_t>(u32());
        // Only value0 and one random byte of value3 are set; the rest keep their defaults.
        reference.value3[u32() % 16] = static_cast<unsigned char>(u32());
        r.reference = reference;
    }
    return r;
}

TEST(TlvEncoding, DecodingAnEncodedValueGivesItBack) {
    // A fixed seed makes every run generate the same values, so a failing round can be reproduced
    // from its number.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 300; ++round) {
        // Zero to five records, so empty arrays are covered too.
        std::vector<All_types_record> value(rng() % 6);
        for (auto& record : value) {
            record = RandomRecord(rng);
        }
        const Bytes bytes = ser::encode_field_value(value);
        ASSERT_EQ(Decode<All_types_record>(bytes), value) << "round " << round;
    }
}

TEST(TlvEncoding, ReferenceRecordCarriesItsInnerLength) {
    All_types_record r;
    zul::com_testing::Sample_reference reference;
    reference.value0 = 0x0102;
    reference.value3[0] = 0xAA;
    r.reference = reference;
    const Bytes bytes = ser::encode_field_value(std::vector<All_types_record>{r});
    // Skips the array length and the record length, keeping just the reference member.
    const Bytes member(bytes.begin() + 8, bytes.end());
    // Tag for data id 12 with wire type 7 and member length 26: value0 as 0x01 0x02, four zero
    // bytes for value1 and value2, then inner length 16 and the 16 bytes of value3, so 2 + 4 + 4 +
    // 16 = 26.
    Bytes expected{0x70, 0x0C, 0, 0, 0, 26, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 16, 0xAA};
    expected.resize(expected.size() + 15, 0);
    EXPECT_EQ(member, expected);
}

TEST(TlvDecoding, ToleratedDeviations) {
    Small_record first_only;
    first_only.first = 7;
    Small_record first_and_fourth = first_only;
    first_and_fourth.fourth = std::vector<std::uint32_t>{5};
    Small_record bool_two;
    bool_two.second = false;
    Small_record fourth_only;
    fourth_only.fourth = std::vector<std::uint32_t>{};
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<Small_record> expected;
    };
    // Unknown members are skipped by wire type: 0, 1 and 3 carry 1, 2 and 8 bytes, and 5 a 1-byte
    // length. In the surplus case the record length 18 holds `first` (6 bytes), `fourth` (10) and
    // two trailing bytes that are dropped. Lists also decode under wire types 4 and 6, and a bool
    // byte other than 1 reads false.
    const Case cases[] = {
        {"unknown data id between members is skipped",
         OneRecord({0x70, 0x05, 0, 0, 0, 1, 0xEE, 0x20, 0x00, 0, 0, 0, 7}),
         {first_only}},
        {"unknown data ids of every wire type are skipped",
         OneRecord({0x00, 0x20, 1, 0x10, 0x21, 1, 2, 0x30, 0x22, 1, 2, 3, 4, 5,
                    6,    7,    8, 0x50, 0x23, 1, 9, 0x20, 0x00, 0, 0, 0, 7}),
         {first_only}},
        {"surplus after the last member is skipped",
         OneRecord({0x20, 0x00, 0, 0, 0, 7, 0x70, 0x0C, 0, 0, 0, 4, 0, 0, 0, 5, 0xDE, 0xAD}),
         {first_and_fourth}},
        {"list tagged with wire type 6 (2-byte length)",
         OneRecord({0x20, 0x00, 0, 0, 0, 7, 0x60, 0x0C, 0, 4, 0, 0, 0, 5}),
         {first_and_fourth}},
        {"list tagged with wire type 4 (configured length)",
         OneRecord({0x20, 0x00, 0, 0, 0, 7, 0x40, 0x0C, 0, 0, 0, 4, 0, 0, 0, 5}),
         {first_and_fourth}},
        {"bool byte 2 reads false", OneRecord({0x00, 0x01, 2}), {bool_two}},
        {"list length 0 is present and empty", OneRecord({0x70, 0x0C, 0, 0, 0, 0}), {fourth_only}},
        {"bytes after the array are not read", {0, 0, 0, 0, 0xFF}, {}},
    };
    // Decodes again only once the error check has passed, so a case that throws is reported once
    // instead of escaping the test.
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeError<Small_record>(c.bytes), "decoded") << c.name;
        if (DecodeError<Small_record>(c.bytes) == "decoded") {
            EXPECT_EQ(Decode<Small_record>(c.bytes), c.expected) << c.name;
        }
    }
}

TEST(TlvDecoding, MemberOutOfOrderLosesTheRestOfItsRecordOnly) {
    // Record 1: fourth (id 12) before first (id 0): seeking `first` meets a
    // later member, so `first`, `second` and `third` are absent; `fourth` is
    // read and the trailing `first` is skipped with the rest of the record.
    const Bytes bytes = WithLength(Concat({WithLength({0x70, 0x0C, 0, 0, 0, 4, 0, 0, 0, 9, 0x20, 0x00, 0, 0, 0, 1}),
                                           WithLength({0x20, 0x00, 0, 0, 0, 2, 0x00, 0x01, 1})}));
    const auto value = Decode<Small_record>(bytes);
    ASSERT_EQ(value.size(), 2U);
    EXPECT_FALSE(value[0].first.has_value());
    EXPECT_EQ(value[0].fourth, eb::com::optional<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{9}));
    // The second record decodes in full, so the loss stays inside the first record.
    EXPECT_EQ(value[1].first, eb::com::optional<std::uint32_t>(2U));
    EXPECT_EQ(value[1].second, eb::com::optional<bool>(true));
}

TEST(TlvDecoding, DataIdsComeFromTheTableNotFromPositions) {
    // Ascending data ids: `third` (id 15) is sought where id 12 stands, which
    // belongs to a later member, so it is absent; in table order it is read.
    const Bytes ascending = OneRecord({0x70, 0x0C, 0, 0, 0, 0, 0x70, 0x0F, 0, 0, 0, 1, 'x'});
    const Bytes table_order = OneRecord({0x70, 0x0F, 0, 0, 0, 1, 'x', 0x70, 0x0C, 0, 0, 0, 0});
    const auto a = Decode<Small_record>(ascending);
    const auto t = Decode<Small_record>(table_order);
    EXPECT_FALSE(a[0].third.has_value());
    EXPECT_TRUE(a[0].fourth.has_value());
    EXPECT_EQ(t[0].third, eb::com::optional<std::string>(std::string("x")));
    EXPECT_TRUE(t[0].fourth.has_value());
}

TEST(TlvDecoding, MalformedSamplesFailWithTheFormatsTexts) {
    const std::string too_small = ser::k_record_length_too_small;
    const std::string invalid_end = ser::k_invalid_end_position;
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    // Array or record lengths that reach past the data give the invalid-end text; a length that
    // stays in the data but reaches past its enclosing array, or a member that runs past its
    // record, gives the record-length text. A wrong wire type on a declared member is refused
    // rather than skipped.
    const Case cases[] = {
        {"shorter than the array length field", {0, 0, 0}, ser::k_read_beyond_end},
        {"array length past the data", {0, 0, 0, 9, 0, 0, 0, 0}, invalid_end},
        {"huge array length", {0xFF, 0xFF, 0xFF, 0xFF}, invalid_end},
        {"record length past the data", {0, 0, 0, 4, 0, 0, 0, 8}, invalid_end},
        {"record length past the array", {0, 0, 0, 4, 0, 0, 0, 2, 0, 0}, too_small},
        {"32-bit member tagged with wire type 3", OneRecord({0x30, 0x00, 0, 0, 0, 0, 0, 0, 0, 7}),
         ser::k_invalid_wire_type},
        {"list tagged with wire type 2", OneRecord({0x20, 0x0C, 0, 0, 0, 7}), ser::k_invalid_wire_type},
        {"record length ends inside a member", {0, 0, 0, 10, 0, 0, 0, 4, 0x20, 0x00, 0, 0, 0, 7}, too_small},
        {"string length past the record", RecordThenAnother({0x70, 0x0F, 0, 0, 0, 5, 'x', 'y'}), too_small},
        {"list with a partial element", RecordThenAnother({0x70, 0x0C, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0}), too_small},
        {"unknown member length past the record", RecordThenAnother({0x70, 0x05, 0, 0, 0, 3, 0xEE}), too_small},
        {"tag cut by the record end", RecordThenAnother({0x20}), too_small},
        {"array length ends inside a record", {0, 0, 0, 6, 0, 0, 0, 2, 0x00, 0x01, 1, 0}, too_small},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeError<Small_record>(c.bytes), c.error) << c.name;
    }
}

// Whatever part is being read, running past the received bytes is a read
// (or a skip) beyond the end of the data; only array and record lengths
// give "invalid end position".
TEST(TlvDecoding, DataCutShortFailsAsAReadBeyondItsEnd) {
    // Member length 26 with an inner length of 20 that the 16 following bytes cannot cover, so the
    // skip overruns the data.
    Bytes inner_past_data{0x70, 0x0C, 0, 0, 0, 26, 0, 1, 0, 2, 0, 3, 0, 0, 0, 20};
    inner_past_data.resize(inner_past_data.size() + 16, 0);
    // Same member length 26, but only the first byte of value3 follows, so the read runs out of
    // data.
    const Bytes reference_cut_short{0x70, 0x0C, 0, 0, 0, 26, 0, 1, 0, 2, 0, 3, 0, 0, 0, 16, 0xAA};
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // These frames have no record after the bad one, so each overrun meets the end of the data,
    // where similar bodies inside `RecordThenAnother` give the record-length text.
    const Case cases[] = {
        {"tag cut off at the end of the data", OneRecord({0x20}), ser::k_read_beyond_end},
        {"string length past the data", OneRecord({0x70, 0x08, 0, 0, 0, 5, 'x', 'y'}), ser::k_read_beyond_end},
        {"huge string length", OneRecord({0x70, 0x08, 0xFF, 0xFF, 0xFF, 0xF0}), ser::k_read_beyond_end},
        {"32-bit value cut off", OneRecord({0x20, 0x02, 0, 0}), ser::k_read_beyond_end},
        {"list length past the data", OneRecord({0x70, 0x0A, 0, 0, 0, 8, 0, 0, 0, 1}), ser::k_read_beyond_end},
        {"list with a partial element at the end", OneRecord({0x70, 0x0A, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0}),
         ser::k_read_beyond_end},
        {"unknown member skipped past the data", OneRecord({0x70, 0x0F, 0, 0, 0, 9, 0xEE}), ser::k_seek_beyond_end},
        {"reference record cut off", OneRecord(reference_cut_short), ser::k_read_beyond_end},
        {"reference inner length past the data", OneRecord(inner_past_data), ser::k_seek_beyond_end},
        {"record length past the data", {0, 0, 0, 4, 0, 0, 0, 8}, ser::k_invalid_end_position},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeError<All_types_record>(c.bytes), c.error) << c.name;
    }
}

TEST(TlvDecoding, ReferenceRecordChecksItsInnerLength) {
    // Member length 25 with inner length 15: the 16 bytes of value3 do not fit, so the
    // inner-length text is given.
    Bytes short_inner{0x70, 0x0C, 0, 0, 0, 25, 0, 1, 0, 2, 0, 3, 0, 0, 0, 15};
    short_inner.resize(short_inner.size() + 15, 0);
    // Inner length 17 reaches one byte past member length 26 (6 + 4 + 17 = 27); a following record
    // keeps that byte inside the data, so the record-length check fails instead.
    Bytes inner_past_member{0x70, 0x0C, 0, 0, 0, 26, 0, 1, 0, 2, 0, 3, 0, 0, 0, 17};
    inner_past_member.resize(inner_past_member.size() + 16, 0);
    // Inner length 18 gives value3 two spare bytes and member length 28 = 6 + 4 + 18 covers them;
    // they are skipped and value3 still starts with 0x55.
    Bytes longer_inner{0x70, 0x0C, 0, 0, 0, 28, 0, 1, 0, 2, 0, 3, 0, 0, 0, 18, 0x55};
    longer_inner.resize(longer_inner.size() + 17, 0);
    EXPECT_EQ(DecodeError<All_types_record>(OneRecord(short_inner)), ser::k_inner_length_too_small);
    EXPECT_EQ(DecodeError<All_types_record>(RecordThenAnother(inner_past_member)), ser::k_record_length_too_small);
    const auto value = Decode<All_types_record>(OneRecord(longer_inner));
    ASSERT_TRUE(value[0].reference.has_value());
    EXPECT_EQ(value[0].reference->value2, 3);
    EXPECT_EQ(value[0].reference->value3[0], 0x55);
}

struct Empty_table_record {
    // An empty tag range: decoding a record of this type fails with the no-tag-list text even when
    // the record has length 0.
    static ser::Tag_range get_tlv_tags() { return {nullptr, nullptr}; }
    template <typename V>
    void visit(V&) {}
    template <typename V>
    void visit(V&) const {}
};

TEST(TlvEncoding, WriterLimits) {
    EXPECT_EQ(DecodeError<Empty_table_record>({0, 0, 0, 4, 0, 0, 0, 0}), ser::k_no_tag_list);

    Bytes out;
    ser::Serializer writer(out);
    // With a zero second value, the encoder refuses even an empty array and gives the
    // missing-array-length text.
    const ser::Serialization_config no_array_length{4321, 0, 4, 4};
    try {
        ser::serialize_field_value(writer, std::vector<Small_record>{}, no_array_length);
        FAIL() << "encoded without an array length field";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), ser::k_array_length_field_missing);
    }
    try {
        // One more than the largest 32-bit value cannot be written in 4 bytes, just as 70000
        // exceeds 65535, the largest 2-byte length.
        writer.write_length(std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1, 4);
        FAIL() << "oversized length written";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), ser::k_length_does_not_fit);
    }
    EXPECT_THROW(writer.write_length(70000, 2), std::overflow_error);
}

TEST(TlvTrace, ThreeEntriesPerMemberWithoutNames) {
    Small_record r;
    r.first = 3;
    const auto trace = ser::trace_field_value(std::vector<Small_record>{r});
    ASSERT_EQ(trace.size(), 1U);
    const auto& object = trace[0];
    // Four members with three entries each give 12 keys, named by member index and then entry
    // number; `third` uses index 2 while its DataID entry holds 15, and an absent member's value
    // is null.
    EXPECT_EQ(object.size(), 12U);
    EXPECT_EQ(object["0_1WireType"], 2);
    EXPECT_EQ(object["0_2DataID"], 0);
    EXPECT_EQ(object["0_3optional"], 3);
    EXPECT_EQ(object["2_2DataID"], 15);
    EXPECT_TRUE(object["2_3optional"].is_null());

    All_types_record full = FullRecord();
    // The reference member's value traces as a nested object with the same key scheme, and its
    // 16-byte array as a list of 16.
    const auto reference = ser::trace_record(full)["12_3optional"];
    EXPECT_EQ(reference["2_3uint16"], 0xFFFF);
    EXPECT_EQ(reference["3_3array"].size(), 16U);
}

#define PLAIN_RESULT_MEMBERS(M)        \
    M(std::uint32_t, value0)           \
    M(std::uint64_t, value2)           \
    M(std::vector<std::uint8_t>, data) \
    M(Sample_enum, returnType)
// Plain records carry no tags; the true flag gives `Plain_result` a 4-byte record length before
// its members, which `Plain_output`, with false, lacks.
ZUL_PLAIN_RECORD(Plain_result, true, PLAIN_RESULT_MEMBERS)

using One_byte = std::array<std::uint8_t, 1>;
#define PLAIN_READ_OUTPUT_MEMBERS(M) M(One_byte, code) M(std::vector<std::uint8_t>, data)
ZUL_PLAIN_RECORD(Plain_output, false, PLAIN_READ_OUTPUT_MEMBERS)

template <typename T>
Bytes EncodePlain(const T& value) {
    Bytes bytes;
    ser::Serializer out(bytes);
    ser::write_payload(out, value);
    return bytes;
}

template <typename T>
T DecodePlain(const Bytes& bytes) {
    T value{};
    ser::Deserializer in(bytes.data(), bytes.size());
    ser::read_payload(in, value);
    return value;
}

TEST(PlainEncoding, RecordsArraysAndMaps) {
    // `Plain_output()` has no record length: the 1-byte array is written as length 1 and its zero
    // byte, then the empty vector as a zero length.
    EXPECT_EQ(EncodePlain(Plain_output()), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(EncodePlain(std::vector<std::uint64_t>{}), (Bytes{0, 0, 0, 0}));
    const std::map<std::string, std::string> meta{{"a", "b"}};
    using Meta = std::map<std::string, std::string>;
    EXPECT_EQ(DecodePlain<Meta>(EncodePlain(meta)), meta);

    Plain_result result;
    result.value0 = 1;
    result.value2 = 2;
    result.data = {0x08, 0x00};
    result.returnType = Sample_enum{3};
    const Bytes bytes = EncodePlain(result);
    // Length 22 = value0 (4) + value2 (8) + data as length 2 and its two bytes (6) + returnType
    // (4).
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 22, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 8, 0, 0, 0, 0, 3}));
    EXPECT_EQ(DecodePlain<Plain_result>(bytes), result);

    Bytes longer = bytes;
    // A record length of 24 covers two extra bytes; they are skipped and the same record results.
    longer[3] = 24;
    longer.insert(longer.end(), {0xEE, 0xEE});
    EXPECT_EQ(DecodePlain<Plain_result>(longer), result);

    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    Bytes shorter = bytes;
    shorter[3] = 16;
    Bytes data_past_record = bytes;
    // Byte 19 is the low byte of the length of `data`, so these two copies set that length to 255
    // and to 4.
    data_past_record[19] = 0xFF;
    Bytes members_past_payload = bytes;  // the record ends where the payload does
    members_past_payload[19] = 4;
    const Case cases[] = {
        {"record length smaller than its members", shorter, ser::k_record_length_too_small},
        {"record length equal to the payload, members longer", members_past_payload, ser::k_read_beyond_end},
        {"record length past the payload", Bytes(bytes.begin(), bytes.end() - 1), ser::k_invalid_end_position},
        {"byte array length past the record", data_past_record, ser::k_invalid_end_position},
        {"no bytes", {}, ser::k_read_beyond_end},
    };
    // ADD_FAILURE rather than FAIL, so a case that decodes does not end the loop before the
    // remaining cases run.
    for (const auto& c : cases) {
        try {
            DecodePlain<Plain_result>(c.bytes);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.error) << c.name;
        }
    }
}

}  // namespace
