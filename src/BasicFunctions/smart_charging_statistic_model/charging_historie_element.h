#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_CHARGING_HISTORIE_ELEMENT_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_CHARGING_HISTORIE_ELEMENT_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"
#include "BasicFunctions/smart_charging_statistic_model/element_values.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace basic_functions {
namespace smart_charging_statistic_model {

/// One charging session of the "chargingHistories" statistic: start and
/// end, energies, states of charge, costs, duration and the name of the
/// profile active at the start.
class ChargingHistorieElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        beginnChargingSession = 1,
        chargingAccountName = 2,
        chargingBatteryEnergy = 3,
        chargingComfortEnergy = 4,
        chargingCosts = 5,
        chargingEnergySum = 6,
        chargingHistoryId = 7,
        chargingProfileName = 8,
        chargingSessionDuration = 9,
        chargingType = 10,
        currency = 11,
        endChargingSession = 12,
        endSoc = 13,
        selfEnergy = 14,
        startSoc = 15,
    };
    enum class ChargingType : int {
        charging_not_active = 0,
        ac_charging_active = 1,
        dc_charging_active = 2,
        awc = 3,
        dc_dc = 4,
        hpc = 5,
        error = 6,
    };

    static constexpr std::int64_t kMaxEnergy = 200;              // kWh
    static constexpr double kMaxCosts = 100.0;                   // currency units
    static constexpr std::int64_t kMaxHistoryId = 4294967295;    // 32-bit counter
    static constexpr std::int64_t kMaxSessionDuration = 172800;  // s, 48 h
    static constexpr std::int64_t kMaxSoc = 100;                 // percent

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 16 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::ChargingHistories; }

    /// Every property at its initial value and unset; an empty id gives a new UUID.
    explicit ChargingHistorieElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    ChargingHistorieElement(const std::string& id, const std::function<bool(ChargingHistorieElement&)>& init);
    /// Same id, values and flags; no observers.
    ChargingHistorieElement(const ChargingHistorieElement& other);
    ChargingHistorieElement& operator=(const ChargingHistorieElement&) = delete;
    ~ChargingHistorieElement() override;

    const std::string& GetSpecName() const override;

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<ChargingHistorieElement> DeepCopy(const std::string& id) const;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(model::PropertyBit(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(model::PropertyBit(property)); }
    /// Back to the initial value, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies every property set in other, without any check; notifies once
    /// (inside a caller's batch only marks the notification pending).
    bool Update(const ChargingHistorieElement& other);
    /// Flags and values; ids are not compared.
    bool operator==(const ChargingHistorieElement& other) const;
    bool operator!=(const ChargingHistorieElement& other) const { return !(*this == other); }

    const std::string& GetBeginnChargingSession() const { return m_values.beginn_charging_session; }
    const std::string& GetChargingAccountName() const { return m_values.charging_account_name; }
    std::int64_t GetChargingBatteryEnergy() const { return m_values.charging_battery_energy; }
    std::int64_t GetChargingComfortEnergy() const { return m_values.charging_comfort_energy; }
    double GetChargingCosts() const { return m_values.charging_costs; }
    std::int64_t GetChargingEnergySum() const { return m_values.charging_energy_sum; }
    std::int64_t GetChargingHistoryId() const { return m_values.charging_history_id; }
    const std::string& GetChargingProfileName() const { return m_values.charging_profile_name; }
    std::int64_t GetChargingSessionDuration() const { return m_values.charging_session_duration; }
    ChargingType GetChargingType() const { return m_values.charging_type; }
    /// The name of the stored value; "unknown" for a value outside the table.
    const std::string& GetChargingTypeString() const;
    const std::string& GetCurrency() const { return m_values.currency; }
    const std::string& GetEndChargingSession() const { return m_values.end_charging_session; }
    std::int64_t GetEndSoc() const { return m_values.end_soc; }
    std::int64_t GetSelfEnergy() const { return m_values.self_energy; }
    std::int64_t GetStartSoc() const { return m_values.start_soc; }

    /// A date-time text as `CheckDateTime` accepts it.
    bool SetBeginnChargingSession(const std::string& value);
    bool SetChargingAccountName(const std::string& value);
    /// 0 to 200.
    bool SetChargingBatteryEnergy(std::int64_t value);
    /// 0 to 200.
    bool SetChargingComfortEnergy(std::int64_t value);
    /// 0.0 to 100.0.
    bool SetChargingCosts(double value);
    /// 0 to 200.
    bool SetChargingEnergySum(std::int64_t value);
    /// 0 to 4294967295.
    bool SetChargingHistoryId(std::int64_t value);
    bool SetChargingProfileName(const std::string& value);
    /// 0 to 172800.
    bool SetChargingSessionDuration(std::int64_t value);
    /// Any value that fits the stored byte (0 to 255), in the table or not.
    bool SetChargingType(ChargingType value);
    /// Exactly one of the names of the table.
    bool SetChargingType(const std::string& name);
    bool SetCurrency(const std::string& value);
    /// A date-time text as `CheckDateTime` accepts it.
    bool SetEndChargingSession(const std::string& value);
    /// 0 to 100.
    bool SetEndSoc(std::int64_t value);
    /// 0 to 200.
    bool SetSelfEnergy(std::int64_t value);
    /// 0 to 100.
    bool SetStartSoc(std::int64_t value);

private:
    friend struct ElementValues<ChargingHistorieElement>;

    static constexpr std::uint64_t kPropertyCount = 15;

    struct Values {
        std::string beginn_charging_session;
        std::string charging_account_name;
        std::int64_t charging_battery_energy = 0;
        std::int64_t charging_comfort_energy = 0;
        double charging_costs = 0.0;
        std::int64_t charging_energy_sum = 0;
        std::int64_t charging_history_id = 0;
        std::string charging_profile_name;
        std::int64_t charging_session_duration = 0;
        ChargingType charging_type = ChargingType::charging_not_active;
        std::string currency;
        std::string end_charging_session;
        std::int64_t end_soc = 0;
        std::int64_t self_energy = 0;
        std::int64_t start_soc = 0;
    };

    template <typename A, typename B, typename Fn>
    static bool ForField(Property property, A& a, B& b, Fn&& fn);

    ChargingHistorieElement(const std::string& id, const Values& values);

    Values m_values;

    static const model::EnumMap<ChargingType> m_charging_type_map;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_CHARGING_HISTORIE_ELEMENT_H
