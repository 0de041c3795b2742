#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_POWER_CURVE_ELEMENT_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_POWER_CURVE_ELEMENT_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"
#include "BasicFunctions/smart_charging_statistic_model/element_values.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace basic_functions {
namespace smart_charging_statistic_model {

/// One traced sample of the charging power of a session ("powerCurves").
/// Enters the statistic only from a stored statistic.
class PowerCurveElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        chargingHistoryId = 1,
        chargingPower = 2,
        chargingReason = 3,
        currency = 4,
        currentEnergyCost = 5,
        powerLimitInfrastructure = 6,
        timestamp = 7,
    };
    enum class ChargingReason : int {
        immediate_charging = 0,
        min_soc_charging = 1,
        cost_optimized_charging = 2,
        pv_surplus_charging = 3,
        overload_protection = 4,
    };

    static constexpr std::int64_t kMinPower = -50000;                     // W
    static constexpr std::int64_t kMaxPower = 400000;                     // W
    static constexpr double kMaxEnergyCost = 1000.0;                      // currency units
    static constexpr std::int64_t kMaxPowerLimitInfrastructure = 200000;  // W

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 8 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::PowerCurves; }

    /// Every property at its initial value and unset; an empty id gives a new UUID.
    explicit PowerCurveElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    PowerCurveElement(const std::string& id, const std::function<bool(PowerCurveElement&)>& init);
    /// Same id, values and flags; no observers.
    PowerCurveElement(const PowerCurveElement& other);
    PowerCurveElement& operator=(const PowerCurveElement&) = delete;
    ~PowerCurveElement() override;

    const std::string& GetSpecName() const override;

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<PowerCurveElement> DeepCopy(const std::string& id) const;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(model::PropertyBit(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(model::PropertyBit(property)); }
    /// Back to the initial value, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies every property set in other, without any check; notifies once
    /// (inside a caller's batch only marks the notification pending).
    bool Update(const PowerCurveElement& other);
    /// Flags and values; ids are not compared.
    bool operator==(const PowerCurveElement& other) const;
    bool operator!=(const PowerCurveElement& other) const { return !(*this == other); }

    std::int64_t GetChargingHistoryId() const { return m_values.chargingHistoryId; }
    std::int64_t GetChargingPower() const { return m_values.chargingPower; }
    ChargingReason GetChargingReason() const { return m_values.chargingReason; }
    /// The name of the stored value; "unknown" for a value outside the table.
    const std::string& GetChargingReasonString() const;
    const std::string& GetCurrency() const { return m_values.currency; }
    double GetCurrentEnergyCost() const { return m_values.currentEnergyCost; }
    std::int64_t GetPowerLimitInfrastructure() const { return m_values.powerLimitInfrastructure; }
    const std::string& GetTimestamp() const { return m_values.timestamp; }

    /// 0 to 4294967295.
    bool SetChargingHistoryId(std::int64_t value);
    /// -50000 to 400000.
    bool SetChargingPower(std::int64_t value);
    /// Any value that fits the stored byte (0 to 255), in the table or not.
    bool SetChargingReason(ChargingReason value);
    /// Exactly one of the names of the table.
    bool SetChargingReason(const std::string& name);
    bool SetCurrency(const std::string& value);
    /// 0.0 to 1000.0.
    bool SetCurrentEnergyCost(double value);
    /// 0 to 200000.
    bool SetPowerLimitInfrastructure(std::int64_t value);
    /// A date-time text as `CheckDateTime` accepts it.
    bool SetTimestamp(const std::string& value);

private:
    friend struct ElementValues<PowerCurveElement>;

    static constexpr std::uint64_t kPropertyCount = 7;

    struct Values {
        std::int64_t chargingHistoryId = 0;
        std::int64_t chargingPower = 0;
        ChargingReason chargingReason = ChargingReason::immediate_charging;
        std::string currency;
        double currentEnergyCost = 0.0;
        std::int64_t powerLimitInfrastructure = 0;
        std::string timestamp;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::chargingHistoryId, &Values::chargingHistoryId),
                                   model::Field(Property::chargingPower, &Values::chargingPower),
                                   model::Field(Property::chargingReason, &Values::chargingReason),
                                   model::Field(Property::currency, &Values::currency),
                                   model::Field(Property::currentEnergyCost, &Values::currentEnergyCost),
                                   model::Field(Property::powerLimitInfrastructure, &Values::powerLimitInfrastructure),
                                   model::Field(Property::timestamp, &Values::timestamp));
        }
    };

    PowerCurveElement(const std::string& id, const Values& values);

    Values m_values;

    static const model::EnumMap<ChargingReason> m_charging_reason_map;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_POWER_CURVE_ELEMENT_H
