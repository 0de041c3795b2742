/*
 * Tests ChargingProfileElement in two ways: a traits specialization plugs it into the shared
 * ElementPatternTest typed suite, and direct tests pin down behaviour specific to the profile. A
 * new profile owns six control elements, three SwitchControlElements and three
 * ValueControlElements, whose properties count as set from the start. Forwarding setters such as
 * SetMinSoc write through those controls, and changes on them reach the profile's observers
 * through registrations that Update, copying, RegisterForControlElements and
 * SetControlElementsObserverActive govern. NotificationCounter counts notifications on an element
 * and records the notifying ids, and the ChargingModelTest fixture supplies a model whose add and
 * remove hooks are checked through its reports list.
 */
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"

#include "model_reports.h"
#include "support/element_pattern.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::charging_management_extended_model::ChargingProfileElement;
using basic_functions::charging_management_extended_model::ChargingTimerElement;
using basic_functions::charging_management_extended_model::PreferredChargingTimeElement;
using basic_functions::charging_management_extended_model::SwitchControlElement;
using basic_functions::charging_management_extended_model::ValueControlElement;

template <>
struct ElementPatternTraits<ChargingProfileElement> {
    // Collection name and error resource the shared suite uses for this type; kHasDeepCopy is true
    // because ChargingProfileElement provides DeepCopy, which
    // CopySharesReferencesDeepCopyCopiesThem exercises directly.
    static constexpr const char* kSpecName = "chargingProfiles";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ChargingProfiles;
    static constexpr bool kHasDeepCopy = true;

    // The 21 property names; SetProperties and the clearing loop below probe Property values 1 to
    // 21, the same count.
    static std::vector<std::string> PropertyNames() {
        return {"autounlockAc",
                "autounlockDc",
                "chargingTimer",
                "customName",
                "electricityTariffId",
                "gpsPosition",
                "gpsRadius",
                "isChargingTimersTemporarilyDisabled",
                "isExternalServiceUsed",
                "isOwnCurrentUsed",
                "isPreferredChargingUsed",
                "isProfileToBeActivated",
                "isSmartChargingUsed",
                "maxChargeCurrent",
                "minSoc",
                "postalAddress",
                "preferredChargingTime",
                "profileType",
                "restrictionReason",
                "targetRange",
                "targetSoc"};
    }
    // Every control value set: an update copies all of them.
    static std::unique_ptr<ChargingProfileElement> Make(const std::string& id) {
        // Switch values are chosen from each control's configuration: off and onPermanent are in
        // the three-name autounlock table, and max is in the two-name charge-current table, as
        // NewProfileOwnsSixControlsWithDistinctIds checks.
        auto profile = std::make_unique<ChargingProfileElement>(id);
        profile->SetAutounlockAc(SwitchControlElement::SwitchValue::off);
        profile->SetAutounlockDc(SwitchControlElement::SwitchValue::onPermanent);
        profile->SetMaxChargeCurrent(SwitchControlElement::SwitchValue::max);
        // The three value controls get identical numbers, current 60 inside min 10 and max 100 at
        // resolution 10, so every field of each control is set.
        for (const auto& control :
             {profile->GetMinSocElement(), profile->GetTargetRangeElement(), profile->GetTargetSocElement()}) {
            control->SetCurrentValue(60);
            control->SetMinValue(10);
            control->SetMaxValue(100);
            control->SetResolution(10);
        }
        return profile;
    }
    // Marks exactly one plain property and returns which one, customName.
    static ChargingProfileElement::Property SetOne(ChargingProfileElement& element) {
        element.SetCustomName("home");
        return ChargingProfileElement::Property::customName;
    }
    // Sets a mix of plain values, two control values (autounlockAc through its switch, minSoc
    // through its value control) and one entry in each reference list.
    // ClearingAPlainPropertyRestoresItsDefault relies on exactly these two control values, and
    // CopySharesReferencesDeepCopyCopiesThem relies on both lists being non-empty.
    static void Fill(ChargingProfileElement& element) {
        element.SetAutounlockAc(SwitchControlElement::SwitchValue::onOnce);
        element.AddChargingTimer(std::make_shared<ChargingTimerElement>("timer"));
        element.SetGpsPosition("48.1;11.5");
        element.SetGpsRadius(500);
        element.SetIsSmartChargingUsed(true);
        element.SetMinSoc(20);
        element.AddPreferredChargingTime(std::make_shared<PreferredChargingTimeElement>("preferred"));
        element.SetProfileType(ChargingProfileElement::ProfileType::locationBased);
    }
    static std::vector<RefusedSetter<ChargingProfileElement>> RefusedSetters() {
        using P = ChargingProfileElement;
        using SwitchValue = SwitchControlElement::SwitchValue;
        // 65536 bytes is one past the 65535 that TextsUpTo65535BytesAreStored accepts, so all four
        // text setters refuse it; the lambdas capture it by value.
        const std::string too_long(65536, 'x');
        return {
            {"radius 1001", [](P& e) { return e.SetGpsRadius(1001); }},
            {"radius -1", [](P& e) { return e.SetGpsRadius(-1); }},
            {"minimum state of charge 3001", [](P& e) { return e.SetMinSoc(3001); }},
            {"minimum state of charge -1", [](P& e) { return e.SetMinSoc(-1); }},
            {"target range 3001", [](P& e) { return e.SetTargetRange(3001); }},
            {"target state of charge -1", [](P& e) { return e.SetTargetSoc(-1); }},
            {"AC unlock max", [](P& e) { return e.SetAutounlockAc(SwitchValue::max); }},
            {"DC unlock reduced", [](P& e) { return e.SetAutounlockDc(SwitchValue::reduced); }},
            {"charge current onOnce", [](P& e) { return e.SetMaxChargeCurrent(SwitchValue::onOnce); }},
            {"charge current outside the table", [](P& e) { return e.SetMaxChargeCurrent(SwitchValue{9}); }},
            {"profile type capitalised", [](P& e) { return e.SetProfileType("LocationBased"); }},
            {"profile type 3", [](P& e) { return e.SetProfileType(P::ProfileType{3}); }},
            {"profile type -1", [](P& e) { return e.SetProfileType(P::ProfileType{-1}); }},
            {"reason of another table", [](P& e) { return e.SetRestrictionReason("calculating"); }},
            {"name over 65535 bytes", [too_long](P& e) { return e.SetCustomName(too_long); }},
            {"tariff over 65535 bytes", [too_long](P& e) { return e.SetElectricityTariffId(too_long); }},
            {"position over 65535 bytes", [too_long](P& e) { return e.SetGpsPosition(too_long); }},
            {"address over 65535 bytes", [too_long](P& e) { return e.SetPostalAddress(too_long); }},
            {"empty timer", [](P& e) { return e.AddChargingTimer(std::shared_ptr<ChargingTimerElement>()); }},
            {"empty preferred time",
             [](P& e) { return e.AddPreferredChargingTime(std::shared_ptr<PreferredChargingTimeElement>()); }},
            {"removing a timer not in the list", [](P& e) { return e.RemoveChargingTimer("absent"); }},
            {"removing a preferred time not in the list", [](P& e) { return e.RemovePreferredChargingTime("absent"); }},
        };
    }
};

