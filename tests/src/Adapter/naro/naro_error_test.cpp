/*
 * Checks the 409 error texts built from packed error codes, the reason text table, and which
 * resources and properties have names. Code packs domain, resource, reason and property into one
 * byte each. ErrorMessage and SendError must give the same text, with SendError also setting
 * status 409.
 */
#include "Adapter/naro/naro_error.h"

#include "verbatim_texts.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

using adapter::naro::ErrorMessage;
using adapter::naro::PropertyName;
using adapter::naro::ReasonMessage;
using adapter::naro::ResourceName;
using basic_functions::error_code::Reason;
using basic_functions::error_code::Resource;

// Each part takes one byte: (2, 2, 7, 9) gives 0x02020709. ErrorMessage prints this as the domain
// in decimal followed by the other three parts as two decimal digits each, 2020709.
std::uint32_t Code(unsigned domain, unsigned resource, unsigned reason, unsigned property) {
    return (domain << 24) | (resource << 16) | (reason << 8) | property;
}

// Traced through the cases, resource=() and property=() appear only when that part is nonzero, and
// they stay empty when the part has no name. A property of a named resource that has no name of
// its own reads unknown.
TEST(NaroErrorTest, ErrorTextsAnsweredWith409) {
    const struct {
        unsigned domain, resource, reason, property;
        const char* text;
    } cases[] = {
        {2, 2, 7, 9, "error_code=(2020709) resource=(chargingTimers) reason=(InvalidValue) property=(targetSoc)"},
        {3, 4, 18, 0,
         "error_code=(3041800) resource=(preferredChargingTimes) reason=(NumberOfPreferredTimesFix is set)"},
        {0, 0, 15, 0, "error_code=(0001500) reason=(Resource readonly)"},
        {0, 10, 2, 0, "error_code=(0100200) resource=() reason=(Element not found)"},
        {0, 0, 0, 0, "error_code=(0000000) reason=(Unknown error)"},
        {1, 1, 4, 0, "error_code=(1010400) resource=(chargingProfiles) reason=(TooManyProfiles)"},
        // A property without a resource has nothing to be named by.
        {0, 0, 13, 5, "error_code=(0001305) reason=(Parameter forbidden) property=()"},
        // The statistic's resources have no names.
        {2, 11, 7, 3, "error_code=(2110703) resource=() reason=(InvalidValue) property=()"},
        {3, 12, 1, 0, "error_code=(3120100) resource=() reason=(Element already exist with same ID)"},
        {2, 8, 24, 1, "error_code=(2082401) resource=(valueControls) reason=(Unknown error) property=(currentValue)"},
        {1, 1, 7, 99, "error_code=(1010799) resource=(chargingProfiles) reason=(InvalidValue) property=(unknown)"},
        {2, 5, 7, 1,
         "error_code=(2050701) resource=(resetToFactoryData) reason=(InvalidValue) property=(resetToFactoryData)"},
        {2, 3, 3, 1,
         "error_code=(2030301) resource=(nextChargingTimers) reason=(Update failed) "
         "property=(estimatedFinishTimeDate)"},
        {2, 6, 14, 1, "error_code=(2061401) resource=(settings) reason=(Reference Missing) property=(activeProfile)"},
        {2, 7, 7, 1,
         "error_code=(2070701) resource=(switchControls) reason=(InvalidValue) property=(restrictionReason)"},
        {0, 9, 15, 1,
         "error_code=(0091501) resource=(valueIndications) reason=(Resource readonly) property=(currentValue)"},
        {1, 4, 12, 1,
         "error_code=(1041201) resource=(preferredChargingTimes) reason=(Parameter missing) property=(endTime)"},
        // Every part above 99 keeps all its digits.
        {255, 200, 255, 255, "error_code=(255200255255) resource=() reason=(Unknown error) property=()"},
    };
    for (const auto& c : cases) {
        const std::uint32_t code = Code(c.domain, c.resource, c.reason, c.property);
        EXPECT_EQ(ErrorMessage(code), c.text);
        // SendError must fill the reply with status 409 and exactly the ErrorMessage text.
        naro::ServerReply reply;
        adapter::naro::SendError(reply, code);
        EXPECT_EQ(reply.GetStatus(), 409) << c.text;
        EXPECT_EQ(reply.GetBody(), c.text);
    }
}

TEST(NaroErrorTest, ReasonTexts) {
    // Indexed by reason value from 0 to 24; two entries come from shared verbatim text constants.
    const char* const texts[] = {
        "Unknown error",
        plom::text::kElementAlreadyExists,
        "Element not found",
        "Update failed",
        "TooManyProfiles",
        "TooManyTimers",
        "TooManyPreferredTimes",
        "InvalidValue",
        "departure not in future",
        plom::text::kDepartureTooFarInFuture,
        "departure date or time not valid for cyclic timers",
        "Parameter unknown",
        "Parameter missing",
        "Parameter forbidden",
        "Reference Missing",
        "Resource readonly",
        "Resource updateonly",
        "NumberOfTimersFix is set",
        "NumberOfPreferredTimesFix is set",
        "BaseprofileDeletionForbidden",
        "NoGeoPosAvailable",
        "IdenticalGeoPos",
        "BaseProfileContainsNoGeoPos",
        "multiple weekdays not valid for non cyclic timers",
        "Unknown error",
    };
    for (unsigned reason = 0; reason < std::size(texts); ++reason) {
        EXPECT_EQ(ReasonMessage(static_cast<Reason>(reason)), texts[reason]) << reason;
    }
    // A value past the table, here 255, falls back to Unknown error, the same text as the table's
    // last entry.
    EXPECT_EQ(ReasonMessage(static_cast<Reason>(255)), "Unknown error");
}

// Resource 0, ChargingHistories and 13 have no name. A property of a named resource is either
// named or reads unknown, while a property of an unnamed resource stays empty.
TEST(NaroErrorTest, OnlyChargingResourcesHaveNames) {
    EXPECT_EQ(ResourceName(Resource::ChargingProfiles), "chargingProfiles");
    EXPECT_EQ(ResourceName(static_cast<Resource>(0)), "");
    EXPECT_EQ(ResourceName(Resource::ChargingHistories), "");
    EXPECT_EQ(ResourceName(static_cast<Resource>(13)), "");
    EXPECT_EQ(PropertyName(Resource::ChargingProfiles, 21), "targetSoc");
    EXPECT_EQ(PropertyName(Resource::ChargingProfiles, 0), "unknown");
    EXPECT_EQ(PropertyName(Resource::PowerCurves, 1), "");
}

}  // namespace
