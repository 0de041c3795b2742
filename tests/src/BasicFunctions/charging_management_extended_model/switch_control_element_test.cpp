/*
 * Checks the switch control element through the shared typed suite via the traits below and
 * through its own cases. It holds a restriction reason, a switch value and a switch value
 * configuration. Each enumeration can be set by name or by value, and names are matched exactly
 * against tables in value order. A non-empty configuration limits which switch values both setter
 * forms accept, while an empty one allows all of them. Update, copies and deep copies carry the
 * value over without that check, and setting a configuration does not alter the current value.
 */
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"

#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::SwitchControlElement;

// Plugs this element into the shared suite, with deep copy support and its three properties in the
// listed order.
template <>
struct ElementPatternTraits<SwitchControlElement> {
    static constexpr const char* kSpecName = "switchControls";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::SwitchControls;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() {
        return {"restrictionReason", "switchValue", "switchValueConfiguration"};
    }
    static std::unique_ptr<SwitchControlElement> Make(const std::string& id) {
        return std::make_unique<SwitchControlElement>(id);
    }
    static SwitchControlElement::Property SetOne(SwitchControlElement& element) {
        element.SetSwitchValue(SwitchControlElement::SwitchValue::onOnce);
        return SwitchControlElement::Property::switchValue;
    }
    // Fill sets the reason by value and the switch value and configuration by name; timerActive is
    // in the configuration it then sets.
    static void Fill(SwitchControlElement& element) {
        element.SetRestrictionReason(SwitchControlElement::RestrictionReason::calculating);
        element.SetSwitchValue("timerActive");
        element.SetSwitchValueConfiguration(std::vector<std::string>{"timerSkipped", "timerActive"});
    }
    // Reason names come from their own table, so a switch value name is refused as a reason.
    // Switch values are refused by name, and by value outside 0 to 6, unlike the reason by value.
    // A configuration is refused whole for any bad entry or for 256 entries, one more than the 255
    // accepted below.
    static std::vector<RefusedSetter<SwitchControlElement>> RefusedSetters() {
        using S = SwitchControlElement;
        return {
            {"reason of another table", [](S& e) { return e.SetRestrictionReason("timerActive"); }},
            {"reason capitalised", [](S& e) { return e.SetRestrictionReason("Defect"); }},
            {"value name empty", [](S& e) { return e.SetSwitchValue(""); }},
            {"value name with blank", [](S& e) { return e.SetSwitchValue("max "); }},
            {"value outside the table", [](S& e) { return e.SetSwitchValue(S::SwitchValue{7}); }},
            {"value outside the table (negative)", [](S& e) { return e.SetSwitchValue(S::SwitchValue{-1}); }},
            {"configuration with a wrong-case name",
             [](S& e) {
                 return e.SetSwitchValueConfiguration(std::vector<std::string>{"off", "Off"});
             }},
            {"configuration with a value outside the table",
             [](S& e) {
                 return e.SetSwitchValueConfiguration(
                     std::vector<S::SwitchValue>{S::SwitchValue::off, S::SwitchValue{9}});
             }},
            {"configuration of 256 names",
             [](S& e) { return e.SetSwitchValueConfiguration(std::vector<std::string>(256, "off")); }},
            {"configuration of 256 values",
             [](S& e) { return e.SetSwitchValueConfiguration(std::vector<S::SwitchValue>(256, S::SwitchValue::off)); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(SwitchControl, ElementPatternTest, ::testing::Types<SwitchControlElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using SwitchValue = SwitchControlElement::SwitchValue;
using Names = std::vector<std::string>;

// Switch value names in value order: each name's index is its numeric value, as the conversion
// case checks.
const Names kAllValues{"reduced", "max", "off", "onPermanent", "onOnce", "timerSkipped", "timerActive"};

class SwitchControlElementTest : public ::testing::Test {
protected:
    SwitchControlElement element{"switch"};
};

// Each enumeration reads its first table entry, the configuration is empty, and no property is
// marked set.
TEST_F(SwitchControlElementTest, DefaultsAreUnset) {
    EXPECT_EQ(element.GetRestrictionReasonString(), "defect");
    EXPECT_EQ(element.GetSwitchValue(), SwitchValue::reduced);
    EXPECT_EQ(element.GetSwitchValueString(), "reduced");
    EXPECT_TRUE(element.GetSwitchValueConfiguration().empty());
    for (const auto property :
         {SwitchControlElement::Property::restrictionReason, SwitchControlElement::Property::switchValue,
          SwitchControlElement::Property::switchValueConfiguration}) {
        EXPECT_FALSE(element.IsPropertySet(property));
    }
}

// Each name must give its index as the value, and each value must give its name back; reasons run
// defect 0, initializing 1, calculating 2.
TEST_F(SwitchControlElementTest, ValueAndReasonNamesConvertBothWays) {
    for (std::size_t value = 0; value < kAllValues.size(); ++value) {
        ASSERT_TRUE(element.SetSwitchValue(kAllValues[value])) << kAllValues[value];
        EXPECT_EQ(static_cast<std::size_t>(element.GetSwitchValue()), value);
        ASSERT_TRUE(element.SetSwitchValue(static_cast<SwitchValue>(value)));
        EXPECT_EQ(element.GetSwitchValueString(), kAllValues[value]);
    }
    const Names reasons{"defect", "initializing", "calculating"};
    for (std::size_t value = 0; value < reasons.size(); ++value) {
        ASSERT_TRUE(element.SetRestrictionReason(reasons[value]));
        EXPECT_EQ(static_cast<std::size_t>(element.GetRestrictionReason()), value);
        EXPECT_EQ(element.GetRestrictionReasonString(), reasons[value]);
    }
}

// By value the reason has no table check: 9 is stored, marked set and named unknown.
TEST_F(SwitchControlElementTest, ReasonByValueIsNeverRefused) {
    EXPECT_TRUE(element.SetRestrictionReason(SwitchControlElement::RestrictionReason{9}));
    EXPECT_TRUE(element.IsPropertySet(SwitchControlElement::Property::restrictionReason));
    EXPECT_EQ(element.GetRestrictionReasonString(), "unknown");
}

// After the loop the value is timerActive, the last name in kAllValues. Once the configuration is
// off and max, reduced is refused in both forms and the value stays timerActive.
TEST_F(SwitchControlElementTest, ConfigurationRestrictsBothSetterForms) {
    for (const std::string& name : kAllValues) {
        EXPECT_TRUE(element.SetSwitchValue(name)) << "empty configuration allows " << name;
    }
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"off", "max"}));
    EXPECT_FALSE(element.SetSwitchValue("reduced"));
    EXPECT_FALSE(element.SetSwitchValue(SwitchValue::reduced));
    EXPECT_EQ(element.GetSwitchValue(), SwitchValue::timerActive);
    EXPECT_TRUE(element.SetSwitchValue("off"));
    EXPECT_TRUE(element.SetSwitchValue(SwitchValue::max));
}

// A refused value sends no notification, and an allowed one sends exactly one.
TEST_F(SwitchControlElementTest, SkipSwitchConfiguration) {
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"timerSkipped", "timerActive"}));
    test_support::NotificationCounter counter(element);
    EXPECT_FALSE(element.SetSwitchValue("onOnce"));
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(element.SetSwitchValue("timerSkipped"));
    EXPECT_EQ(element.GetSwitchValue(), SwitchValue::timerSkipped);
    EXPECT_EQ(counter.Count(), 1u);
}