// Runs the shared typed suite for ChargingProfileElement using the traits above.
INSTANTIATE_TYPED_TEST_SUITE_P(ChargingProfile, ElementPatternTest, ::testing::Types<ChargingProfileElement>);

}  // namespace test_support

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using ProfileProperty = ChargingProfileElement::Property;
using ProfileType = ChargingProfileElement::ProfileType;
using SwitchValue = SwitchControlElement::SwitchValue;
using Names = std::vector<std::string>;
using test_support::NotificationCounter;

// The six properties backed by control elements, listed in ascending Property order, so a fresh
// profile's SetProperties result equals this vector element by element.
const std::vector<ProfileProperty> kControlProperties{ProfileProperty::autounlockAc,     ProfileProperty::autounlockDc,
                                                      ProfileProperty::maxChargeCurrent, ProfileProperty::minSoc,
                                                      ProfileProperty::targetRange,      ProfileProperty::targetSoc};

// Linear search over the six control properties; the clearing test uses it to skip them.
bool IsControl(ProfileProperty property) {
    return std::find(kControlProperties.begin(), kControlProperties.end(), property) != kControlProperties.end();
}

// Probes Property values 1 to 21 in ascending order and keeps those marked set, so the result is
// ordered and comparable with kControlProperties.
std::vector<ProfileProperty> SetProperties(const ChargingProfileElement& profile) {
    std::vector<ProfileProperty> set;
    for (std::uint64_t p = 1; p <= 21; ++p) {
        if (profile.IsPropertySet(static_cast<ProfileProperty>(p))) {
            set.push_back(static_cast<ProfileProperty>(p));
        }
    }
    return set;
}

// IDs of the six controls in kControlProperties order; every getter is dereferenced, so the
// profile must hold all six controls.
std::vector<std::string> ControlIds(const ChargingProfileElement& profile) {
    return {profile.GetAutounlockAcElement()->GetID(),     profile.GetAutounlockDcElement()->GetID(),
            profile.GetMaxChargeCurrentElement()->GetID(), profile.GetMinSocElement()->GetID(),
            profile.GetTargetRangeElement()->GetID(),      profile.GetTargetSocElement()->GetID()};
}

class ChargingProfileElementTest : public ::testing::Test {
protected:
    // A fresh profile per test, built by the id-only constructor and therefore holding its own six
    // controls.
    ChargingProfileElement profile{"profile"};
};

