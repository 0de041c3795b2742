/*
 * Checks the settings element, whose one property points at a charging profile, through the shared
 * typed suite via the traits below and through its own cases. A profile can be set as a pointer or
 * by ID. By ID, it is looked up in the charging management model's profile resource, and the
 * model's own object is shared. Because the model is reached through a static instance, the
 * fixture resets it before and after each test. The cases show that profile pointers are shared
 * rather than copied, while equality compares the profiles' contents.
 */
#include "BasicFunctions/charging_management_extended_model/setting_element.h"

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::ChargingProfileElement;
using basic_functions::charging_management_extended_model::SettingElement;

// Plugs this element into the shared suite with one property and no deep copy.
template <>
struct ElementPatternTraits<SettingElement> {
    static constexpr const char* kSpecName = "settings";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::Settings;
    static constexpr bool kHasDeepCopy = false;

    static std::vector<std::string> PropertyNames() { return {"activeProfile"}; }
    static std::unique_ptr<SettingElement> Make(const std::string& id) { return std::make_unique<SettingElement>(id); }
    static SettingElement::Property SetOne(SettingElement& element) {
        element.SetActiveProfile(std::make_shared<ChargingProfileElement>("p"));
        return SettingElement::Property::activeProfile;
    }
    // Fill links a freshly built profile holding a custom name instead of looking one up, so it
    // needs nothing from the model.
    static void Fill(SettingElement& element) {
        auto profile = std::make_shared<ChargingProfileElement>("");
        profile->SetCustomName("home");
        element.SetActiveProfile(profile);
    }
    // Lookups by an ID that matches no profile, the empty ID among them.
    static std::vector<RefusedSetter<SettingElement>> RefusedSetters() {
        return {
            {"id of no profile", [](SettingElement& e) { return e.SetActiveProfileByID("no such profile"); }},
            {"empty id", [](SettingElement& e) { return e.SetActiveProfileByID(""); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Setting, ElementPatternTest, ::testing::Types<SettingElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using SettingProperty = SettingElement::Property;

class SettingElementTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps profiles added by one test out of any other, since the model
    // is a static instance.
    void SetUp() override { ChargingManagementExtendedModel::Reset(); }
    void TearDown() override { ChargingManagementExtendedModel::Reset(); }

    // Builds a profile that is not added to the model; name becomes its custom name.
    static std::shared_ptr<ChargingProfileElement> Profile(const std::string& id, const std::string& name) {
        auto profile = std::make_shared<ChargingProfileElement>(id);
        profile->SetCustomName(name);
        return profile;
    }

    SettingElement settings{"settings"};
};

// The ID lookup yields the very pointer the model holds. A rename through the model therefore
// shows in the settings, yet sends the settings no notification.
TEST_F(SettingElementTest, ByIdTakesTheModelsOwnProfile) {
    auto& profiles = ChargingManagementExtendedModel::Instance()->GetResource<ChargingProfileElement>();
    profiles.Add(Profile("home", "Home"));
    test_support::NotificationCounter counter(settings);

    EXPECT_TRUE(settings.SetActiveProfileByID("home"));
    EXPECT_TRUE(settings.IsPropertySet(SettingProperty::activeProfile));
    EXPECT_EQ(counter.Count(), 1u);
    EXPECT_EQ(settings.GetActiveProfile(), profiles.Get("home"));

    profiles.Get("home")->SetCustomName("Renamed");
    EXPECT_EQ(settings.GetActiveProfile()->GetCustomName(), "Renamed") << "no copy";
    EXPECT_EQ(counter.Count(), 1u) << "a change of the profile is no change of the settings";
}

// The lookup goes by ID, not by custom name: Home is only the profile's name. On refusal the
// property stays unset and null, and no notification is sent.
TEST_F(SettingElementTest, ByUnknownIdChangesNothing) {
    ChargingManagementExtendedModel::Instance()->GetResource<ChargingProfileElement>().Add(Profile("home", "Home"));
    test_support::NotificationCounter counter(settings);
    EXPECT_FALSE(settings.SetActiveProfileByID("Home"));
    EXPECT_FALSE(settings.IsPropertySet(SettingProperty::activeProfile));
    EXPECT_EQ(settings.GetActiveProfile(), nullptr);
    EXPECT_EQ(counter.Count(), 0u);
}

// Null counts as a value: it is accepted and marks the property set, unlike clearing.
TEST_F(SettingElementTest, EmptyPointerIsAcceptedAndMarked) {
    EXPECT_TRUE(settings.SetActiveProfile(nullptr));
    EXPECT_TRUE(settings.IsPropertySet(SettingProperty::activeProfile));
    EXPECT_EQ(settings.GetActiveProfile(), nullptr);
}

// There is no change check: the same pointer set twice notifies twice.
TEST_F(SettingElementTest, SameProfileTwiceNotifiesTwice) {
    const auto profile = Profile("p", "P");
    test_support::NotificationCounter counter(settings);
    EXPECT_TRUE(settings.SetActiveProfile(profile));
    EXPECT_TRUE(settings.SetActiveProfile(profile));
    EXPECT_EQ(counter.Count(), 2u);
}

// Update from an unset source keeps the pointer and still notifies. From a source set to null, it
// copies the null and the set flag. The copy constructor shares the same profile object.
TEST_F(SettingElementTest, UpdateSharesThePointerOrCopiesNothing) {
    const auto profile = Profile("p", "P");
    ASSERT_TRUE(settings.SetActiveProfile(profile));
    test_support::NotificationCounter counter(settings);

    EXPECT_TRUE(settings.Update(SettingElement("unset")));
    EXPECT_EQ(settings.GetActiveProfile(), profile);
    EXPECT_EQ(counter.Count(), 1u);

    SettingElement source("source");
    source.SetActiveProfile(nullptr);
    EXPECT_TRUE(settings.Update(source));
    EXPECT_EQ(settings.GetActiveProfile(), nullptr);
    EXPECT_TRUE(settings.IsPropertySet(SettingProperty::activeProfile));
    EXPECT_EQ(counter.Count(), 2u);

    SettingElement with_profile("with");
    with_profile.SetActiveProfile(profile);
    const SettingElement shared(with_profile);
    EXPECT_EQ(shared.GetActiveProfile(), profile) << "a copy shares the same profile object";
}

// Profiles a and b differ only in ID yet compare equal, so their contents decide. A null on one
// side makes the elements unequal in both directions, and two nulls compare equal.
TEST_F(SettingElementTest, EqualityComparesProfilesByValue) {
    SettingElement other("other");
    ASSERT_TRUE(settings.SetActiveProfile(Profile("a", "Home")));
    ASSERT_TRUE(other.SetActiveProfile(Profile("b", "Home")));
    EXPECT_TRUE(settings == other);
    ASSERT_TRUE(other.SetActiveProfile(Profile("b", "Work")));
    EXPECT_FALSE(settings == other);
    ASSERT_TRUE(other.SetActiveProfile(nullptr));
    EXPECT_FALSE(settings == other);
    EXPECT_FALSE(other == settings);
    ASSERT_TRUE(settings.SetActiveProfile(nullptr));
    EXPECT_TRUE(settings == other);
}

TEST_F(SettingElementTest, ClearReleasesTheProfile) {
    auto profile = Profile("p", "P");
    ASSERT_TRUE(settings.SetActiveProfile(profile));
    test_support::NotificationCounter counter(settings);
    settings.ClearProperty(SettingProperty::activeProfile);
    EXPECT_EQ(settings.GetActiveProfile(), nullptr);
    EXPECT_FALSE(settings.IsPropertySet(SettingProperty::activeProfile));
    // A use_count of 1 means only the test's own pointer remains, so the element dropped its
    // reference.
    EXPECT_EQ(profile.use_count(), 1);
    EXPECT_EQ(counter.Count(), 1u);
}

// An unknown name, here this element's own spec name, converts to 2; the real property's name
// converts both ways.
TEST_F(SettingElementTest, PropertyNames) {
    EXPECT_EQ(SettingElement::FromString("activeProfile"), SettingProperty::activeProfile);
    EXPECT_EQ(static_cast<int>(SettingElement::FromString("settings")), 2);
    EXPECT_EQ(SettingElement::ToString(SettingProperty::activeProfile), "activeProfile");
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
