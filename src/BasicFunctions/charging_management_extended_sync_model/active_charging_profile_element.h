#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_ACTIVE_CHARGING_PROFILE_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_ACTIVE_CHARGING_PROFILE_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/sync_field.h"
#include "BasicFunctions/model/element.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_sync_model {

/// The charging model's active profile as the vehicle gets it. Without an
/// active profile only isAvailable turns false; the other fields keep what
/// they held. A control value that the profile does not hold is none, so
/// that the vehicle is not sent a value that nobody chose.
class ActiveChargingProfileElement : public model::Element {
public:
    using SwitchValue = charging_management_extended_model::SwitchControlElement::SwitchValue;

    struct Values {
        bool isOwnCurrentUsed = false;
        bool isSmartChargingUsed = false;
        std::optional<std::uint32_t> targetSoc = 0U;
        std::optional<std::uint32_t> targetRange = 0U;
        std::optional<std::uint32_t> minSoc = 0U;
        std::optional<SwitchValue> maxChargeCurrent = SwitchValue::reduced;
        std::optional<SwitchValue> autounlockAc = SwitchValue::reduced;
        std::optional<SwitchValue> autounlockDc = SwitchValue::reduced;
        std::vector<PreferredChargingTimeElement> preferredChargingTimes;
        bool isAvailable = false;
    };

    /// A fresh id, every field false or 0, no preferred times.
    ActiveChargingProfileElement();

    /// "ActiveChargingProfileElement".
    const std::string& GetSpecName() const override;

    bool IsOwnCurrentUsed() const { return m_values.isOwnCurrentUsed; }
    bool SetIsOwnCurrentUsed(bool used) { return StoreField(*this, m_values.isOwnCurrentUsed, used); }
    bool IsSmartChargingUsed() const { return m_values.isSmartChargingUsed; }
    bool SetIsSmartChargingUsed(bool used) { return StoreField(*this, m_values.isSmartChargingUsed, used); }
    std::optional<std::uint32_t> GetTargetSoc() const { return m_values.targetSoc; }
    bool SetTargetSoc(std::optional<std::uint32_t> soc) { return StoreField(*this, m_values.targetSoc, soc); }
    std::optional<std::uint32_t> GetTargetRange() const { return m_values.targetRange; }
    bool SetTargetRange(std::optional<std::uint32_t> range) { return StoreField(*this, m_values.targetRange, range); }
    std::optional<std::uint32_t> GetMinSoc() const { return m_values.minSoc; }
    bool SetMinSoc(std::optional<std::uint32_t> soc) { return StoreField(*this, m_values.minSoc, soc); }
    std::optional<SwitchValue> GetMaxChargeCurrent() const { return m_values.maxChargeCurrent; }
    bool SetMaxChargeCurrent(std::optional<SwitchValue> value) {
        return StoreField(*this, m_values.maxChargeCurrent, value);
    }
    std::optional<SwitchValue> GetAutounlockAc() const { return m_values.autounlockAc; }
    bool SetAutounlockAc(std::optional<SwitchValue> value) { return StoreField(*this, m_values.autounlockAc, value); }
    std::optional<SwitchValue> GetAutounlockDc() const { return m_values.autounlockDc; }
    bool SetAutounlockDc(std::optional<SwitchValue> value) { return StoreField(*this, m_values.autounlockDc, value); }

    /// A copy: changing it leaves the element alone.
    std::vector<PreferredChargingTimeElement> GetPreferredChargingTimes() const {
        return m_values.preferredChargingTimes;
    }
    /// Replaces the list by a copy of times, then notifies; true.
    bool SetPreferredChargingTimes(const std::vector<PreferredChargingTimeElement>& times);

    bool IsAvailable() const { return m_values.isAvailable; }
    void SetIsAvailable(bool available) { StoreField(*this, m_values.isAvailable, available); }

private:
    Values m_values;
};

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_ACTIVE_CHARGING_PROFILE_ELEMENT_H
