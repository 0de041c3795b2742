/*
 * Fits ValueControlElement into the shared element test pattern and adds checks of its defaults,
 * distance units, property names and clearing. The ElementPatternTraits specialisation gives the
 * typed ElementPatternTest suite what it needs: the spec name, error resource and property names,
 * a factory, one setter, a Fill that sets every property, and setters that must be refused. The
 * local tests reuse Fill, so its values must keep differing from every default.
 */
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"

#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::ValueControlElement;

template <>
struct ElementPatternTraits<ValueControlElement> {
    static constexpr const char* kSpecName = "valueControls";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ValueControls;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() {
        return {"currentValue", "maxValue", "minValue", "resolution", "restrictionReason", "unitDistance"};
    }
    static std::unique_ptr<ValueControlElement> Make(const std::string& id) {
        return std::make_unique<ValueControlElement>(id);
    }
    static ValueControlElement::Property SetOne(ValueControlElement& element) {
        element.SetResolution(5);
        return ValueControlElement::Property::resolution;
    }
    // Every value differs from its default (zero, defect, km) and stays within its limits, with
    // the current value between min and max. Clearing each property therefore visibly restores
    // something.
    static void Fill(ValueControlElement& element) {
        element.SetCurrentValue(70);
        element.SetMaxValue(100);
        element.SetMinValue(50);
        element.SetResolution(10);
        element.SetRestrictionReason("calculating");
        element.SetUnitDistance("miles");
    }
    // Each setter here must return false: 3001 and -1 as values, a resolution of 0 or 101, and
    // text outside the element's own tables. Units are matched by exact case and do not include
    // restriction reasons such as defect.
    static std::vector<RefusedSetter<ValueControlElement>> RefusedSetters() {
        using V = ValueControlElement;
        return {
            {"currentValue 3001", [](V& e) { return e.SetCurrentValue(3001); }},
            {"maxValue -1", [](V& e) { return e.SetMaxValue(-1); }},
            {"minValue 3001", [](V& e) { return e.SetMinValue(3001); }},
            {"resolution 0", [](V& e) { return e.SetResolution(0); }},
            {"resolution 101", [](V& e) { return e.SetResolution(101); }},
            {"reason unknown", [](V& e) { return e.SetRestrictionReason("unknown"); }},
            {"unit capitalised", [](V& e) { return e.SetUnitDistance("Km"); }},
            {"unit empty", [](V& e) { return e.SetUnitDistance(""); }},
            {"unit of another table", [](V& e) { return e.SetUnitDistance("defect"); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(ValueControl, ElementPatternTest, ::testing::Types<ValueControlElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

TEST(ValueControlElementTest, DefaultsAreZeroKmDefectUnset) {
    const ValueControlElement element("e");
    EXPECT_EQ(element.GetCurrentValue(), 0);
    EXPECT_EQ(element.GetMaxValue(), 0);
    EXPECT_EQ(element.GetMinValue(), 0);
    EXPECT_EQ(element.GetResolution(), 0);
    EXPECT_EQ(element.GetRestrictionReasonString(), "defect");
    EXPECT_EQ(element.GetUnitDistanceString(), "km");
    // Properties are numbered 1 to 6, so the loop covers each one. A fresh element reports none as
    // set even though each has a readable default.
    for (std::uint64_t p = 1; p <= 6; ++p) {
        EXPECT_FALSE(element.IsPropertySet(static_cast<ValueControlElement::Property>(p)));
    }
}

TEST(ValueControlElementTest, UnitDistance) {
    ValueControlElement element("e");
    EXPECT_TRUE(element.SetUnitDistance("miles"));
    EXPECT_EQ(element.GetUnitDistance(), ValueControlElement::UnitDistance::miles);
    EXPECT_TRUE(element.SetUnitDistance("km"));
    EXPECT_EQ(element.GetUnitDistanceString(), "km");
    // An enum value with no name of its own is stored and read back as unknown rather than
    // refused.
    EXPECT_TRUE(element.SetUnitDistance(ValueControlElement::UnitDistance{5}));
    EXPECT_EQ(element.GetUnitDistanceString(), "unknown");
}

TEST(ValueControlElementTest, PropertyNamesAreItsOwn) {
    EXPECT_EQ(ValueControlElement::FromString("unitDistance"), ValueControlElement::Property::unitDistance);
    // Each element numbers its properties itself: here maxValue is 2 and restrictionReason is 5. A
    // name it lacks, such as dateTimeValue of value indications, or a null pointer, yields 7.
    EXPECT_EQ(static_cast<int>(ValueControlElement::FromString("maxValue")), 2);
    EXPECT_EQ(static_cast<int>(ValueControlElement::FromString("restrictionReason")), 5);
    EXPECT_EQ(static_cast<int>(ValueControlElement::FromString("dateTimeValue")), 7);
    EXPECT_EQ(static_cast<int>(ValueControlElement::FromString(static_cast<const char*>(nullptr))), 7);
}

TEST(ValueControlElementTest, ClearPropertyRestoresEachDefault) {
    ValueControlElement element("e");
    test_support::ElementPatternTraits<ValueControlElement>::Fill(element);
    for (std::uint64_t p = 1; p <= 6; ++p) {
        element.ClearProperty(static_cast<ValueControlElement::Property>(p));
    }
    // The cleared element must compare equal to one with another ID, so == looks only at the
    // property values.
    EXPECT_TRUE(element == ValueControlElement("fresh"));
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
