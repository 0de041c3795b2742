/*
 * Checks the preferred charging time element in two ways: through the shared typed element suite,
 * which the traits below feed, and through its own fixture cases. Start and end times are accepted
 * only in an hh:mm:ss form. They are stored with fractional seconds dropped and their own offset
 * replaced by the vehicle offset, or by Z when no offset is set. The vehicle offset is set and
 * cleared through the vehicle clock helpers, so the fixture clears it after each test to keep one
 * test's offset out of the next.
 */
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"

#include "support/element_pattern.h"
#include "vehicle_clock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::PreferredChargingTimeElement;

// Gives the shared element suite what it needs for this type: its spec name, its error resource,
// that deep copies exist, its property names in the listed order, and ways to build, partly set,
// fully set and refuse.
template <>
struct ElementPatternTraits<PreferredChargingTimeElement> {
    static constexpr const char* kSpecName = "preferredChargingTimes";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::PreferredChargingTimes;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() { return {"endTime", "isActivated", "startTime"}; }
    static std::unique_ptr<PreferredChargingTimeElement> Make(const std::string& id) {
        return std::make_unique<PreferredChargingTimeElement>(id);
    }
    // Sets only the start time and returns that property, so exactly one flag is known to be set.
    static PreferredChargingTimeElement::Property SetOne(PreferredChargingTimeElement& element) {
        element.SetStartTime("22:00:00");
        return PreferredChargingTimeElement::Property::startTime;
    }
    static void Fill(PreferredChargingTimeElement& element) {
        element.SetStartTime("22:00:00");
        // The end time carries fractional seconds and an offset of its own, both of which the
        // setter accepts and rewrites when storing.
        element.SetEndTime("06:00:00.500+01:00");
        element.SetIsActivated(true);
    }
    // Each case pairs a label with a setter call on a malformed time: no leading zero, no seconds,
    // empty, a date part, a one-digit offset, or text after the zone.
    static std::vector<RefusedSetter<PreferredChargingTimeElement>> RefusedSetters() {
        using P = PreferredChargingTimeElement;
        return {
            {"start time without leading zero", [](P& e) { return e.SetStartTime("6:45:00"); }},
            {"start time without seconds", [](P& e) { return e.SetStartTime("06:45"); }},
            {"start time empty", [](P& e) { return e.SetStartTime(""); }},
            {"end time with a date", [](P& e) { return e.SetEndTime("2024-05-01T06:45:00Z"); }},
            {"end time with a short offset", [](P& e) { return e.SetEndTime("06:45:00+2"); }},
            {"end time with trailing text", [](P& e) { return e.SetEndTime("06:45:00Zulu"); }},
        };
    }
};

// Runs every test of the shared pattern suite for this one type.
INSTANTIATE_TYPED_TEST_SUITE_P(PreferredChargingTime, ElementPatternTest,
                               ::testing::Types<PreferredChargingTimeElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using PreferredTimeProperty = PreferredChargingTimeElement::Property;

class PreferredChargingTimeElementTest : public ::testing::Test {
protected:
    // An offset set inside a test would otherwise still apply in the tests that follow.
    void TearDown() override { ClearVehicleOffset(); }

    PreferredChargingTimeElement element{"preferred"};
};

TEST_F(PreferredChargingTimeElementTest, DefaultsAreUnset) {
    EXPECT_EQ(element.GetStartTime(), "");
    EXPECT_EQ(element.GetEndTime(), "");
    EXPECT_FALSE(element.IsActivated());
    for (const auto property :
         {PreferredTimeProperty::endTime, PreferredTimeProperty::isActivated, PreferredTimeProperty::startTime}) {
        EXPECT_FALSE(element.IsPropertySet(property));
    }
}

// Each case sets both times under one vehicle offset and expects the same stored text for both.
// For example, 07:30:00.123+01:00 under +02:00 loses .123 and its +01:00 and is stored as
// 07:30:00+02:00. With no offset known, 07:30:00.250+02:00 becomes 07:30:00Z.
TEST_F(PreferredChargingTimeElementTest, TimesAreStoredWithTheVehicleOffsetInPlaceOfTheirOwn) {
    struct Case {
        std::string given;
        std::string offset;  // empty: none known
        std::string stored;
    };
    const std::vector<Case> cases{
        {"07:30:00", "", "07:30:00Z"},
        {"07:30:00.250Z", "", "07:30:00Z"},
        {"07:30:00.250+02:00", "", "07:30:00Z"},
        {"07:30:00", "+02:00", "07:30:00+02:00"},
        {"07:30:00.123+01:00", "+02:00", "07:30:00+02:00"},
        {"23:59:59-05:30", "-05:30", "23:59:59-05:30"},
        {"99:99:99", "", "99:99:99Z"},  // the form is checked, not the clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + " with offset '" + c.offset + "'");
        // Each case sets or clears the offset itself, since the previous case's offset would
        // otherwise still be in force.
        c.offset.empty() ? ClearVehicleOffset() : SetVehicleOffset(c.offset);
        ASSERT_TRUE(element.SetStartTime(c.given));
        EXPECT_EQ(element.GetStartTime(), c.stored);
        ASSERT_TRUE(element.SetEndTime(c.given));
        EXPECT_EQ(element.GetEndTime(), c.stored);
    }
}

// The offset is in effect while both elements are set and is cleared before Update, so the
// expected +01:00 shows that Update copies the stored text rather than patching it again with Z.
TEST_F(PreferredChargingTimeElementTest, UpdateCopiesSetPropertiesAsStored) {
    SetVehicleOffset("+01:00");
    PreferredChargingTimeElement source("source");
    ASSERT_TRUE(source.SetEndTime("06:00:00"));
    ASSERT_TRUE(element.SetStartTime("22:00:00"));
    ClearVehicleOffset();
    test_support::NotificationCounter counter(element);

    EXPECT_TRUE(element.Update(source));
    EXPECT_EQ(element.GetEndTime(), "06:00:00+01:00") << "copied, not patched again";
    EXPECT_EQ(element.GetStartTime(), "22:00:00+01:00") << "not set in the source: kept";
    EXPECT_FALSE(element.IsPropertySet(PreferredTimeProperty::isActivated));
    // One notification for the whole Update, not one per copied property.
    EXPECT_EQ(counter.Count(), 1u);

    EXPECT_TRUE(element.Update(PreferredChargingTimeElement("empty")));
    EXPECT_EQ(counter.Count(), 2u) << "notified also when nothing was copied";
}

// The init function runs on the new element while it is built, and its false result neither stops
// construction nor undoes the set it made.
TEST_F(PreferredChargingTimeElementTest, InitFunctionResultIsNotUsed) {
    const PreferredChargingTimeElement built("built", [](PreferredChargingTimeElement& e) {
        e.SetIsActivated(true);
        return false;
    });
    EXPECT_EQ(built.GetID(), "built");
    EXPECT_TRUE(built.IsActivated());
    EXPECT_TRUE(built.IsPropertySet(PreferredTimeProperty::isActivated));
}

// Added and Removed change no property and send no notification; equality with a copy taken
// beforehand shows the state is unchanged.
TEST_F(PreferredChargingTimeElementTest, HooksDoNothing) {
    ASSERT_TRUE(element.SetIsActivated(true));
    const PreferredChargingTimeElement before(element);
    test_support::NotificationCounter counter(element);
    element.Added();
    element.Removed();
    EXPECT_TRUE(element == before);
    EXPECT_EQ(counter.Count(), 0u);
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
