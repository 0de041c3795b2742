/*
 * Tests the statistic's ResetToFactoryDataElement, a marker with a single property that is either
 * origin or notOrigin. The traits give the shared typed ElementPatternTest suite a setter by
 * enumerator, a fill by name, and names or values that must be refused. The direct tests cover a
 * new marker built with an empty id, and an Update made inside a caller's batch.
 */
#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"

#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::smart_charging_statistic_model::ResetToFactoryDataElement;

template <>
struct ElementPatternTraits<ResetToFactoryDataElement> {
    static constexpr const char* kSpecName = "resetToFactoryDatas";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ResetToFactoryData;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() { return {"resetToFactoryData"}; }
    static std::unique_ptr<ResetToFactoryDataElement> Make(const std::string& id) {
        return std::make_unique<ResetToFactoryDataElement>(id);
    }
    static ResetToFactoryDataElement::Property SetOne(ResetToFactoryDataElement& element) {
        // SetOne uses the enumerator form of the setter and Fill the name form, so the suite goes
        // through both.
        element.SetResetToFactoryData(ResetToFactoryDataElement::ResetToFactoryData::notOrigin);
        return ResetToFactoryDataElement::Property::resetToFactoryData;
    }
    static void Fill(ResetToFactoryDataElement& element) { element.SetResetToFactoryData("notOrigin"); }
    static std::vector<RefusedSetter<ResetToFactoryDataElement>> RefusedSetters() {
        using R = ResetToFactoryDataElement;
        // Names match exactly: a capital letter or a trailing blank is refused, as is a raw value
        // of 256, which is outside one byte.
        return {
            {"capitalised", [](R& e) { return e.SetResetToFactoryData("NotOrigin"); }},
            {"trailing blank", [](R& e) { return e.SetResetToFactoryData("origin "); }},
            {"value 256", [](R& e) { return e.SetResetToFactoryData(R::ResetToFactoryData{256}); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(StatisticResetToFactoryData, ElementPatternTest,
                               ::testing::Types<ResetToFactoryDataElement>);

}  // namespace test_support

namespace basic_functions {
namespace smart_charging_statistic_model {
namespace {

// An empty id passed to the constructor still leaves a non-empty id. The marker starts out reading
// "origin" with its flag unset.
TEST(StatisticResetToFactoryDataElementTest, NewMarkerIsOriginUnset) {
    const ResetToFactoryDataElement element("");
    EXPECT_FALSE(element.GetID().empty());
    EXPECT_EQ(element.GetResetToFactoryDataString(), "origin");
    EXPECT_FALSE(element.IsPropertySet(ResetToFactoryDataElement::Property::resetToFactoryData));
}

// The charging model's marker shares this class's code but opens a batch
// of its own; this one, as the statistic's other elements, does not.
TEST(StatisticResetToFactoryDataElementTest, UpdateInsideACallersBatchNotifiesAtItsEnd) {
    // Within the caller's batch, the counter stays at 0 until FinishUpdate sends one notification,
    // and by then the copied "notOrigin" is in place.
    ResetToFactoryDataElement target("t");
    ResetToFactoryDataElement source("s");
    ASSERT_TRUE(source.SetResetToFactoryData("notOrigin"));
    test_support::NotificationCounter counter(target);

    target.BeginUpdate();
    EXPECT_TRUE(target.Update(source));
    EXPECT_EQ(counter.Count(), 0u);
    target.FinishUpdate();
    EXPECT_EQ(counter.Count(), 1u);
    EXPECT_EQ(target.GetResetToFactoryDataString(), "notOrigin");
}

}  // namespace
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
