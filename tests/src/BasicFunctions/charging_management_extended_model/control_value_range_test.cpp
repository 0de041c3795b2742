// The number setters of value controls and value indications share their
// ranges; both classes are checked against the same table.

#include "BasicFunctions/charging_management_extended_model/control_value_range.h"

#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "support/element_pattern.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

// Typed fixture: every test below runs once for ValueControlElement and once for
// ValueIndicationElement, so both classes must offer the same setters, getters, RestrictionReason
// type and Property enum.
template <typename X>
class ControlNumberSetterTest : public ::testing::Test {
protected:
    // One number property under test: the name labels failures, set and get are X's own member
    // functions bound through std::function, and property is the flag IsPropertySet must report
    // after a successful set.
    struct Setter {
        std::string name;
        std::function<bool(X&, long)> set;
        std::function<long(const X&)> get;
        typename X::Property property;
    };

    // The three properties that share the 0 to 3000 range; resolution has a range of its own and
    // is kept apart in Resolution().
    static std::vector<Setter> Values() {
        return {
            {"currentValue", &X::SetCurrentValue, &X::GetCurrentValue, X::Property::currentValue},
            {"maxValue", &X::SetMaxValue, &X::GetMaxValue, X::Property::maxValue},
            {"minValue", &X::SetMinValue, &X::GetMinValue, X::Property::minValue},
        };
    }
    static Setter Resolution() { return {"resolution", &X::SetResolution, &X::GetResolution, X::Property::resolution}; }

    // Each accepted value goes to a fresh element, which must keep it, flag the property and
    // notify exactly once. For each refused value the element first takes accepted.front(), and
    // the counter is built only after that set so its notification is not counted; the refusal
    // must then leave that value in place and notify nothing. The accepted list must not be empty.
    static void ExpectRange(const Setter& setter, const std::vector<long>& accepted, const std::vector<long>& refused) {
        SCOPED_TRACE(setter.name);
        for (const long value : accepted) {
            X element("e");
            test_support::NotificationCounter counter(element);
            EXPECT_TRUE(setter.set(element, value)) << value;
            EXPECT_EQ(setter.get(element), value);
            EXPECT_TRUE(element.IsPropertySet(setter.property));
            EXPECT_EQ(counter.Count(), 1u);
        }
        for (const long value : refused) {
            X element("e");
            ASSERT_TRUE(setter.set(element, accepted.front()));
            test_support::NotificationCounter counter(element);
            EXPECT_FALSE(setter.set(element, value)) << value;
            EXPECT_EQ(setter.get(element), accepted.front());
            EXPECT_EQ(counter.Count(), 0u);
        }
    }
};

using ControlTypes = ::testing::Types<ValueControlElement, ValueIndicationElement>;
TYPED_TEST_SUITE(ControlNumberSetterTest, ControlTypes);

TYPED_TEST(ControlNumberSetterTest, ValuesFrom0To3000) {
    for (const auto& setter : TestFixture::Values()) {
        // Both ends, the values just inside and just outside them, and the extremes of long, so a
        // bound checked off by one or lost to overflow shows up.
        TestFixture::ExpectRange(setter, {0, 1, 2999, 3000}, {-1, 3001, LONG_MIN, LONG_MAX});
    }
}

TYPED_TEST(ControlNumberSetterTest, ResolutionFrom1To100) {
    TestFixture::ExpectRange(TestFixture::Resolution(), {1, 100}, {0, 101, -1, LONG_MIN});
}

// The setters apply no cross-checks: a minimum above the maximum and a current value outside
// min..max are all taken and kept as given.
TYPED_TEST(ControlNumberSetterTest, NumbersAreNotRelatedToEachOther) {
    TypeParam element("e");
    EXPECT_TRUE(element.SetMinValue(50));
    EXPECT_TRUE(element.SetMaxValue(10));
    EXPECT_TRUE(element.SetCurrentValue(3000));
    EXPECT_EQ(element.GetMinValue(), 50);
    EXPECT_EQ(element.GetMaxValue(), 10);
    EXPECT_EQ(element.GetCurrentValue(), 3000);
}

// The three names map to enum values 0, 1 and 2 in table order. Matching is case-sensitive, an
// unknown word is refused, and the enum value 3, which has no name, is accepted and reported as
// "unknown".
TYPED_TEST(ControlNumberSetterTest, RestrictionReasons) {
    TypeParam element("e");
    const std::vector<std::string> names{"defect", "initializing", "calculating"};
    for (std::size_t value = 0; value < names.size(); ++value) {
        ASSERT_TRUE(element.SetRestrictionReason(names[value]));
        EXPECT_EQ(static_cast<std::size_t>(element.GetRestrictionReason()), value);
        EXPECT_EQ(element.GetRestrictionReasonString(), names[value]);
    }
    EXPECT_FALSE(element.SetRestrictionReason("Calculating"));
    EXPECT_FALSE(element.SetRestrictionReason("km"));
    EXPECT_TRUE(element.SetRestrictionReason(typename TypeParam::RestrictionReason{3}));
    EXPECT_EQ(element.GetRestrictionReasonString(), "unknown");
}

// Equality ignores the id and compares every value: a and b differ only in id and compare equal
// until resolution alone differs.
TYPED_TEST(ControlNumberSetterTest, EqualWithOtherIds) {
    TypeParam a("a");
    TypeParam b("b");
    for (TypeParam* element : {&a, &b}) {
        element->SetCurrentValue(80);
        element->SetMinValue(20);
        element->SetMaxValue(100);
        element->SetResolution(10);
        element->SetRestrictionReason("initializing");
    }
    EXPECT_TRUE(a == b);
    b.SetResolution(5);
    EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
