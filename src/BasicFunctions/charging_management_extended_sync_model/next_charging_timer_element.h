/*
 * Holds the next charging timer as the vehicle receives it: three option flags, the departure
 * split into five calendar fields, and an availability flag. Each setter passes its field and
 * value to StoreField and returns the result, except SetIsAvailable, which drops it. Nothing
 * relates the fields to one another, so a whole departure is written one field at a time.
 */
#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_NEXT_CHARGING_TIMER_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_NEXT_CHARGING_TIMER_ELEMENT_H

#include "BasicFunctions/charging_management_extended_sync_model/sync_field.h"
#include "BasicFunctions/model/element.h"

#include <cstdint>
#include <string>

namespace basic_functions {
namespace charging_management_extended_sync_model {

/// The charging model's next charging timer as the vehicle gets it: its
/// options and its departure in local calendar fields.
class NextChargingTimerElement : public model::Element {
public:
    // Defaults are all false or 0. Month and day 0 lie outside their noted ranges, so an element
    // that has never been written holds no real departure.
    struct Values {
        bool isActivated = false;
        bool isClimatingNeeded = false;
        bool isChargingNeeded = false;
        std::uint32_t nextChargingTimerYear = 0;    // four digits
        std::uint32_t nextChargingTimerMonth = 0;   // 1-12
        std::uint32_t nextChargingTimerDay = 0;     // 1-31
        std::uint32_t nextChargingTimerHour = 0;    // 0-23
        std::uint32_t nextChargingTimerMinute = 0;  // 0-59
        bool isAvailable = false;
    };

    /// A fresh id, every field false or 0.
    NextChargingTimerElement();

    /// "NextChargingTimerElement".
    const std::string& GetSpecName() const override;

    bool IsActivated() const { return m_values.isActivated; }
    bool SetIsActivated(bool activated) { return StoreField(*this, m_values.isActivated, activated); }
    bool IsClimatingNeeded() const { return m_values.isClimatingNeeded; }
    bool SetIsClimatingNeeded(bool needed) { return StoreField(*this, m_values.isClimatingNeeded, needed); }
    bool IsChargingNeeded() const { return m_values.isChargingNeeded; }
    bool SetIsChargingNeeded(bool needed) { return StoreField(*this, m_values.isChargingNeeded, needed); }
    std::uint32_t GetNextChargingTimerYear() const { return m_values.nextChargingTimerYear; }
    // The ranges noted in Values are not enforced by the types: a month of 13 fits a uint32 and is
    // passed to StoreField as it is.
    bool SetNextChargingTimerYear(std::uint32_t year) {
        return StoreField(*this, m_values.nextChargingTimerYear, year);
    }
    std::uint32_t GetNextChargingTimerMonth() const { return m_values.nextChargingTimerMonth; }
    bool SetNextChargingTimerMonth(std::uint32_t month) {
        return StoreField(*this, m_values.nextChargingTimerMonth, month);
    }
    std::uint32_t GetNextChargingTimerDay() const { return m_values.nextChargingTimerDay; }
    // Day is not checked against the month, so 31 with month 2 is passed on as it is.
    bool SetNextChargingTimerDay(std::uint32_t day) { return StoreField(*this, m_values.nextChargingTimerDay, day); }
    std::uint32_t GetNextChargingTimerHour() const { return m_values.nextChargingTimerHour; }
    bool SetNextChargingTimerHour(std::uint32_t hour) {
        return StoreField(*this, m_values.nextChargingTimerHour, hour);
    }
    std::uint32_t GetNextChargingTimerMinute() const { return m_values.nextChargingTimerMinute; }
    bool SetNextChargingTimerMinute(std::uint32_t minute) {
        return StoreField(*this, m_values.nextChargingTimerMinute, minute);
    }
    bool IsAvailable() const { return m_values.isAvailable; }
    // Unlike the other setters, this one returns nothing: StoreField's result is dropped, so a
    // caller cannot tell from here whether the flag changed.
    void SetIsAvailable(bool available) { StoreField(*this, m_values.isAvailable, available); }

private:
    // The whole timer state; only the setters above write it.
    Values m_values;
};

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_NEXT_CHARGING_TIMER_ELEMENT_H
