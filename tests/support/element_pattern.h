#ifndef ZUL_TEST_SUPPORT_ELEMENT_PATTERN_H
#define ZUL_TEST_SUPPORT_ELEMENT_PATTERN_H

// Checks that an element class X follows the element class pattern: name
// tables, refusing setters, Update, ClearProperty, operator==, copies.
//
// To check a class, specialise ElementPatternTraits<X> and instantiate:
//
//   template <> struct test_support::ElementPatternTraits<X> {
//       static constexpr const char* kSpecName = "switchControls";
//       static constexpr auto kErrorType = basic_functions::error_code::Resource::SwitchControls;
//       static constexpr bool kHasDeepCopy = true;
//       // Names of properties 1..N, in property order.
//       static std::vector<std::string> PropertyNames();
//       static std::unique_ptr<X> Make(const std::string& id);
//       // Calls one accepting setter of a plain (not control-element)
//       // property and returns that property.
//       static typename X::Property SetOne(X& element);
//       // Gives several properties values other than their defaults.
//       static void Fill(X& element);
//       // Setter calls that the class must refuse, each with a description.
//       static std::vector<test_support::RefusedSetter<X>> RefusedSetters();
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(SwitchControl, ElementPatternTest, ::testing::Types<X>);

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_observer_reference.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

template <typename X>
struct ElementPatternTraits;

template <typename X>
struct RefusedSetter {
    std::string what;
    std::function<bool(X&)> call;
};

/// Counts the notifications of one element through a callback registration.
class NotificationCounter {
public:
    explicit NotificationCounter(basic_functions::model::Element& element)
        : m_registration(element.RegisterObserver([this](const std::string& id) { ids.push_back(id); })) {}

    std::size_t Count() const { return ids.size(); }

    std::vector<std::string> ids;

private:
    std::unique_ptr<basic_functions::model::ElementObserverReference> m_registration;
};

template <typename X>
class ElementPatternTest : public ::testing::Test {
protected:
    using Traits = ElementPatternTraits<X>;
    using Property = typename X::Property;

    static std::uint64_t PropertyCount() { return Traits::PropertyNames().size(); }
    static Property Number(std::uint64_t n) { return static_cast<Property>(n); }

    static std::vector<bool> Marks(const X& element) {
        std::vector<bool> marks;
        for (std::uint64_t p = 1; p <= PropertyCount(); ++p) {
            marks.push_back(element.IsPropertySet(Number(p)));
        }
        return marks;
    }
};

TYPED_TEST_SUITE_P(ElementPatternTest);

TYPED_TEST_P(ElementPatternTest, PropertyNamesConvertBothWaysInAlphabeticalOrder) {
    using X = TypeParam;
    const std::vector<std::string> names = TestFixture::Traits::PropertyNames();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "properties are numbered alphabetically";
    for (std::uint64_t p = 1; p <= names.size(); ++p) {
        const std::string& name = names[p - 1];
        EXPECT_EQ(X::ToString(TestFixture::Number(p)), name);
        EXPECT_EQ(X::FromString(name), TestFixture::Number(p)) << name;
        EXPECT_EQ(X::FromString(name.c_str()), TestFixture::Number(p)) << name;
    }
}

TYPED_TEST_P(ElementPatternTest, UnknownNamesAndNumbers) {
    using X = TypeParam;
    const std::uint64_t n = TestFixture::PropertyCount();
    const auto past_last = TestFixture::Number(n + 1);
    const std::vector<std::string> names = TestFixture::Traits::PropertyNames();
    std::string capitalised = names.front();
    capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));

    for (const std::string& text : {std::string(), capitalised, names.back() + " ", " " + names.front()}) {
        EXPECT_EQ(X::FromString(text), past_last) << '"' << text << '"';
        EXPECT_EQ(X::FromString(text.c_str()), past_last) << '"' << text << '"';
    }
    EXPECT_EQ(X::ToString(TestFixture::Number(0)), "unknown");
    EXPECT_EQ(X::ToString(past_last), "unknown");

    auto element = TestFixture::Traits::Make("e");
    NotificationCounter counter(*element);
    const std::vector<bool> before = TestFixture::Marks(*element);
    EXPECT_FALSE(element->IsPropertySet(past_last));
    element->ClearProperty(past_last);
    element->ClearProperty(TestFixture::Number(0));
    EXPECT_EQ(TestFixture::Marks(*element), before);
    EXPECT_EQ(counter.Count(), 0u);
}

TYPED_TEST_P(ElementPatternTest, SpecNameAndErrorType) {
    using X = TypeParam;
    auto element = TestFixture::Traits::Make("e");
    EXPECT_EQ(element->GetSpecName(), TestFixture::Traits::kSpecName);
    EXPECT_EQ(&element->GetSpecName(), &TestFixture::Traits::Make("f")->GetSpecName()) << "one text per class";
    EXPECT_EQ(X::ErrorType(), TestFixture::Traits::kErrorType);
}