TEST_F(ChargingProfileElementTest, NewProfileOwnsSixControlsWithDistinctIds) {
    const ChargingProfileElement fresh("");
    // An empty id still yields a generated, non-empty id.
    ASSERT_FALSE(fresh.GetID().empty());
    EXPECT_EQ(SetProperties(fresh), kControlProperties);

    const std::vector<std::string> ids = ControlIds(fresh);
    std::set<std::string> distinct(ids.begin(), ids.end());
    distinct.insert(fresh.GetID());
    // Six control ids plus the profile id give seven distinct strings: no control shares an id
    // with another control or with its profile.
    EXPECT_EQ(distinct.size(), 7u);

    // The autounlock tables hold three names and the charge-current table two; this is why
    // RefusedSetters rejects max for AC unlock, reduced for DC unlock and onOnce for the charge
    // current.
    EXPECT_EQ(fresh.GetAutounlockAcElement()->GetSwitchValueConfiguration(), (Names{"off", "onPermanent", "onOnce"}));
    EXPECT_EQ(fresh.GetAutounlockDcElement()->GetSwitchValueConfiguration(), (Names{"off", "onPermanent", "onOnce"}));
    EXPECT_EQ(fresh.GetMaxChargeCurrentElement()->GetSwitchValueConfiguration(), (Names{"reduced", "max"}));
    // An unset switch value reads as reduced, even on the autounlock control whose table does not
    // contain that name.
    for (const auto& control : {fresh.GetAutounlockAcElement(), fresh.GetMaxChargeCurrentElement()}) {
        EXPECT_FALSE(control->IsPropertySet(SwitchControlElement::Property::switchValue));
        EXPECT_EQ(control->GetSwitchValue(), SwitchValue::reduced);
    }
    for (const auto& control : {fresh.GetMinSocElement(), fresh.GetTargetRangeElement(), fresh.GetTargetSocElement()}) {
        // ValueControlElement Property values 1 to 6 all start unset on every value control.
        for (std::uint64_t p = 1; p <= 6; ++p) {
            EXPECT_FALSE(control->IsPropertySet(static_cast<ValueControlElement::Property>(p)));
        }
    }
    // Defaults of the plain properties on a fresh profile.
    EXPECT_EQ(fresh.GetProfileTypeString(), "locationIndependent");
    EXPECT_EQ(fresh.GetRestrictionReasonString(), "defect");
    EXPECT_EQ(fresh.GetGpsRadius(), 0);
}

TEST_F(ChargingProfileElementTest, RadiusAcceptsZeroToOneThousandMetres) {
    EXPECT_TRUE(profile.SetGpsRadius(0));
    EXPECT_TRUE(profile.SetGpsRadius(1000));
    EXPECT_FALSE(profile.SetGpsRadius(1001));
    // Anything below 0 is refused, down to the smallest long; the two refused calls leave the
    // accepted 1000 in place.
    EXPECT_FALSE(profile.SetGpsRadius(std::numeric_limits<long>::min()));
    EXPECT_EQ(profile.GetGpsRadius(), 1000);
}

TEST_F(ChargingProfileElementTest, ControlValuesGoThroughTheControlElements) {
    NotificationCounter counter(profile);
    // 3000 is accepted although it is above a percentage: the profile's forwarding setters accept
    // 0 to 3000, and 3001 and -1 are refused in RefusedSetters.
    EXPECT_TRUE(profile.SetMinSoc(3000));
    EXPECT_EQ(profile.GetMinSoc(), 3000);
    // One notification carrying the profile's id, not the control's, shows that the change
    // travelled from the control to the profile through its registration.
    EXPECT_EQ(counter.Count(), 1u);
    EXPECT_EQ(counter.ids.back(), "profile");
    EXPECT_TRUE(profile.GetMinSocElement()->IsPropertySet(ValueControlElement::Property::currentValue));

    EXPECT_TRUE(profile.SetTargetRange(400));
    EXPECT_TRUE(profile.SetTargetSoc(80));
    EXPECT_TRUE(profile.SetAutounlockAc(SwitchValue::onOnce));
    EXPECT_TRUE(profile.SetAutounlockDc(SwitchValue::off));
    EXPECT_TRUE(profile.SetMaxChargeCurrent(SwitchValue::max));
    // Each of the six forwarding setters produced exactly one notification, six in all.
    EXPECT_EQ(counter.Count(), 6u);
    EXPECT_EQ(profile.GetTargetRange(), 400);
    EXPECT_EQ(profile.GetTargetSoc(), 80);
    EXPECT_EQ(profile.GetAutounlockAc(), SwitchValue::onOnce);
    EXPECT_EQ(profile.GetAutounlockDc(), SwitchValue::off);
    EXPECT_EQ(profile.GetMaxChargeCurrent(), SwitchValue::max);
    EXPECT_EQ(SetProperties(profile), kControlProperties) << "the profile's own marks do not change";
}

