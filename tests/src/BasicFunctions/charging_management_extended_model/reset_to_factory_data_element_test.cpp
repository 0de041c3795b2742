/*
 * Checks the reset-to-factory-data element in two ways: through the shared typed suite, via the
 * traits below, and through its own cases. Its single property is an enumeration that can be set
 * by value or by exact name, and it reads origin until set. Values outside the table are accepted
 * by value and named unknown. Clearing and updating each send one notification.
 */
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"

#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::ResetToFactoryDataElement;

// Plugs this element into the shared suite with a single property and no deep copy.
template <>
struct ElementPatternTraits<ResetToFactoryDataElement> {
    static constexpr const char* kSpecName = "resetToFactoryData";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ResetToFactoryData;
    static constexpr bool kHasDeepCopy = false;

    static std::vector<std::string> PropertyNames() { return {"resetToFactoryData"}; }
    static std::unique_ptr<ResetToFactoryDataElement> Make(const std::string& id) {
        return std::make_unique<ResetToFactoryDataElement>(id);
    }
    static ResetToFactoryDataElement::Property SetOne(ResetToFactoryDataElement& element) {
        element.SetResetToFactoryData(ResetToFactoryDataElement::ResetToFactoryData::notOrigin);
        return ResetToFactoryDataElement::Property::resetToFactoryData;
    }
    // Fill uses the name form while SetOne uses the value form, so the two helpers cover both
    // setter forms.
    static void Fill(ResetToFactoryDataElement& element) { element.SetResetToFactoryData("notOrigin"); }
    // Name matching is exact: a capital letter, an empty name, a trailing blank and the property's
    // own name are all not value names.
    static std::vector<RefusedSetter<ResetToFactoryDataElement>> RefusedSetters() {
        using R = ResetToFactoryDataElement;
        return {
            {"capitalised", [](R& e) { return e.SetResetToFactoryData("NotOrigin"); }},
            {"empty", [](R& e) { return e.SetResetToFactoryData(""); }},
            {"trailing blank", [](R& e) { return e.SetResetToFactoryData("origin "); }},
            {"property name", [](R& e) { return e.SetResetToFactoryData("resetToFactoryData"); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(ResetToFactoryData, ElementPatternTest, ::testing::Types<ResetToFactoryDataElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using Value = ResetToFactoryDataElement::ResetToFactoryData;
using ResetProperty = ResetToFactoryDataElement::Property;

// An empty ID is replaced by a non-empty one, and the value reads origin even though nothing was
// set.
TEST(ResetToFactoryDataElementTest, NewElementIsOriginUnset) {
    const ResetToFactoryDataElement element("");
    EXPECT_FALSE(element.GetID().empty());
    EXPECT_EQ(element.GetResetToFactoryData(), Value::origin);
    EXPECT_EQ(element.GetResetToFactoryDataString(), "origin");
    EXPECT_FALSE(element.IsPropertySet(ResetProperty::resetToFactoryData));
}

// Setting back to origin, the default value, still marks the property as set.
TEST(ResetToFactoryDataElementTest, ByName) {
    ResetToFactoryDataElement element("r");
    EXPECT_TRUE(element.SetResetToFactoryData("notOrigin"));
    EXPECT_EQ(element.GetResetToFactoryData(), Value::notOrigin);
    EXPECT_TRUE(element.SetResetToFactoryData("origin"));
    EXPECT_EQ(element.GetResetToFactoryDataString(), "origin");
    EXPECT_TRUE(element.IsPropertySet(ResetProperty::resetToFactoryData));
}

// By value there is no table check: 7 is kept, and only the string form falls back to unknown.
TEST(ResetToFactoryDataElementTest, ValueOutsideTheTableIsStoredAndNamedUnknown) {
    ResetToFactoryDataElement element("r");
    EXPECT_TRUE(element.SetResetToFactoryData(Value{7}));
    EXPECT_EQ(element.GetResetToFactoryDataString(), "unknown");
}

// Clearing restores origin and the unset flag together and notifies once.
TEST(ResetToFactoryDataElementTest, ClearGivesOriginUnsetWithOneNotification) {
    ResetToFactoryDataElement element("r");
    ASSERT_TRUE(element.SetResetToFactoryData(Value::notOrigin));
    test_support::NotificationCounter counter(element);
    element.ClearProperty(ResetProperty::resetToFactoryData);
    EXPECT_EQ(element.GetResetToFactoryData(), Value::origin);
    EXPECT_FALSE(element.IsPropertySet(ResetProperty::resetToFactoryData));
    EXPECT_EQ(counter.Count(), 1u);
}

// An unset source copies nothing, yet Update still returns true and notifies once.
TEST(ResetToFactoryDataElementTest, UpdateFromAnUnsetElementStillNotifiesOnce) {
    ResetToFactoryDataElement element("r");
    ASSERT_TRUE(element.SetResetToFactoryData(Value::notOrigin));
    test_support::NotificationCounter counter(element);
    EXPECT_TRUE(element.Update(ResetToFactoryDataElement("other")));
    EXPECT_EQ(element.GetResetToFactoryData(), Value::notOrigin);
    EXPECT_EQ(counter.Count(), 1u);
}

// A name that is not this element's property, here another resource's spec name, converts to 2.
TEST(ResetToFactoryDataElementTest, PropertyNames) {
    EXPECT_EQ(ResetToFactoryDataElement::FromString("resetToFactoryData"), ResetProperty::resetToFactoryData);
    EXPECT_EQ(static_cast<int>(ResetToFactoryDataElement::FromString("settings")), 2);
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
