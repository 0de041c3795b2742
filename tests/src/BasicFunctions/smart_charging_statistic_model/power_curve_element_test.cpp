/*
 * Tests PowerCurveElement through the shared typed ElementPatternTest suite and adds one direct
 * check. The traits give the spec name, error resource, seven property names, a factory, a single
 * negative power as the one-property change, a fill at the upper limits, and the setters that must
 * return false. The direct test confirms that the limits are inclusive and shows how charging
 * reasons map by name and by raw value.
 */
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"

#include "support/element_pattern.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace test_support {

using basic_functions::smart_charging_statistic_model::PowerCurveElement;

template <>
struct ElementPatternTraits<PowerCurveElement> {
    static constexpr const char* kSpecName = "powerCurves";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::PowerCurves;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() {
        return {"chargingHistoryId",        "chargingPower", "chargingReason", "currency", "currentEnergyCost",
                "powerLimitInfrastructure", "timestamp"};
    }
    static std::unique_ptr<PowerCurveElement> Make(const std::string& id) {
        return std::make_unique<PowerCurveElement>(id);
    }
    static PowerCurveElement::Property SetOne(PowerCurveElement& element) {
        // -50000 is the lowest power taken, so the one-property change also shows that negative
        // power is accepted.
        element.SetChargingPower(-50000);
        return PowerCurveElement::Property::chargingPower;
    }
    // Power 400000, energy cost 1000.0 and infrastructure limit 200000 are each the upper edge of
    // their range.
    static void Fill(PowerCurveElement& element) {
        element.SetChargingHistoryId(7);
        element.SetChargingPower(400000);
        element.SetChargingReason("overload_protection");
        element.SetCurrency("EUR");
        element.SetCurrentEnergyCost(1000.0);
        element.SetPowerLimitInfrastructure(200000);
        element.SetTimestamp("2024-03-01T10:15:00Z");
    }
    // The ranges these pin: power -50000 to 400000, infrastructure limit 0 to 200000, cost up to
    // 1000 and not NaN, and a history id that is not negative. A timestamp needs its date. The
    // reason takes names only from its own table, so the charging type name "hpc" is refused, and
    // a raw value must fit one byte.
    static std::vector<RefusedSetter<PowerCurveElement>> RefusedSetters() {
        using C = PowerCurveElement;
        return {
            {"power -50001", [](C& e) { return e.SetChargingPower(-50001); }},
            {"power 400001", [](C& e) { return e.SetChargingPower(400001); }},
            {"infrastructure limit -1", [](C& e) { return e.SetPowerLimitInfrastructure(-1); }},
            {"infrastructure limit 200001", [](C& e) { return e.SetPowerLimitInfrastructure(200001); }},
            {"energy cost 1000.5", [](C& e) { return e.SetCurrentEnergyCost(1000.5); }},
            {"energy cost NaN", [](C& e) { return e.SetCurrentEnergyCost(std::numeric_limits<double>::quiet_NaN()); }},
            {"history id -1", [](C& e) { return e.SetChargingHistoryId(-1); }},
            {"timestamp time alone", [](C& e) { return e.SetTimestamp("10:15:00"); }},
            {"reason of another table", [](C& e) { return e.SetChargingReason("hpc"); }},
            {"reason 256", [](C& e) { return e.SetChargingReason(C::ChargingReason{256}); }},
        };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(PowerCurve, ElementPatternTest, ::testing::Types<PowerCurveElement>);

}  // namespace test_support

namespace basic_functions {
namespace smart_charging_statistic_model {
namespace {

// Both power edges and cost 0.0 and 1000.0 are taken. "pv_surplus_charging" is stored as 3, and a
// raw reason of 200 is kept but reads "unknown".
TEST(PowerCurveElementTest, LimitsAndReasons) {
    PowerCurveElement element("c");
    EXPECT_TRUE(element.SetChargingPower(-50000));
    EXPECT_TRUE(element.SetChargingPower(400000));
    EXPECT_TRUE(element.SetCurrentEnergyCost(1000.0));
    EXPECT_TRUE(element.SetCurrentEnergyCost(0.0));
    EXPECT_TRUE(element.SetChargingReason("pv_surplus_charging"));
    EXPECT_EQ(static_cast<int>(element.GetChargingReason()), 3);
    EXPECT_TRUE(element.SetChargingReason(PowerCurveElement::ChargingReason{200}));
    EXPECT_EQ(element.GetChargingReasonString(), "unknown");
}

}  // namespace
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