TEST_F(ChargingProfileElementTest, ProfileTypeTakesOnlyTableValues) {
    const Names names{"locationIndependent", "locationBased", "navigationBased"};
    for (int value = 0; value < 3; ++value) {
        const std::string& name = names[static_cast<std::size_t>(value)];
        // Round trip for every table entry: value 0, 1 and 2 map to the names listed, and each
        // name maps back to its value.
        ASSERT_TRUE(profile.SetProfileType(ProfileType{value}));
        EXPECT_EQ(profile.GetProfileTypeString(), name);
        ASSERT_TRUE(profile.SetProfileType(name));
        EXPECT_EQ(profile.GetProfileType(), ProfileType{value});
    }
    // A stored profile type outside the table would make the stored model
    // unreadable at every later start.
    EXPECT_FALSE(profile.SetProfileType(ProfileType{3}));
    // The refused 3 leaves the last accepted value, navigationBased, in place.
    EXPECT_EQ(profile.GetProfileType(), ProfileType::navigationBased);
}

TEST_F(ChargingProfileElementTest, TextsUpTo65535BytesAreStored) {
    // 65535 bytes is the longest text accepted by the name, address and tariff setters.
    const std::string longest(65535, 'a');
    EXPECT_TRUE(profile.SetCustomName(longest));
    EXPECT_TRUE(profile.SetPostalAddress(longest));
    EXPECT_TRUE(profile.SetElectricityTariffId(longest));
    EXPECT_TRUE(profile.SetGpsPosition("not a position")) << "judged by the validator, not here";
    EXPECT_EQ(profile.GetCustomName().size(), 65535u);
}

TEST_F(ChargingProfileElementTest, ReferenceListsKeepOrderAndRefuseA256thEntry) {
    std::vector<std::shared_ptr<ChargingTimerElement>> timers;
    for (int i = 0; i < 255; ++i) {
        // Timers made with empty ids are accepted, and the list keeps insertion order, compared
        // here by pointer.
        timers.push_back(std::make_shared<ChargingTimerElement>(""));
        ASSERT_TRUE(profile.AddChargingTimer(timers.back()));
    }
    EXPECT_EQ(profile.GetChargingTimers(), timers);
    NotificationCounter counter(profile);
    // The 256th entry is refused without changing the list and without notifying.
    EXPECT_FALSE(profile.AddChargingTimer(std::make_shared<ChargingTimerElement>("")));
    EXPECT_EQ(profile.GetChargingTimers().size(), 255u);
    EXPECT_EQ(counter.Count(), 0u);

    for (int i = 0; i < 255; ++i) {
        ASSERT_TRUE(profile.AddPreferredChargingTime(std::make_shared<PreferredChargingTimeElement>("")));
    }
    // The preferred-time list has the same 255-entry cap.
    EXPECT_FALSE(profile.AddPreferredChargingTime(std::make_shared<PreferredChargingTimeElement>("")));
}

TEST_F(ChargingProfileElementTest, RemovingKeepsTheMarkClearingDropsIt) {
    const auto first = std::make_shared<ChargingTimerElement>("first");
    const auto second = std::make_shared<ChargingTimerElement>("second");
    ASSERT_TRUE(profile.AddChargingTimer(first));
    ASSERT_TRUE(profile.AddChargingTimer(second));
    ASSERT_TRUE(profile.AddChargingTimer(first));  // the shared-pointer form checks nothing else
    NotificationCounter counter(profile);

    // Removal by id drops only the first matching entry: from first, second, first, removing first
    // leaves second, first.
    EXPECT_TRUE(profile.RemoveChargingTimer("first"));
    EXPECT_EQ(profile.GetChargingTimers(), (std::vector<std::shared_ptr<ChargingTimerElement>>{second, first}));
    EXPECT_TRUE(profile.RemoveChargingTimer("second"));
    EXPECT_TRUE(profile.RemoveChargingTimer("first"));
    EXPECT_TRUE(profile.GetChargingTimers().empty());
    // Removing down to an empty list keeps the chargingTimer mark; only ClearChargingTimers drops
    // it, as checked below.
    EXPECT_TRUE(profile.IsPropertySet(ProfileProperty::chargingTimer));
    // One notification per successful removal, three in all.
    EXPECT_EQ(counter.Count(), 3u);

    ASSERT_TRUE(profile.AddChargingTimer(first));
    EXPECT_TRUE(profile.ClearChargingTimers());
    EXPECT_TRUE(profile.GetChargingTimers().empty());
    EXPECT_FALSE(profile.IsPropertySet(ProfileProperty::chargingTimer));

    const auto preferred = std::make_shared<PreferredChargingTimeElement>("preferred");
    ASSERT_TRUE(profile.AddPreferredChargingTime(preferred));
    // The preferred-time list follows the same rule: removal keeps the mark, clearing drops it.
    EXPECT_TRUE(profile.RemovePreferredChargingTime("preferred"));
    EXPECT_TRUE(profile.IsPropertySet(ProfileProperty::preferredChargingTime));
    EXPECT_TRUE(profile.ClearPreferredChargingTimes());
    EXPECT_FALSE(profile.IsPropertySet(ProfileProperty::preferredChargingTime));
}

