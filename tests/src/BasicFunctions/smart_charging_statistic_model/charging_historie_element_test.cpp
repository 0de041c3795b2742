/*
 * Tests ChargingHistorieElement in two ways. The traits specialization hands the typed
 * ElementPatternTest suite everything it needs: spec name, error resource, property names, a
 * factory, a one-property setter, a full fill and the setters that must return false. The plain
 * tests then check inclusive upper limits, that a refused value keeps the old one, the one-byte
 * charging type and its names, clearing, and Update with no batch of its own. The last test shows
 * that equality compares set flags as well as values.
 */
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

#include "support/element_pattern.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::smart_charging_statistic_model::ChargingHistorieElement;

// Everything the typed ElementPatternTest suite instantiated below reads about this element type
// is given as static members of this specialization.
template <>
struct ElementPatternTraits<ChargingHistorieElement> {
    static constexpr const char* kSpecName = "chargingHistories";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ChargingHistories;
    static constexpr bool kHasDeepCopy = true;

    // The names are in alphabetical order, and the tests below treat Property values 1 to 15 as
    // following this order: Property{13} is endSoc, and clearing 1 through 15 clears every
    // property.
    static std::vector<std::string> PropertyNames() {
        return {"beginnChargingSession",
                "chargingAccountName",
                "chargingBatteryEnergy",
                "chargingComfortEnergy",
                "chargingCosts",
                "chargingEnergySum",
                "chargingHistoryId",
                "chargingProfileName",
                "chargingSessionDuration",
                "chargingType",
                "currency",
                "endChargingSession",
                "endSoc",
                "selfEnergy",
                "startSoc"};
    }
    static std::unique_ptr<ChargingHistorieElement> Make(const std::string& id) {
        return std::make_unique<ChargingHistorieElement>(id);
    }
    // Sets exactly one property to an accepted value and returns the Property it set, so a change
    // is paired with the flag it should turn on.
    static ChargingHistorieElement::Property SetOne(ChargingHistorieElement& element) {
        element.SetEndSoc(80);
        return ChargingHistorieElement::Property::endSoc;
    }
    // Sets all fifteen properties, several on their upper edge: battery energy 200, duration
    // 172800, history id 4294967295 and endSoc 100. The end timestamp carries milliseconds and an
    // offset, showing that form is accepted alongside the bare date-time of the begin.
    static void Fill(ChargingHistorieElement& element) {
        element.SetBeginnChargingSession("2024-03-01T10:00:00");
        element.SetChargingAccountName("home");
        element.SetChargingBatteryEnergy(200);
        element.SetChargingComfortEnergy(3);
        element.SetChargingCosts(12.5);
        element.SetChargingEnergySum(13);
        // 4294967295 is the largest unsigned 32-bit value; one more, 4294967296, is in the refused
        // list below.
        element.SetChargingHistoryId(4294967295);
        element.SetChargingProfileName("night");
        element.SetChargingSessionDuration(172800);
        element.SetChargingType("dc_dc");
        element.SetCurrency("EUR");
        element.SetEndChargingSession("2024-03-01T12:00:00.500+01:00");
        element.SetEndSoc(100);
        element.SetSelfEnergy(1);
        element.SetStartSoc(20);
    }
    // Each entry pairs a label with a setter call that must return false. Together they mark the
    // ranges: energies 0 to 200, costs 0 to 100 and finite, duration 0 to 172800, soc 0 to 100,
    // history id 0 to 4294967295. Timestamps need a 'T' and a time, type names are lower case and
    // non-empty, numeric types run 0 to 255, and a 65536-byte profile name or currency is refused.
    static std::vector<RefusedSetter<ChargingHistorieElement>> RefusedSetters() {
        using H = ChargingHistorieElement;
        using T = H::ChargingType;
        // A range test written only as comparisons lets NaN through, since every comparison with
        // NaN is false. The NaN entry pins that costs refuse it all the same, and the infinity
        // entry does likewise for an unbounded value.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {
            {"begin with a blank for T", [](H& e) { return e.SetBeginnChargingSession("2024-03-01 10:00:00"); }},
            {"end date alone", [](H& e) { return e.SetEndChargingSession("2024-03-01"); }},
            {"battery energy 201", [](H& e) { return e.SetChargingBatteryEnergy(201); }},
            {"battery energy -1", [](H& e) { return e.SetChargingBatteryEnergy(-1); }},
            {"comfort energy 201", [](H& e) { return e.SetChargingComfortEnergy(201); }},
            {"energy sum 201", [](H& e) { return e.SetChargingEnergySum(201); }},
            {"self energy -1", [](H& e) { return e.SetSelfEnergy(-1); }},
            {"costs 100.5", [](H& e) { return e.SetChargingCosts(100.5); }},
            {"costs -0.1", [](H& e) { return e.SetChargingCosts(-0.1); }},
            {"costs NaN", [nan](H& e) { return e.SetChargingCosts(nan); }},
            {"costs infinity", [](H& e) { return e.SetChargingCosts(std::numeric_limits<double>::infinity()); }},
            {"history id 4294967296", [](H& e) { return e.SetChargingHistoryId(4294967296); }},
            {"history id -1", [](H& e) { return e.SetChargingHistoryId(-1); }},
            {"duration 172801", [](H& e) { return e.SetChargingSessionDuration(172801); }},
            {"duration -1", [](H& e) { return e.SetChargingSessionDuration(-1); }},
            {"end soc 101", [](H& e) { return e.SetEndSoc(101); }},
            {"end soc -1", [](H& e) { return e.SetEndSoc(-1); }},
            {"start soc 101", [](H& e) { return e.SetStartSoc(101); }},
            {"type name in capitals", [](H& e) { return e.SetChargingType("HPC"); }},
            {"type name empty", [](H& e) { return e.SetChargingType(std::string()); }},
            {"type 256", [](H& e) { return e.SetChargingType(T{256}); }},
            {"type 300", [](H& e) { return e.SetChargingType(T{300}); }},
            {"type -1", [](H& e) { return e.SetChargingType(T{-1}); }},
            {"profile name of 65536 bytes", [](H& e) { return e.SetChargingProfileName(std::string(65536, 'n')); }},
            {"currency of 65536 bytes", [](H& e) { return e.SetCurrency(std::string(65536, 'c')); }},
        };
    }
};

