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
#include <tuple>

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

    const std::string& GetBeginnChargingSession() const { return m_values.beginnChargingSession; }
    const std::string& GetChargingAccountName() const { return m_values.chargingAccountName; }
    std::int64_t GetChargingBatteryEnergy() const { return m_values.chargingBatteryEnergy; }
    std::int64_t GetChargingComfortEnergy() const { return m_values.chargingComfortEnergy; }
    double GetChargingCosts() const { return m_values.chargingCosts; }
    std::int64_t GetChargingEnergySum() const { return m_values.chargingEnergySum; }
    std::int64_t GetChargingHistoryId() const { return m_values.chargingHistoryId; }
    const std::string& GetChargingProfileName() const { return m_values.chargingProfileName; }
    std::int64_t GetChargingSessionDuration() const { return m_values.chargingSessionDuration; }
    ChargingType GetChargingType() const { return m_values.chargingType; }
    /// The name of the stored value; "unknown" for a value outside the table.
    const std::string& GetChargingTypeString() const;
    const std::string& GetCurrency() const { return m_values.currency; }
    const std::string& GetEndChargingSession() const { return m_values.endChargingSession; }
    std::int64_t GetEndSoc() const { return m_values.endSoc; }
    std::int64_t GetSelfEnergy() const { return m_values.selfEnergy; }
    std::int64_t GetStartSoc() const { return m_values.startSoc; }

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
        std::string beginnChargingSession;
        std::string chargingAccountName;
        std::int64_t chargingBatteryEnergy = 0;
        std::int64_t chargingComfortEnergy = 0;
        double chargingCosts = 0.0;
        std::int64_t chargingEnergySum = 0;
        std::int64_t chargingHistoryId = 0;
        std::string chargingProfileName;
        std::int64_t chargingSessionDuration = 0;
        ChargingType chargingType = ChargingType::charging_not_active;
        std::string currency;
        std::string endChargingSession;
        std::int64_t endSoc = 0;
        std::int64_t selfEnergy = 0;
        std::int64_t startSoc = 0;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::beginnChargingSession, &Values::beginnChargingSession),
                                   model::Field(Property::chargingAccountName, &Values::chargingAccountName),
                                   model::Field(Property::chargingBatteryEnergy, &Values::chargingBatteryEnergy),
                                   model::Field(Property::chargingComfortEnergy, &Values::chargingComfortEnergy),
                                   model::Field(Property::chargingCosts, &Values::chargingCosts),
                                   model::Field(Property::chargingEnergySum, &Values::chargingEnergySum),
                                   model::Field(Property::chargingHistoryId, &Values::chargingHistoryId),
                                   model::Field(Property::chargingProfileName, &Values::chargingProfileName),
                                   model::Field(Property::chargingSessionDuration, &Values::chargingSessionDuration),
                                   model::Field(Property::chargingType, &Values::chargingType),
                                   model::Field(Property::currency, &Values::currency),
                                   model::Field(Property::endChargingSession, &Values::endChargingSession),
                                   model::Field(Property::endSoc, &Values::endSoc),
                                   model::Field(Property::selfEnergy, &Values::selfEnergy),
                                   model::Field(Property::startSoc, &Values::startSoc));
        }
    };

    ChargingHistorieElement(const std::string& id, const Values& values);

    Values m_values;

    static const model::EnumMap<ChargingType> m_charging_type_map;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_CHARGING_HISTORIE_ELEMENT_H
