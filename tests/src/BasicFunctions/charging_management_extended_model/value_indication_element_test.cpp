/*
 * Fits ValueIndicationElement into the shared element test pattern, in the same way as value
 * controls. It adds checks on how the date-time text is stored, how the element numbers its
 * property names and how clearing restores defaults. Its six properties include dateTimeValue
 * where value controls have a distance unit.
 */
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"

#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::ValueIndicationElement;

template <>
struct ElementPatternTraits<ValueIndicationElement> {
    static constexpr const char* kSpecName = "valueIndications";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ValueIndications;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() {
        return {"currentValue", "dateTimeValue", "maxValue", "minValue", "resolution", "restrictionReason"};
    }
    static std::unique_ptr<ValueIndicationElement> Make(const std::string& id) {
        return std::make_unique<ValueIndicationElement>(id);
    }
    static ValueIndicationElement::Property SetOne(ValueIndicationElement& element) {
        element.SetDateTimeValue("2024-05-01T06:30:00Z");
        return ValueIndicationElement::Property::dateTimeValue;
    }
    // Min above max (2 and 1) is accepted, so each setter judges its value alone. The current
    // value of 3000 passes where a max of 3001 is refused.
    static void Fill(ValueIndicationElement& element) {
        element.SetCurrentValue(3000);
        element.SetDateTimeValue("2024-05-01T06:30:00.500+02:00");
        element.SetMaxValue(1);
        element.SetMinValue(2);
        element.SetResolution(100);
        element.SetRestrictionReason("initializing");
    }
    // A date-time must hold a date, a T and a time, be non-empty and stay within a length bound.
    // The restriction reason is matched by exact case.
    static std::vector<RefusedSetter<ValueIndicationElement>> RefusedSetters() {
        using V = ValueIndicationElement;
        return {
            {"currentValue -1", [](V& e) { return e.SetCurrentValue(-1); }},
            {"maxValue 3001", [](V& e) { return e.SetMaxValue(3001); }},
            {"minValue -1", [](V& e) { return e.SetMinValue(-1); }},
            {"resolution 0", [](V& e) { return e.SetResolution(0); }},
            {"date-time with a blank", [](V& e) { return e.SetDateTimeValue("2024-05-01 06:30:00"); }},
            {"date-time empty", [](V& e) { return e.SetDateTimeValue(""); }},
            {"date alone", [](V& e) { return e.SetDateTimeValue("2024-05-01"); }},
            {"date-time of 70000 bytes",
             [](V& e) { return e.SetDateTimeValue("2024-05-01T06:30:00Z" + std::string(70000, '0')); }},
            {"reason capitalised", [](V& e) { return e.SetRestrictionReason("Defect"); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(ValueIndication, ElementPatternTest, ::testing::Types<ValueIndicationElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

TEST(ValueIndicationElementTest, DateTimeStoredUnchanged) {
    // The text is kept as given, fraction and offset included, and a time with no zone is accepted
    // too.
    for (const std::string text : {"2024-05-01T06:30:00Z", "2024-05-01T06:30:00.500+02:00", "2024-05-01T06:30:00"}) {
        ValueIndicationElement element("e");
        EXPECT_TRUE(element.SetDateTimeValue(text)) << text;
        EXPECT_EQ(element.GetDateTimeValue(), text);
        EXPECT_TRUE(element.IsPropertySet(ValueIndicationElement::Property::dateTimeValue));
    }
}

TEST(ValueIndicationElementTest, PropertyNamesAreItsOwn) {
    // Here maxValue is 3 and restrictionReason is 6, unlike value controls, and unitDistance,
    // which this element lacks, yields 7.
    EXPECT_EQ(static_cast<int>(ValueIndicationElement::FromString("unitDistance")), 7);
    EXPECT_EQ(static_cast<int>(ValueIndicationElement::FromString("maxValue")), 3);
    EXPECT_EQ(static_cast<int>(ValueIndicationElement::FromString("restrictionReason")), 6);
}

TEST(ValueIndicationElementTest, ClearPropertyRestoresEachDefault) {
    ValueIndicationElement element("e");
    test_support::ElementPatternTraits<ValueIndicationElement>::Fill(element);
    for (std::uint64_t p = 1; p <= 6; ++p) {
        element.ClearProperty(static_cast<ValueIndicationElement::Property>(p));
    }
    EXPECT_TRUE(element == ValueIndicationElement("fresh"));
    // Clearing dateTimeValue leaves an empty text rather than a formatted default.
    EXPECT_TRUE(element.GetDateTimeValue().empty());
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