TYPED_TEST_P(ElementPatternTest, RefusedSetterChangesAndNotifiesNothing) {
    using X = TypeParam;
    const auto refusals = TestFixture::Traits::RefusedSetters();
    ASSERT_FALSE(refusals.empty());
    for (const RefusedSetter<X>& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        for (const bool filled : {false, true}) {
            auto element = TestFixture::Traits::Make("e");
            if (filled) {
                TestFixture::Traits::Fill(*element);
            }
            const X before(*element);
            NotificationCounter counter(*element);

            EXPECT_FALSE(refusal.call(*element));
            EXPECT_EQ(counter.Count(), 0u);
            EXPECT_EQ(TestFixture::Marks(*element), TestFixture::Marks(before));
            EXPECT_TRUE(*element == before) << "value changed";
        }
    }
}

TYPED_TEST_P(ElementPatternTest, SetterMarksAndNotifiesOnceClearUndoes) {
    auto element = TestFixture::Traits::Make("e");
    NotificationCounter counter(*element);

    const auto property = TestFixture::Traits::SetOne(*element);
    EXPECT_TRUE(element->IsPropertySet(property));
    ASSERT_EQ(counter.Count(), 1u);
    EXPECT_EQ(counter.ids.front(), "e");

    element->ClearProperty(property);
    EXPECT_FALSE(element->IsPropertySet(property));
    EXPECT_EQ(counter.Count(), 2u);
    EXPECT_TRUE(*element == *TestFixture::Traits::Make("other")) << "cleared back to its default";
}

TYPED_TEST_P(ElementPatternTest, UpdateCopiesSetPropertiesAndNotifiesOnce) {
    auto source = TestFixture::Traits::Make("source");
    auto target = TestFixture::Traits::Make("target");
    const auto property = TestFixture::Traits::SetOne(*source);
    std::vector<bool> expected = TestFixture::Marks(*target);
    expected[static_cast<std::size_t>(property) - 1] = true;
    NotificationCounter counter(*target);

    EXPECT_TRUE(target->Update(*source));
    EXPECT_EQ(counter.Count(), 1u);
    EXPECT_EQ(TestFixture::Marks(*target), expected);
    EXPECT_EQ(target->GetID(), "target");
    EXPECT_TRUE(*target == *source);
}

TYPED_TEST_P(ElementPatternTest, EqualityIgnoresIds) {
    auto a = TestFixture::Traits::Make("a");
    auto b = TestFixture::Traits::Make("b");
    EXPECT_TRUE(*a == *b);
    TestFixture::Traits::Fill(*a);
    EXPECT_FALSE(*a == *b);
    TestFixture::Traits::Fill(*b);
    EXPECT_TRUE(*a == *b);
}

TYPED_TEST_P(ElementPatternTest, CopiesKeepValuesButNoObservers) {
    using X = TypeParam;
    auto original = TestFixture::Traits::Make("original");
    TestFixture::Traits::Fill(*original);
    NotificationCounter counter(*original);

    X copy(*original);
    EXPECT_EQ(copy.GetID(), "original");
    EXPECT_TRUE(copy == *original);
    EXPECT_EQ(TestFixture::Marks(copy), TestFixture::Marks(*original));
    TestFixture::Traits::SetOne(copy);

    if constexpr (TestFixture::Traits::kHasDeepCopy) {
        const auto named = original->DeepCopy("copy");
        EXPECT_EQ(named->GetID(), "copy");
        EXPECT_TRUE(*named == *original);
        EXPECT_EQ(TestFixture::Marks(*named), TestFixture::Marks(*original));
        TestFixture::Traits::SetOne(*named);

        const auto fresh = original->DeepCopy("");
        EXPECT_FALSE(fresh->GetID().empty());
        EXPECT_NE(fresh->GetID(), original->GetID());
        EXPECT_TRUE(*fresh == *original);
    }
    EXPECT_EQ(counter.Count(), 0u) << "registrations are never copied";
}

REGISTER_TYPED_TEST_SUITE_P(ElementPatternTest, PropertyNamesConvertBothWaysInAlphabeticalOrder, UnknownNamesAndNumbers,
                            SpecNameAndErrorType, RefusedSetterChangesAndNotifiesNothing,
                            SetterMarksAndNotifiesOnceClearUndoes, UpdateCopiesSetPropertiesAndNotifiesOnce,
                            EqualityIgnoresIds, CopiesKeepValuesButNoObservers);

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_ELEMENT_PATTERN_H
