/*
 * Checks the reader and writer of the Parameter coding data set against a byte layout that is
 * written out here, apart from the reader. kLayout ties each field to its offset and its member
 * pointer. The helpers IsFlag, Width, Value and Decode use it to read a byte vector the way the
 * layout says, so each test can compare what CreateParameter returns with that reading.
 * CreateParameter returns the parsed set and a validity flag, and ToCodingDataSet turns a set back
 * into bytes. SetCurrentParameter changes one set shared by the whole process, so the fixture puts
 * the defaults back after each test.
 */
#include "BasicFunctions/ltpv/parameter.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <variant>
#include <vector>

namespace basic_functions {
namespace ltpv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Member = std::variant<std::uint8_t Parameter::*, bool Parameter::*, std::uint16_t Parameter::*>;

// One row of the layout: a label for failure messages, the offset of the field's first byte in the
// data set, and a pointer to the Parameter member it fills. The variant alternative that is held
// also gives the field's kind, which IsFlag and Width read.
struct Field {
    const char* name;
    std::size_t offset;
    Member member;
};

// The coding data set layout, stated independently of the reader.
const std::vector<Field> kLayout = {
    {"p_u8MajorVersion", 0, &Parameter::p_u8MajorVersion},
    {"p_u8MinorVersion", 1, &Parameter::p_u8MinorVersion},
    {"p_u8MaxChargingProfiles", 2, &Parameter::p_u8MaxChargingProfiles},
    {"p_u8MaxChargingTimers", 3, &Parameter::p_u8MaxChargingTimers},
    {"p_blChargingTimersPerProfile", 4, &Parameter::p_blChargingTimersPerProfile},
    {"p_u16GpsRadius", 5, &Parameter::p_u16GpsRadius},
    {"p_u8ProfileType", 7, &Parameter::p_u8ProfileType},
    {"p_blProfileToBeActivated", 8, &Parameter::p_blProfileToBeActivated},
    {"p_blReserved10", 9, &Parameter::p_blReserved10},
    {"p_blReserved11", 10, &Parameter::p_blReserved11},
    {"p_blReserved12", 11, &Parameter::p_blReserved12},
    {"p_blSmartChargingUsed", 12, &Parameter::p_blSmartChargingUsed},
    {"p_u8MaxChargeCurrent", 13, &Parameter::p_u8MaxChargeCurrent},
    {"p_u8AutounlockAc", 14, &Parameter::p_u8AutounlockAc},
    {"p_u8AutounlockDc", 15, &Parameter::p_u8AutounlockDc},
    {"p_u8NumberOfTimers", 16, &Parameter::p_u8NumberOfTimers},
    {"p_u8TargetSocCurrentValue", 17, &Parameter::p_u8TargetSocCurrentValue},
    {"p_u8TargetSocMinValue", 18, &Parameter::p_u8TargetSocMinValue},
    {"p_u8TargetSocMaxValue", 19, &Parameter::p_u8TargetSocMaxValue},
    {"p_u8TargetSocResolution", 20, &Parameter::p_u8TargetSocResolution},
    {"p_u8MinSocCurrentValue", 21, &Parameter::p_u8MinSocCurrentValue},
    {"p_u8MinSocMinValue", 22, &Parameter::p_u8MinSocMinValue},
    {"p_u8MinSocMaxValue", 23, &Parameter::p_u8MinSocMaxValue},
    {"p_u8MinSocResolution", 24, &Parameter::p_u8MinSocResolution},
    {"p_blTimer1Activated", 25, &Parameter::p_blTimer1Activated},
    {"p_u8Timer1DepartureHour", 26, &Parameter::p_u8Timer1DepartureHour},
    {"p_u8Timer1DepartureMinute", 27, &Parameter::p_u8Timer1DepartureMinute},
    {"p_blTimer1Cyclic", 28, &Parameter::p_blTimer1Cyclic},
    {"p_u8Timer1Weekdays", 29, &Parameter::p_u8Timer1Weekdays},
    {"p_blTimer1ClimatingOption", 30, &Parameter::p_blTimer1ClimatingOption},
    {"p_blTimer1ChargingOption", 31, &Parameter::p_blTimer1ChargingOption},
    {"p_blTimer2Activated", 32, &Parameter::p_blTimer2Activated},
    {"p_u8Timer2DepartureHour", 33, &Parameter::p_u8Timer2DepartureHour},
    {"p_u8Timer2DepartureMinute", 34, &Parameter::p_u8Timer2DepartureMinute},
    {"p_blTimer2Cyclic", 35, &Parameter::p_blTimer2Cyclic},
    {"p_u8Timer2Weekdays", 36, &Parameter::p_u8Timer2Weekdays},
    {"p_blTimer2ClimatingOption", 37, &Parameter::p_blTimer2ClimatingOption},
    {"p_blTimer2ChargingOption", 38, &Parameter::p_blTimer2ChargingOption},
    {"p_blTimer3Activated", 39, &Parameter::p_blTimer3Activated},
    {"p_u8Timer3DepartureHour", 40, &Parameter::p_u8Timer3DepartureHour},
    {"p_u8Timer3DepartureMinute", 41, &Parameter::p_u8Timer3DepartureMinute},
    {"p_blTimer3Cyclic", 42, &Parameter::p_blTimer3Cyclic},
    {"p_u8Timer3Weekdays", 43, &Parameter::p_u8Timer3Weekdays},
    {"p_blTimer3ClimatingOption", 44, &Parameter::p_blTimer3ClimatingOption},
    {"p_blTimer3ChargingOption", 45, &Parameter::p_blTimer3ChargingOption},
    {"p_u8MaxPreferredChargingTimes", 46, &Parameter::p_u8MaxPreferredChargingTimes},
    {"p_u8NumberOfPreferredChargingTimes", 47, &Parameter::p_u8NumberOfPreferredChargingTimes},
    {"p_blPreferredChargingTimeActivated", 48, &Parameter::p_blPreferredChargingTimeActivated},
    {"p_u8PreferredChargingTimeStartHour", 49, &Parameter::p_u8PreferredChargingTimeStartHour},
    {"p_u8PreferredChargingTimeStartMinute", 50, &Parameter::p_u8PreferredChargingTimeStartMinute},
    {"p_u8PreferredChargingTimeEndHour", 51, &Parameter::p_u8PreferredChargingTimeEndHour},
    {"p_u8PreferredChargingTimeEndMinute", 52, &Parameter::p_u8PreferredChargingTimeEndMinute},
    {"p_blGrundprofil", 53, &Parameter::p_blGrundprofil},
    {"p_blReserved55", 54, &Parameter::p_blReserved55},
    {"p_u16GeoFarDistance", 55, &Parameter::p_u16GeoFarDistance},
    {"p_u16GeoNearInterval", 57, &Parameter::p_u16GeoNearInterval},
    {"p_u16GeoMidInterval", 59, &Parameter::p_u16GeoMidInterval},
    {"p_u16GeoFarInterval", 61, &Parameter::p_u16GeoFarInterval},
    {"p_u16GeoNearDistance", 63, &Parameter::p_u16GeoNearDistance},
    {"p_blNumberOfPreferredTimesFix", 65, &Parameter::p_blNumberOfPreferredTimesFix},
    {"p_blNumberOfTimersFix", 66, &Parameter::p_blNumberOfTimersFix},
    {"p_blPreferredChargingTimesPerProfile", 67, &Parameter::p_blPreferredChargingTimesPerProfile},
    {"p_blReserved69", 68, &Parameter::p_blReserved69},
    {"p_u8Reserved70", 69, &Parameter::p_u8Reserved70},
    {"p_u8Reserved71", 70, &Parameter::p_u8Reserved71},
    {"p_blStartCmeServer", 71, &Parameter::p_blStartCmeServer},
    {"p_blStartEcsServer", 72, &Parameter::p_blStartEcsServer},
};

// The built-in defaults as a data set.
const Bytes kDefaultDataSet = {0x02, 0x00, 0x06, 0x03, 0x01, 0x00, 0x64, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x02,
                               0x03, 0x03, 0x64, 0x32, 0x64, 0x0A, 0x00, 0x00, 0x32, 0x0A, 0x00, 0x07, 0x00, 0x01, 0x1F,
                               0x00, 0x01, 0x00, 0x09, 0x00, 0x01, 0x60, 0x00, 0x01, 0x00, 0x07, 0x00, 0x01, 0x7F, 0x00,
                               0x01, 0x04, 0x04, 0x00, 0x16, 0x00, 0x06, 0x00, 0x00, 0x01, 0x13, 0x88, 0x00, 0x0A, 0x00,
                               0x1E, 0x00, 0x3C, 0x03, 0xE8, 0x01, 0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01};

// True for bool members, whose byte is a flag where any nonzero value means true.
bool IsFlag(const Field& field) {
    return std::holds_alternative<bool Parameter::*>(field.member);
}

// Two bytes for uint16_t members and one for everything else, flags included.
std::size_t Width(const Field& field) {
    return std::holds_alternative<std::uint16_t Parameter::*>(field.member) ? 2 : 1;
}

// The field's value widened, so that fields of all types compare alike.
unsigned Value(const Parameter& parameter, const Field& field) {
    // std::visit calls the lambda with whichever member pointer the variant holds, so one line
    // reads all three member types. A bool widens to 0 or 1.
    return std::visit([&](auto member) { return static_cast<unsigned>(parameter.*member); }, field.member);
}

// The value the data set means for the field.
unsigned Decode(const Bytes& bytes, const Field& field) {
    // Flags decode to 0 or 1, so the bytes 0x80 and 0x01 read alike, just as Value widens a bool.
    if (IsFlag(field)) {
        return bytes[field.offset] != 0 ? 1U : 0U;
    }
    if (Width(field) == 2) {
        // Two-byte fields are big-endian, with the high byte at the offset: 0x13 then 0x88 gives
        // 19 * 256 + 136 = 5000.
        return bytes[field.offset] * 256U + bytes[field.offset + 1];
    }
    return bytes[field.offset];
}

// Value-initializes every listed member to zero or false. A default-constructed Parameter holds
// the built-in defaults, which decode from a table with nonzero bytes, so it cannot serve as the
// all-zero reference.
Parameter AllZero() {
    Parameter parameter;
    for (const Field& field : kLayout) {
        std::visit([&](auto member) { parameter.*member = {}; }, field.member);
    }
    return parameter;
}

class ParameterTest : public ::testing::Test {
protected:
    // CurrentParameter refers to one set shared by every test in the process, so each test's
    // changes are undone here before the next test runs.
    void TearDown() override { SetCurrentParameter(Parameter{}); }
};

TEST_F(ParameterTest, LayoutCoversEveryByteOnce) {
    // One counter per byte of the data set; each field adds one to every byte it spans.
    std::vector<int> uses(kCodingDataSetSize, 0);
    for (const Field& field : kLayout) {
        for (std::size_t i = 0; i < Width(field); ++i) {
            // Stops the test before a field that runs past the data set could index outside uses.
            ASSERT_LT(field.offset + i, uses.size()) << field.name;
            ++uses[field.offset + i];
        }
    }
    for (std::size_t offset = 0; offset < uses.size(); ++offset) {
        // A count of 0 means a gap in the layout, and a count above 1 means two fields overlap.
        EXPECT_EQ(uses[offset], 1) << "offset " << offset;
    }
    // Ties the default table to the size the reader expects, so Decode on that table stays inside
    // it.
    EXPECT_EQ(kDefaultDataSet.size(), kCodingDataSetSize);
}

TEST_F(ParameterTest, DefaultsAreTheDefaultDataSet) {
    // The default-constructed set is compared field by field with the table as read through
    // Decode, and then as a whole with what the reader makes of the table.
    const Parameter defaults;
    for (const Field& field : kLayout) {
        EXPECT_EQ(Value(defaults, field), Decode(kDefaultDataSet, field)) << field.name;
    }

    // The reader must accept the table and return exactly the constructed defaults. The spot
    // checks after it confirm that a two-byte field and a flag came through.
    const auto [parsed, valid] = CreateParameter(kDefaultDataSet);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(parsed == defaults);
    EXPECT_EQ(parsed.p_u16GeoFarDistance, 5000);  // 0x13 0x88, big-endian
    EXPECT_EQ(parsed.p_u8Timer3Weekdays, 127);
    EXPECT_TRUE(parsed.p_blStartCmeServer);
}

// Each field, and only it, takes its value from its own bytes.
TEST_F(ParameterTest, EachFieldIsReadFromItsOffset) {
    // The reference that each parse below is compared against, once the tested field has been
    // zeroed again.
    const Parameter zero = AllZero();
    for (const Field& field : kLayout) {
        // A fresh all-zero buffer on each turn, so only the tested field's bytes are nonzero.
        Bytes bytes(kCodingDataSetSize, 0);
        // 0x80 checks that a flag takes any nonzero byte as true, not just 0x01.
        bytes[field.offset] = IsFlag(field) ? 0x80 : 0x13;
        if (Width(field) == 2) {
            bytes[field.offset + 1] = 0x88;
        }

        // The buffer has the full size, so the reader must accept it whatever its content.
        auto result = CreateParameter(bytes);
        ASSERT_TRUE(result.second);
        Parameter& parsed = result.first;
        // Flags expect 1, two-byte fields read 0x13 0x88 as 5000, and one-byte fields expect 0x13.
        const unsigned expected = IsFlag(field) ? 1U : Width(field) == 2 ? 5000U : 0x13U;
        EXPECT_EQ(Value(parsed, field), expected) << field.name;

        // After the tested member is zeroed again, the parse equals AllZero only if no other
        // member took a value from those bytes.
        std::visit([&](auto member) { parsed.*member = {}; }, field.member);
        EXPECT_TRUE(parsed == zero) << field.name << " changed another field";
    }
}

TEST_F(ParameterTest, ShortDataSetGivesDefaultsAndInvalid) {
    // The empty set, one and two bytes, and one byte short of full size are all refused. The two
    // fill bytes show that the content does not change this.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, kCodingDataSetSize - 1}) {
        for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            const auto [parsed, valid] = CreateParameter(Bytes(size, fill));
            EXPECT_FALSE(valid) << size;
            // A refused set still comes back as the built-in defaults, not as a partial read.
            EXPECT_TRUE(parsed == Parameter{}) << size;
        }
    }
    // One byte short of the default table, with the byte that kLayout gives to p_u8MajorVersion
    // changed: a different first byte does not make a short set acceptable.
    Bytes truncated(kDefaultDataSet.begin(), kDefaultDataSet.end() - 1);
    truncated[0] = 0x03;
    EXPECT_FALSE(CreateParameter(truncated).second);
}