// A configuration with one bad name leaves max in place. An empty one is accepted, marked set, and
// allows every value again.
TEST_F(SwitchControlElementTest, RefusedConfigurationKeepsTheOldOne) {
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"max"}));
    EXPECT_FALSE(element.SetSwitchValueConfiguration(Names{"off", "Off"}));
    EXPECT_EQ(element.GetSwitchValueConfiguration(), Names{"max"});
    EXPECT_TRUE(element.SetSwitchValueConfiguration(Names{}));
    EXPECT_TRUE(element.IsPropertySet(SwitchControlElement::Property::switchValueConfiguration));
    for (const std::string& name : kAllValues) {
        EXPECT_TRUE(element.SetSwitchValue(name)) << "empty configuration allows " << name;
    }
}

// Order and duplicates are kept, values are read back as names, and 255 entries fit.
TEST_F(SwitchControlElementTest, ConfigurationIsStoredAsGiven) {
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"max", "off", "max"}));
    EXPECT_EQ(element.GetSwitchValueConfiguration(), (Names{"max", "off", "max"}));
    ASSERT_TRUE(
        element.SetSwitchValueConfiguration(std::vector<SwitchValue>{SwitchValue::timerActive, SwitchValue::reduced}));
    EXPECT_EQ(element.GetSwitchValueConfiguration(), (Names{"timerActive", "reduced"}));
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names(255, "off")));
    EXPECT_EQ(element.GetSwitchValueConfiguration().size(), 255u);
}

// onOnce stays even though the new configuration excludes it; only later sets are checked.
TEST_F(SwitchControlElementTest, ConfigurationLeavesTheCurrentValue) {
    ASSERT_TRUE(element.SetSwitchValue(SwitchValue::onOnce));
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"timerSkipped", "timerActive"}));
    EXPECT_EQ(element.GetSwitchValue(), SwitchValue::onOnce);
}

// The source's onOnce is copied even though the element's configuration excludes it, and that
// configuration is kept. The copy constructor and DeepCopy with an empty ID keep onOnce too.
TEST_F(SwitchControlElementTest, UpdateAndCopiesSkipTheConfigurationTest) {
    SwitchControlElement source("source");
    ASSERT_TRUE(source.SetSwitchValue(SwitchValue::onOnce));
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"timerSkipped", "timerActive"}));
    EXPECT_TRUE(element.Update(source));
    EXPECT_EQ(element.GetSwitchValue(), SwitchValue::onOnce);
    EXPECT_EQ(element.GetSwitchValueConfiguration(), (Names{"timerSkipped", "timerActive"}));

    const SwitchControlElement copy(element);
    EXPECT_EQ(copy.GetSwitchValue(), SwitchValue::onOnce);
    EXPECT_EQ(element.DeepCopy("")->GetSwitchValue(), SwitchValue::onOnce);
}

// Clearing empties the list and unmarks it, so onPermanent, which was outside the old list, is
// allowed again.
TEST_F(SwitchControlElementTest, ClearingTheConfigurationLiftsTheRestriction) {
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"off"}));
    element.ClearProperty(SwitchControlElement::Property::switchValueConfiguration);
    EXPECT_TRUE(element.GetSwitchValueConfiguration().empty());
    EXPECT_FALSE(element.IsPropertySet(SwitchControlElement::Property::switchValueConfiguration));
    EXPECT_TRUE(element.SetSwitchValue("onPermanent"));
}

// The same names in another order compare unequal.
TEST_F(SwitchControlElementTest, EqualityComparesConfigurationsItemByItem) {
    SwitchControlElement other("other");
    ASSERT_TRUE(element.SetSwitchValueConfiguration(Names{"off", "max"}));
    ASSERT_TRUE(other.SetSwitchValueConfiguration(Names{"max", "off"}));
    EXPECT_FALSE(element == other);
    ASSERT_TRUE(other.SetSwitchValueConfiguration(Names{"off", "max"}));
    EXPECT_TRUE(element == other);
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
