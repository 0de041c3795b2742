/*
 * Checks the error-code Builder, which packs four one-byte parts into an unsigned int: domain in
 * bits 24–31, resource in 16–23, reason in 8–15 and a raw unsigned char property in 0–7. Parts are
 * streamed in with operator<< in any order. A later store of the same part replaces the earlier
 * one, and an existing code can seed a new Builder.
 */
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using basic_functions::error_code::Builder;
using basic_functions::error_code::Domain;
using basic_functions::error_code::Reason;
using basic_functions::error_code::Resource;

TEST(ErrorCodeTest, EmptyBuilderReadsZero) {
    const Builder builder;
    EXPECT_EQ(static_cast<unsigned int>(builder), 0u);
    EXPECT_EQ(builder.GetDomain(), 0u);
    EXPECT_EQ(builder.GetResource(), 0u);
    EXPECT_EQ(builder.GetReason(), 0u);
    EXPECT_EQ(builder.GetProperty(), 0u);
}

// Worked number: ChargingProfiles is 1 and TooManyProfiles is 4, giving 0x00010400; Domain::Add,
// which is 1, then sets the top byte.
TEST(ErrorCodeTest, PartsGoToTheirOwnByte) {
    Builder builder;
    builder << Resource::ChargingProfiles << Reason::TooManyProfiles;
    EXPECT_EQ(builder.GetCode(), 0x00010400u);

    // A Builder made from an existing code keeps all four of its bytes.
    Builder stamped(builder.GetCode());
    stamped << Domain::Add;
    EXPECT_EQ(stamped.GetCode(), 0x01010400u);
    EXPECT_EQ(stamped.GetDomain(), 1u);
    EXPECT_EQ(stamped.GetResource(), 1u);
    EXPECT_EQ(stamped.GetReason(), 4u);

    // A plain unsigned char goes into the lowest byte.
    stamped << static_cast<unsigned char>(255);
    EXPECT_EQ(stamped.GetCode(), 0x010104ffu);
    EXPECT_EQ(stamped.GetProperty(), 255u);
}

TEST(ErrorCodeTest, SecondStoreOfAPartWins) {
    Builder builder;
    builder << Reason::InvalidValue << Resource::PowerPlans << Reason::ElementNotFound << Domain::Remove
            << Domain::Update << static_cast<unsigned char>(9) << static_cast<unsigned char>(2);
    // Only the last store of each part counts: domain Update is 2, PowerPlans is 12,
    // ElementNotFound is 2 and the property is 2. The earlier InvalidValue, Remove and 9 are
    // replaced, not combined.
    EXPECT_EQ(builder.GetCode(), (2u << 24) + (12u << 16) + (2u << 8) + 2u);
}

// These fixed numbers give each part its meaning inside a code, so renumbering an enumerator
// changes every code built from it.
TEST(ErrorCodeTest, EnumerationValues) {
    EXPECT_EQ(static_cast<int>(Domain::Remove), 3);
    EXPECT_EQ(static_cast<int>(Resource::ResetToFactoryData), 5);
    EXPECT_EQ(static_cast<int>(Resource::PowerPlans), 12);
    EXPECT_EQ(static_cast<int>(Reason::ElementAlreadyExists), 1);
    EXPECT_EQ(static_cast<int>(Reason::ParameterUnknown), 11);
    EXPECT_EQ(static_cast<int>(Reason::MultipleWeekdaysForNonCyclicTimer), 23);
}

TEST(ErrorCodeTest, CodeFitsTheModelResult) {
    // Builder converts implicitly to unsigned int, so a chain can fill the second member of a
    // model result tuple directly; ChargingTimers is 2 and TooManyTimers is 5.
    const std::tuple<bool, unsigned int> result{false, Builder() << Resource::ChargingTimers << Reason::TooManyTimers};
    EXPECT_EQ(std::get<1>(result), 0x00020500u);
}

}  // namespace