TEST_F(ParameterTest, ZeroDataSetIsValidAndAllZero) {
    // A full-size set of zeros is accepted and read as zeros, not replaced by the defaults.
    const auto [parsed, valid] = CreateParameter(Bytes(kCodingDataSetSize, 0));
    EXPECT_TRUE(valid);
    EXPECT_TRUE(parsed == AllZero());
    for (const Field& field : kLayout) {
        EXPECT_EQ(Value(parsed, field), 0U) << field.name;
    }
}

TEST_F(ParameterTest, AllOnesDataSetSaturatesEveryField) {
    // Every byte is 0xFF, and each field keeps the largest value its type holds, 255 or 65535,
    // while flags read as 1.
    const auto [parsed, valid] = CreateParameter(Bytes(kCodingDataSetSize, 0xFF));
    ASSERT_TRUE(valid);
    for (const Field& field : kLayout) {
        const unsigned expected = IsFlag(field) ? 1U : Width(field) == 2 ? 0xFFFFU : 0xFFU;
        EXPECT_EQ(Value(parsed, field), expected) << field.name;
    }
}

TEST_F(ParameterTest, BytesAfterTheDataSetAreIgnored) {
    Bytes longer = kDefaultDataSet;
    // Seven 0xFF bytes go past the end; the 73 table bytes plus 7 give 80.
    longer.insert(longer.end(), 7, 0xFF);
    ASSERT_EQ(longer.size(), 80U);

    const auto [parsed, valid] = CreateParameter(longer);
    EXPECT_TRUE(valid);
    // Only the first kCodingDataSetSize bytes are read, so the result is still the defaults.
    EXPECT_TRUE(parsed == Parameter{});
}