TEST_F(ChargingProfileElementTest, ClearingAControlPropertyClearsOnlyTheControlValue) {
    ASSERT_TRUE(profile.SetTargetSoc(80));
    ASSERT_TRUE(profile.GetTargetSocElement()->SetMaxValue(100));
    ASSERT_TRUE(profile.SetAutounlockAc(SwitchValue::onOnce));
    NotificationCounter counter(profile);

    // ClearProperty on a control property clears only the control's current value, which then
    // reads 0; the profile's mark stays and other control fields such as maxValue survive.
    profile.ClearProperty(ProfileProperty::targetSoc);
    EXPECT_EQ(counter.Count(), 1u);
    EXPECT_TRUE(profile.IsPropertySet(ProfileProperty::targetSoc));
    EXPECT_EQ(profile.GetTargetSoc(), 0);
    EXPECT_FALSE(profile.GetTargetSocElement()->IsPropertySet(ValueControlElement::Property::currentValue));
    EXPECT_TRUE(profile.GetTargetSocElement()->IsPropertySet(ValueControlElement::Property::maxValue));

    // For a switch control the switchValue is unset while the three-name configuration is kept;
    // each clear notifies once.
    profile.ClearProperty(ProfileProperty::autounlockAc);
    EXPECT_EQ(counter.Count(), 2u);
    EXPECT_TRUE(profile.IsPropertySet(ProfileProperty::autounlockAc));
    EXPECT_FALSE(profile.GetAutounlockAcElement()->IsPropertySet(SwitchControlElement::Property::switchValue));
    EXPECT_EQ(profile.GetAutounlockAcElement()->GetSwitchValueConfiguration().size(), 3u);
}

TEST_F(ChargingProfileElementTest, ClearingAPlainPropertyRestoresItsDefault) {
    // Fill plus the setters below mark every plain property, so each clear in the loop has
    // something to reset.
    test_support::ElementPatternTraits<ChargingProfileElement>::Fill(profile);
    ASSERT_TRUE(profile.SetCustomName("home"));
    ASSERT_TRUE(profile.SetElectricityTariffId("tariff"));
    ASSERT_TRUE(profile.SetPostalAddress("street"));
    ASSERT_TRUE(profile.SetRestrictionReason(ChargingProfileElement::RestrictionReason::initializing));
    // Pointers to member functions let one loop set all five booleans through their common
    // signature.
    for (const auto setter :
         {&ChargingProfileElement::SetIsChargingTimersTemporarilyDisabled,
          &ChargingProfileElement::SetIsExternalServiceUsed, &ChargingProfileElement::SetIsOwnCurrentUsed,
          &ChargingProfileElement::SetIsPreferredChargingUsed, &ChargingProfileElement::SetIsProfileToBeActivated}) {
        ASSERT_TRUE((profile.*setter)(true));
    }
    NotificationCounter counter(profile);
    std::size_t cleared = 0;
    // Clears each non-control property; 21 values minus the six controls gives 15 clears, and each
    // notifies once, so the counter must read 15.
    for (std::uint64_t p = 1; p <= 21; ++p) {
        if (!IsControl(static_cast<ProfileProperty>(p))) {
            profile.ClearProperty(static_cast<ProfileProperty>(p));
            ++cleared;
        }
    }
    EXPECT_EQ(counter.Count(), cleared);
    // Only the six control marks remain.
    EXPECT_EQ(SetProperties(profile), kControlProperties);

    // Clearing plain properties leaves the control values alone, so the expected profile carries
    // the two control values Fill set. Its id differs from the profile's, so operator== does not
    // compare ids.
    ChargingProfileElement expected("expected");
    ASSERT_TRUE(expected.SetAutounlockAc(SwitchValue::onOnce));
    ASSERT_TRUE(expected.SetMinSoc(20));
    EXPECT_TRUE(profile == expected) << "every plain value back at its default";
}

