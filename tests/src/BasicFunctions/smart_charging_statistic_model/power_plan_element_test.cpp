/*
 * Tests PowerPlanElement, whose planned power and timestamp properties are lists. The traits feed
 * the shared typed ElementPatternTest suite with a fill and with refused setters that show a
 * single bad entry rejects the whole list. The two direct tests show that empty lists count as
 * set, and that the lists are checked on their own, with 255 entries as the largest length taken.
 */
#include "BasicFunctions/smart_charging_statistic_model/power_plan_element.h"

#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::smart_charging_statistic_model::PowerPlanElement;

template <>
struct ElementPatternTraits<PowerPlanElement> {
    static constexpr const char* kSpecName = "powerPlans";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::PowerPlans;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() { return {"chargingHistoryId", "plannedPower", "timestamp"}; }
    static std::unique_ptr<PowerPlanElement> Make(const std::string& id) {
        return std::make_unique<PowerPlanElement>(id);
    }
    static PowerPlanElement::Property SetOne(PowerPlanElement& element) {
        // One list holding both power edges, -50000 and 400000, is accepted as a single change.
        element.SetPlannedPower({-50000, 400000});
        return PowerPlanElement::Property::plannedPower;
    }
    static void Fill(PowerPlanElement& element) {
        element.SetChargingHistoryId(3);
        element.SetPlannedPower({11000, 7000});
        element.SetTimestamp({"2024-03-01T10:00:00", "2024-03-01T11:00:00"});
    }
    // Each power must lie in -50000 to 400000 and each timestamp must have the 'T' form. Lists of
    // 256 entries are refused, while 255 is taken in a direct test below, and the history id must
    // not exceed 4294967295.
    static std::vector<RefusedSetter<PowerPlanElement>> RefusedSetters() {
        using P = PowerPlanElement;
        return {
            {"one power too high",
             [](P& e) {
                 return e.SetPlannedPower({0, 400001});
             }},
            {"one power too low", [](P& e) { return e.SetPlannedPower({-50001}); }},
            {"256 powers", [](P& e) { return e.SetPlannedPower(std::vector<std::int64_t>(256, 0)); }},
            {"one bad timestamp among good ones",
             [](P& e) {
                 // Only the middle timestamp has a blank in place of 'T', yet the whole list is
                 // refused.
                 return e.SetTimestamp({"2024-03-01T10:00:00", "2024-03-01 11:00:00", "2024-03-01T12:00:00"});
             }},
            {"256 timestamps",
             [](P& e) { return e.SetTimestamp(std::vector<std::string>(256, "2024-03-01T10:00:00")); }},
            {"history id 4294967296", [](P& e) { return e.SetChargingHistoryId(4294967296); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(PowerPlan, ElementPatternTest, ::testing::Types<PowerPlanElement>);

}  // namespace test_support

namespace basic_functions {
namespace smart_charging_statistic_model {
namespace {

// An empty list is a valid value: both setters return true and set their flags, so a set flag
// means assigned, not non-empty.
TEST(PowerPlanElementTest, EmptyListsAreAcceptedAndMarked) {
    PowerPlanElement element("p");
    EXPECT_TRUE(element.SetPlannedPower({}));
    EXPECT_TRUE(element.SetTimestamp({}));
    EXPECT_TRUE(element.IsPropertySet(PowerPlanElement::Property::plannedPower));
    EXPECT_TRUE(element.IsPropertySet(PowerPlanElement::Property::timestamp));
}

// 255 powers stand beside a single timestamp, so neither setter compares its length with the other
// list.
TEST(PowerPlanElementTest, ListLengthsAreNotComparedAndTheLongestListFits) {
    PowerPlanElement element("p");
    EXPECT_TRUE(element.SetPlannedPower(std::vector<std::int64_t>(255, 400000)));
    EXPECT_TRUE(element.SetTimestamp({"2024-03-01T10:00:00Z"}));
    EXPECT_EQ(element.GetPlannedPower().size(), 255u);
    EXPECT_EQ(element.GetTimestamp().size(), 1u);
}

}  // namespace
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