// Sets that compare equal give one text, which reads as that set again: the
// default data set for the built-in set, flags as 1 whatever byte set them.
TEST_F(ParameterTest, FlagsCompareByTruthNotByByteValue) {
    Bytes other = kDefaultDataSet;
    for (const Field& field : kLayout) {
        // Only flags that are set get a different nonzero byte, 0x02 at even offsets and 0xFF at
        // odd ones. Flags that are clear stay 0.
        if (IsFlag(field) && other[field.offset] != 0) {
            other[field.offset] = field.offset % 2 == 0 ? 0x02 : 0xFF;
        }
    }
    // Guards against a table with no set flag, where the test would just compare the table with
    // itself.
    ASSERT_NE(other, kDefaultDataSet);
    EXPECT_TRUE(CreateParameter(other).first == CreateParameter(kDefaultDataSet).first);
    EXPECT_FALSE(CreateParameter(other).first != CreateParameter(kDefaultDataSet).first);
    // Writing the set back gives each flag the same byte as the table, so the altered bytes come
    // back as the original table.
    EXPECT_EQ(ToCodingDataSet(CreateParameter(other).first), kDefaultDataSet);
    EXPECT_EQ(ToCodingDataSet(Parameter{}), kDefaultDataSet);
    // In the all-0xFF set the written bytes must read back equal, so writing keeps 255, 65535 and
    // the flags' truth.
    const Parameter saturated = CreateParameter(Bytes(kCodingDataSetSize, 0xFF)).first;
    EXPECT_TRUE(CreateParameter(ToCodingDataSet(saturated)).first == saturated);
}