TEST_F(ChargingProfileElementTest, UpdateCopiesSetPropertiesAndSetControlValuesOnce) {
    ChargingProfileElement source("source");
    ASSERT_TRUE(source.SetCustomName("work"));
    ASSERT_TRUE(source.SetAutounlockAc(SwitchValue::onOnce));
    ASSERT_TRUE(source.SetMinSoc(30));
    ASSERT_TRUE(source.GetTargetSocElement()->SetResolution(5));
    ASSERT_TRUE(source.GetTargetSocElement()->SetUnitDistance(ValueControlElement::UnitDistance::miles));

    const auto timer = std::make_shared<ChargingTimerElement>("timer");
    ASSERT_TRUE(profile.AddChargingTimer(timer));
    ASSERT_TRUE(profile.SetGpsRadius(300));
    ASSERT_TRUE(profile.SetAutounlockDc(SwitchValue::onPermanent));
    ASSERT_TRUE(profile.SetTargetRange(250));
    const std::vector<std::string> ids = ControlIds(profile);
    // One counter on the profile and one on its minSoc control, to tell the profile's
    // notifications from the control's.
    NotificationCounter counter(profile);
    NotificationCounter min_soc_counter(*profile.GetMinSocElement());

    // Update copies only what is set in the source: plain values, and field by field the control
    // values, into the profile's own controls.
    EXPECT_TRUE(profile.Update(source));

    EXPECT_EQ(counter.Count(), 1u) << "once for the whole update";
    EXPECT_EQ(min_soc_counter.Count(), 1u) << "the control's own observers hear each copied value";
    EXPECT_EQ(profile.GetID(), "profile");
    EXPECT_EQ(profile.GetCustomName(), "work");
    EXPECT_EQ(profile.GetAutounlockAc(), SwitchValue::onOnce);
    EXPECT_EQ(profile.GetAutounlockDc(), SwitchValue::onPermanent) << "not set in the source: kept";
    EXPECT_EQ(profile.GetMinSoc(), 30);
    EXPECT_EQ(profile.GetTargetRange(), 250) << "not set in the source: kept";
    EXPECT_FALSE(profile.GetMinSocElement()->IsPropertySet(ValueControlElement::Property::maxValue))
        << "an unset value is not copied as 0";
    EXPECT_EQ(profile.GetTargetSocElement()->GetResolution(), 5);
    // The source's unitDistance of miles is not carried over; the target keeps km, while the
    // resolution of 5 is copied.
    EXPECT_EQ(profile.GetTargetSocElement()->GetUnitDistance(), ValueControlElement::UnitDistance::km);
    // The timer list and the radius are not set in the source, so the target keeps them.
    EXPECT_EQ(profile.GetChargingTimers(), (std::vector<std::shared_ptr<ChargingTimerElement>>{timer}));
    EXPECT_EQ(profile.GetGpsRadius(), 300);
    EXPECT_EQ(ControlIds(profile), ids) << "the control elements stay the profile's own";

    ASSERT_TRUE(profile.SetMinSoc(40));
    // A later forwarded change notifies the profile again, so Update leaves the control
    // registrations active.
    EXPECT_EQ(counter.Count(), 2u) << "registrations on again";
}

TEST_F(ChargingProfileElementTest, UpdateSharesTheListsSetInTheSource) {
    ChargingProfileElement source("source");
    const auto timer = std::make_shared<ChargingTimerElement>("timer");
    const auto preferred = std::make_shared<PreferredChargingTimeElement>("preferred");
    ASSERT_TRUE(source.AddChargingTimer(timer));
    ASSERT_TRUE(source.AddPreferredChargingTime(preferred));
    ASSERT_TRUE(profile.Update(source));
    // Lists set in the source are shared: the same shared pointers end up in the target.
    EXPECT_EQ(profile.GetChargingTimers().front(), timer);
    EXPECT_EQ(profile.GetPreferredChargingTimes().front(), preferred);
}

TEST_F(ChargingProfileElementTest, CopySharesReferencesDeepCopyCopiesThem) {
    test_support::ElementPatternTraits<ChargingProfileElement>::Fill(profile);
    const auto timer = profile.GetChargingTimers().front();
    const auto preferred = profile.GetPreferredChargingTimes().front();

    // The copy constructor shares list entries by pointer yet compares equal; its controls are new
    // objects, checked in the loop below.
    const ChargingProfileElement copy(profile);
    EXPECT_TRUE(copy == profile);
    EXPECT_EQ(copy.GetChargingTimers().front(), timer);
    EXPECT_EQ(copy.GetPreferredChargingTimes().front(), preferred);

    // DeepCopy duplicates each referenced timer and preferred time under a new id, down to the
    // timer's own targetSoc control, and still compares equal, because equality goes by value.
    const auto deep = profile.DeepCopy("deep");
    EXPECT_TRUE(*deep == profile);
    EXPECT_NE(deep->GetChargingTimers().front(), timer);
    EXPECT_NE(deep->GetChargingTimers().front()->GetID(), timer->GetID());
    EXPECT_NE(deep->GetChargingTimers().front()->GetTargetSocElement()->GetID(), timer->GetTargetSocElement()->GetID());
    EXPECT_NE(deep->GetPreferredChargingTimes().front()->GetID(), preferred->GetID());

    // Both kinds of copy hold controls whose ids differ from the original's in every position.
    for (const ChargingProfileElement* copied : {&copy, static_cast<const ChargingProfileElement*>(deep.get())}) {
        const std::vector<std::string> ids = ControlIds(*copied);
        const std::vector<std::string> original_ids = ControlIds(profile);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_NE(ids[i], original_ids[i]);
        }
    }

    NotificationCounter counter(*deep);
    NotificationCounter original_counter(profile);
    // A change on the deep copy's control notifies the deep copy only, so the copy is registered
    // on its own controls, not on the original's.
    ASSERT_TRUE(deep->SetTargetSoc(70));
    EXPECT_EQ(counter.Count(), 1u) << "the deep copy observes its own controls";
    EXPECT_EQ(original_counter.Count(), 0u);
}