// Runs every test of the typed ElementPatternTest pattern for this element, under the name prefix
// ChargingHistorie.
INSTANTIATE_TYPED_TEST_SUITE_P(ChargingHistorie, ElementPatternTest, ::testing::Types<ChargingHistorieElement>);

}  // namespace test_support

namespace basic_functions {
namespace smart_charging_statistic_model {
namespace {

using Property = ChargingHistorieElement::Property;
using ChargingType = ChargingHistorieElement::ChargingType;

// Both ends of each range are inclusive: startSoc 0, endSoc 100 and costs exactly 100.0 are taken.
// The getters return the stored values unchanged, so 4294967295 comes back without wrapping.
TEST(ChargingHistorieElementTest, UpperLimitsAreAccepted) {
    ChargingHistorieElement element("h");
    EXPECT_TRUE(element.SetEndSoc(100));
    EXPECT_TRUE(element.SetStartSoc(0));
    EXPECT_TRUE(element.SetChargingEnergySum(200));
    EXPECT_TRUE(element.SetChargingSessionDuration(172800));
    EXPECT_TRUE(element.SetChargingHistoryId(4294967295));
    EXPECT_TRUE(element.SetChargingCosts(100.0));
    EXPECT_EQ(element.GetEndSoc(), 100);
    EXPECT_EQ(element.GetChargingHistoryId(), 4294967295);
    EXPECT_DOUBLE_EQ(element.GetChargingCosts(), 100.0);
}

// A refused setter returns false and touches nothing: the value stays 40 and the set flag stays
// on.
TEST(ChargingHistorieElementTest, RefusedValueKeepsTheOldOne) {
    ChargingHistorieElement element("h");
    ASSERT_TRUE(element.SetEndSoc(40));
    EXPECT_FALSE(element.SetEndSoc(101));
    EXPECT_EQ(element.GetEndSoc(), 40);
    EXPECT_TRUE(element.IsPropertySet(Property::endSoc));
}

// A new element reads "charging_not_active". A name maps to its enumerator, so "hpc" is stored as
// value 5, and "error" reads back as the same name.
TEST(ChargingHistorieElementTest, ChargingTypeByName) {
    ChargingHistorieElement element("h");
    EXPECT_EQ(element.GetChargingTypeString(), "charging_not_active");
    EXPECT_TRUE(element.SetChargingType("hpc"));
    EXPECT_EQ(element.GetChargingType(), ChargingType::hpc);
    EXPECT_EQ(static_cast<int>(element.GetChargingType()), 5);
    EXPECT_TRUE(element.SetChargingType("error"));
    EXPECT_EQ(element.GetChargingTypeString(), "error");
}

// A stored enumeration value is one byte: 300 would come back as 44.
TEST(ChargingHistorieElementTest, ChargingTypeOutsideTheTableIsKeptWhenItFitsOneByte) {
    ChargingHistorieElement element("h");
    EXPECT_TRUE(element.SetChargingType(ChargingType{9}));
    EXPECT_EQ(static_cast<int>(element.GetChargingType()), 9);
    EXPECT_EQ(element.GetChargingTypeString(), "unknown");
    EXPECT_TRUE(element.SetChargingType(ChargingType{255}));
    EXPECT_FALSE(element.SetChargingType(ChargingType{300}));
    EXPECT_EQ(static_cast<int>(element.GetChargingType()), 255);
}

// Property{13} is endSoc by the PropertyNames order. Clearing it on a filled element zeroes the
// value, drops the flag and sends exactly one notification.
TEST(ChargingHistorieElementTest, ClearPropertyOfEndSoc) {
    ChargingHistorieElement element("h");
    test_support::ElementPatternTraits<ChargingHistorieElement>::Fill(element);
    test_support::NotificationCounter counter(element);
    element.ClearProperty(Property{13});
    EXPECT_EQ(element.GetEndSoc(), 0);
    EXPECT_FALSE(element.IsPropertySet(Property::endSoc));
    EXPECT_EQ(counter.Count(), 1u);
}

// Clearing Property values 1 to 15 one by one leaves an element equal to a new one with another
// id, so == ignores the id. The cleared begin timestamp is empty and the type is back to
// charging_not_active.
TEST(ChargingHistorieElementTest, ClearingEveryPropertyGivesAFreshElement) {
    ChargingHistorieElement element("h");
    test_support::ElementPatternTraits<ChargingHistorieElement>::Fill(element);
    for (std::uint64_t p = 1; p <= 15; ++p) {
        element.ClearProperty(static_cast<Property>(p));
    }
    EXPECT_TRUE(element == ChargingHistorieElement("fresh"));
    EXPECT_TRUE(element.GetBeginnChargingSession().empty());
    EXPECT_EQ(element.GetChargingType(), ChargingType::charging_not_active);
}

// Update copies only the properties set in the source: endSoc 80 arrives, while the target's own
// startSoc 10 and its flag stay. Each Update call notifies once, even from a source with nothing
// set.
TEST(ChargingHistorieElementTest, UpdateCopiesOnlyWhatIsSet) {
    ChargingHistorieElement target("t");
    ASSERT_TRUE(target.SetStartSoc(10));
    ChargingHistorieElement source("s");
    ASSERT_TRUE(source.SetEndSoc(80));
    test_support::NotificationCounter counter(target);

    EXPECT_TRUE(target.Update(source));
    EXPECT_EQ(target.GetEndSoc(), 80);
    EXPECT_EQ(target.GetStartSoc(), 10);
    EXPECT_TRUE(target.IsPropertySet(Property::startSoc));
    EXPECT_EQ(counter.Count(), 1u);

    EXPECT_TRUE(target.Update(ChargingHistorieElement("empty")));
    EXPECT_EQ(counter.Count(), 2u) << "an update from nothing set still notifies";
}

// Unlike the charging model's elements, Update opens no batch: inside a
// caller's batch it neither ends the batch nor notifies early.
TEST(ChargingHistorieElementTest, UpdateInsideACallersBatchNotifiesAtItsEnd) {
    ChargingHistorieElement target("t");
    ChargingHistorieElement source("s");
    ASSERT_TRUE(source.SetEndSoc(80));
    test_support::NotificationCounter counter(target);

    target.BeginUpdate();
    target.Update(source);
    target.SetStartSoc(5);
    EXPECT_EQ(counter.Count(), 0u);
    target.FinishUpdate();
    EXPECT_EQ(counter.Count(), 1u);
}

// Both elements read endSoc 0, but only a has the flag set, so they compare unequal.
TEST(ChargingHistorieElementTest, EqualValuesWithDifferentFlagsDiffer) {
    ChargingHistorieElement a("a");
    ChargingHistorieElement b("b");
    ASSERT_TRUE(a.SetEndSoc(0));
    EXPECT_EQ(a.GetEndSoc(), b.GetEndSoc());
    EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