TEST_F(ParameterTest, EqualityNoticesEveryField) {
    const Parameter defaults;
    EXPECT_TRUE(defaults == Parameter{});
    EXPECT_FALSE(defaults != Parameter{});
    for (const Field& field : kLayout) {
        Parameter changed = defaults;
        // The ! operator changes every kind of field: a flag flips, and an integer becomes 0 if it
        // was nonzero or 1 if it was zero, so 6 becomes 0 and 0 becomes 1. The result then
        // converts back to the member's type.
        std::visit([&](auto member) { changed.*member = !(changed.*member); }, field.member);
        EXPECT_FALSE(changed == defaults) << field.name;
        EXPECT_TRUE(changed != defaults) << field.name;
    }
}

TEST_F(ParameterTest, CurrentParameterIsTheDefaultsInAFreshProcess) {
    // The check runs in a re-executed test binary, so that no earlier test has
    // set the current parameter set.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The child reports only through its exit code: 0 when the set equals the defaults and both
    // server flags are true. The empty pattern accepts any stderr output.
    EXPECT_EXIT(
        {
            bool const fresh = CurrentParameter() == Parameter{} && CurrentParameter().p_blStartCmeServer &&
                               CurrentParameter().p_blStartEcsServer;
            std::exit(fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ParameterTest, SetCurrentParameterCopiesTheSet) {
    // Taken before any change, to show that the set is overwritten in place and not swapped for
    // another object.
    const Parameter& current = CurrentParameter();
    auto [parameter, valid] = CreateParameter(Bytes(kCodingDataSetSize, 0));
    ASSERT_TRUE(valid);

    SetCurrentParameter(parameter);
    EXPECT_TRUE(CurrentParameter() == parameter);
    EXPECT_EQ(&CurrentParameter(), &current);  // callers may keep the reference
    // The zero set cleared this flag, and the old reference sees it.
    EXPECT_FALSE(current.p_blStartCmeServer);

    // Changing the local set afterwards must not reach the current set, which got its own copy.
    parameter.p_u8MaxChargingProfiles = 9;
    EXPECT_EQ(CurrentParameter().p_u8MaxChargingProfiles, 0);

    SetCurrentParameter(Parameter{});
    // The reference taken at the start also sees the restored defaults.
    EXPECT_TRUE(current == Parameter{});
}

}  // namespace
}  // namespace ltpv
}  // namespace basic_functions
