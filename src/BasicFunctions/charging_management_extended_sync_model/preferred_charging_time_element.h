#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_PREFERRED_CHARGING_TIME_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_PREFERRED_CHARGING_TIME_ELEMENT_H

#include "BasicFunctions/charging_management_extended_sync_model/sync_field.h"
#include "BasicFunctions/model/element.h"

#include <cstdint>
#include <string>

namespace basic_functions {
namespace charging_management_extended_sync_model {

/// One preferred charging time of the active profile as the vehicle gets
/// it: a value inside the active-profile element, copied in and out.
class PreferredChargingTimeElement : public model::Element {
public:
    struct Values {
        bool isActivated = false;
        std::uint32_t startHour = 0;
        std::uint32_t startMinute = 0;
        std::uint32_t endHour = 0;
        std::uint32_t endMinute = 0;
    };

    /// A fresh id, every field false or 0.
    PreferredChargingTimeElement();
    /// Same id and fields; registrations are not copied.
    PreferredChargingTimeElement(const PreferredChargingTimeElement& other);

    /// "PreferredChargingTimeElement".
    const std::string& GetSpecName() const override;

    bool IsActivated() const { return m_values.isActivated; }
    bool SetIsActivated(bool activated) { return StoreField(*this, m_values.isActivated, activated); }
    std::uint32_t GetStartHour() const { return m_values.startHour; }
    bool SetStartHour(std::uint32_t hour) { return StoreField(*this, m_values.startHour, hour); }
    std::uint32_t GetStartMinute() const { return m_values.startMinute; }
    bool SetStartMinute(std::uint32_t minute) { return StoreField(*this, m_values.startMinute, minute); }
    std::uint32_t GetEndHour() const { return m_values.endHour; }
    bool SetEndHour(std::uint32_t hour) { return StoreField(*this, m_values.endHour, hour); }
    std::uint32_t GetEndMinute() const { return m_values.endMinute; }
    bool SetEndMinute(std::uint32_t minute) { return StoreField(*this, m_values.endMinute, minute); }

private:
    Values m_values;
};

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_PREFERRED_CHARGING_TIME_ELEMENT_H