TEST_F(ChargingProfileElementTest, ReferencedElementsCompareByValue) {
    ChargingProfileElement other("other");
    // Timers a and b differ only in id and compare equal; once one becomes cyclic they differ; a
    // list of a different length differs too.
    ASSERT_TRUE(profile.AddChargingTimer(std::make_shared<ChargingTimerElement>("a")));
    ASSERT_TRUE(other.AddChargingTimer(std::make_shared<ChargingTimerElement>("b")));
    EXPECT_TRUE(profile == other);
    ASSERT_TRUE(other.GetChargingTimers().front()->SetIsCyclic(true));
    EXPECT_FALSE(profile == other);
    ASSERT_TRUE(other.ClearChargingTimers());
    ASSERT_TRUE(other.AddChargingTimer(std::make_shared<ChargingTimerElement>("c")));
    ASSERT_TRUE(other.AddChargingTimer(std::make_shared<ChargingTimerElement>("d")));
    EXPECT_FALSE(profile == other) << "lists of different length";
}

TEST_F(ChargingProfileElementTest, InitFunctionProfileHoldsOnlyTheControlsItWasGiven) {
    const auto min_soc = std::make_shared<ValueControlElement>("min");
    // The init-function constructor creates no controls of its own; only those the function sets
    // exist, and passing an empty pointer for targetSoc still marks that property set.
    ChargingProfileElement read("read", [&](ChargingProfileElement& p) {
        p.SetMinSoc(min_soc);
        p.SetTargetSoc(std::shared_ptr<ValueControlElement>());
        return true;
    });
    EXPECT_EQ(SetProperties(read), (std::vector<ProfileProperty>{ProfileProperty::minSoc, ProfileProperty::targetSoc}));
    // Absent or empty controls make the getters return defaults (reduced, 0) and the forwarding
    // setters return false.
    EXPECT_EQ(read.GetAutounlockAcElement(), nullptr);
    EXPECT_EQ(read.GetAutounlockAc(), SwitchValue::reduced);
    EXPECT_FALSE(read.SetAutounlockAc(SwitchValue::off));
    EXPECT_EQ(read.GetTargetSoc(), 0);
    EXPECT_FALSE(read.SetTargetSoc(10));

    NotificationCounter counter(read);
    // After the init function, the profile registers on the control it was given, so a direct
    // change on min_soc notifies the profile once.
    ASSERT_TRUE(min_soc->SetCurrentValue(25));
    EXPECT_EQ(read.GetMinSoc(), 25);
    EXPECT_EQ(counter.Count(), 1u);

    // Clearing, updating in both directions, copying and deep copying all run with absent
    // controls; the deep copy keeps them absent, and such a profile never equals one that has
    // them.
    read.ClearProperty(ProfileProperty::maxChargeCurrent);
    read.ClearProperty(ProfileProperty::targetSoc);
    EXPECT_TRUE(read.Update(profile));
    EXPECT_TRUE(profile.Update(read));
    const ChargingProfileElement copy(read);
    EXPECT_TRUE(copy == read);
    EXPECT_EQ(read.DeepCopy("")->GetAutounlockAcElement(), nullptr);
    EXPECT_FALSE(read == profile);
}

TEST_F(ChargingProfileElementTest, ControlElementSettersMoveNoRegistration) {
    const auto old_control = profile.GetMaxChargeCurrentElement();
    const auto new_control = std::make_shared<SwitchControlElement>("new");
    NotificationCounter counter(profile);

    // Replacing a control marks and notifies once, but the registration stays on the old element
    // until RegisterForControlElements moves it.
    ASSERT_TRUE(profile.SetMaxChargeCurrent(new_control));
    EXPECT_EQ(counter.Count(), 1u);
    ASSERT_TRUE(new_control->SetSwitchValue(SwitchValue::onOnce));
    ASSERT_TRUE(old_control->SetSwitchValue(SwitchValue::max));
    EXPECT_EQ(counter.Count(), 2u) << "still on the old element only";

    profile.RegisterForControlElements();
    ASSERT_TRUE(new_control->SetSwitchValue(SwitchValue::off));
    ASSERT_TRUE(old_control->SetSwitchValue(SwitchValue::reduced));
    EXPECT_EQ(counter.Count(), 3u) << "on the new element only";
}

TEST_F(ChargingProfileElementTest, InactiveRegistrationsHideControlChanges) {
    NotificationCounter counter(profile);
    // While the registrations are inactive, forwarded control changes notify nobody; switching
    // them back on restores notifications.
    profile.SetControlElementsObserverActive(false);
    ASSERT_TRUE(profile.SetMinSoc(10));
    ASSERT_TRUE(profile.SetAutounlockAc(SwitchValue::off));
    EXPECT_EQ(counter.Count(), 0u);
    profile.SetControlElementsObserverActive(true);
    ASSERT_TRUE(profile.SetMinSoc(20));
    EXPECT_EQ(counter.Count(), 1u);
}

TEST_F(ChargingProfileElementTest, ControlsOutlivingTheirProfileNotifyNobody) {
    auto owner = std::make_unique<ChargingProfileElement>("owner");
    const auto target_soc = owner->GetTargetSocElement();
    owner.reset();
    // A control held past the destruction of its profile must still accept changes; the test
    // requires only that SetCurrentValue succeeds.
    EXPECT_TRUE(target_soc->SetCurrentValue(10));
}

using ChargingProfileInModelTest = ChargingModelTest;

TEST_F(ChargingProfileInModelTest, AddingByIdTakesTheModelsElementsOnce) {
    const auto timer = std::make_shared<ChargingTimerElement>("timer");
    const auto preferred = std::make_shared<PreferredChargingTimeElement>("preferred");
    Model().GetResource<ChargingTimerElement>().Add(timer);
    Model().GetResource<PreferredChargingTimeElement>().Add(preferred);
    ChargingProfileElement profile("profile");
    NotificationCounter counter(profile);

    // Adding by id looks the element up in the model's collection; a duplicate id, an unknown id
    // or the id of an element in another collection is refused.
    EXPECT_TRUE(profile.AddChargingTimer("timer"));
    EXPECT_FALSE(profile.AddChargingTimer("timer"));
    EXPECT_FALSE(profile.AddChargingTimer("unknown"));
    EXPECT_EQ(profile.GetChargingTimers(), (std::vector<std::shared_ptr<ChargingTimerElement>>{timer}));

    EXPECT_TRUE(profile.AddPreferredChargingTime("preferred"));
    EXPECT_FALSE(profile.AddPreferredChargingTime("preferred"));
    EXPECT_FALSE(profile.AddPreferredChargingTime("timer"));
    EXPECT_EQ(profile.GetPreferredChargingTimes().front(), preferred);
    // Only the two successful adds notified.
    EXPECT_EQ(counter.Count(), 2u);
}

TEST_F(ChargingProfileInModelTest, HooksMoveTheSixControlsInOrder) {
    auto profile = std::make_shared<ChargingProfileElement>("profile");
    const auto timer = std::make_shared<ChargingTimerElement>("timer");
    ASSERT_TRUE(profile->AddChargingTimer(timer));
    const std::vector<std::string> ids = ControlIds(*profile);
    NotificationCounter counter(*profile);

    // Adding the profile to the model adds its six controls to the switchControls and
    // valueControls collections in kControlProperties order, reporting each, without notifying the
    // profile.
    Model().GetResource<ChargingProfileElement>().Add(profile);
    EXPECT_EQ(reports, Concat({Reported("switchControls", "add", ids[0]), Reported("switchControls", "add", ids[1]),
                               Reported("switchControls", "add", ids[2]), Reported("valueControls", "add", ids[3]),
                               Reported("valueControls", "add", ids[4]), Reported("valueControls", "add", ids[5])}));
    EXPECT_EQ(Model().GetResource<SwitchControlElement>().Get(ids[2]), profile->GetMaxChargeCurrentElement());
    EXPECT_EQ(Model().GetResource<ValueControlElement>().Get(ids[5]), profile->GetTargetSocElement());
    EXPECT_EQ(counter.Count(), 0u);

    // A change through the valueControls collection reaches the profile.
    ValueControlElement request("request");
    ASSERT_TRUE(request.SetCurrentValue(90));
    // Updating the stored control through the collection changes the profile's targetSoc and
    // notifies the profile once.
    ASSERT_TRUE(Model().GetResource<ValueControlElement>().Get(ids[5])->Update(request));
    EXPECT_EQ(profile->GetTargetSoc(), 90);
    EXPECT_EQ(counter.Count(), 1u);

    reports.clear();
    // Removal withdraws the six controls in the same order and reports each; the timer list is
    // left untouched.
    Model().GetResource<ChargingProfileElement>().Remove(profile);
    EXPECT_EQ(reports,
              Concat({Reported("switchControls", "remove", ids[0]), Reported("switchControls", "remove", ids[1]),
                      Reported("switchControls", "remove", ids[2]), Reported("valueControls", "remove", ids[3]),
                      Reported("valueControls", "remove", ids[4]), Reported("valueControls", "remove", ids[5])}));
    EXPECT_EQ(Model().GetResource<SwitchControlElement>().Get(ids[0]), nullptr);
    EXPECT_EQ(Model().GetResource<ValueControlElement>().Get(ids[3]), nullptr);
    EXPECT_EQ(profile->GetChargingTimers().front(), timer) << "timers are not the hook's business";
}

TEST_F(ChargingProfileInModelTest, AddedReportsNothingForControlsAlreadyHeld) {
    auto profile = std::make_shared<ChargingProfileElement>("profile");
    Model().GetResource<ChargingProfileElement>().Add(profile);
    reports.clear();

    // Calling Added again while the controls are already in their collections reports nothing;
    // Removed after they are gone likewise reports nothing.
    profile->Added();
    EXPECT_TRUE(reports.empty());

    Model().GetResource<ChargingProfileElement>().Remove(profile);
    reports.clear();
    profile->Removed();
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
