/*
 * Holds the vehicle's report on the coming charging session as plain fields, each with a getter
 * and a setter that hands the store to StoreField. The start and finish times are each split into
 * five calendar fields that nothing ties together. A reader has to take each group as a whole, and
 * only while its relevance flag is true. A writer sets a whole time by calling the setters one
 * after another, so between calls the group can mix old and new parts.
 */
#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_ESTIMATED_TIMES_AND_INFOS_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_ESTIMATED_TIMES_AND_INFOS_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/sync_field.h"
#include "BasicFunctions/model/element.h"

#include <cstdint>
#include <string>

namespace basic_functions {
namespace charging_management_extended_sync_model {

/// What the vehicle reports back: estimated start and finish of charging
/// (each valid only while its relevance flag is set), whether the external
/// planning service is available and whether the target is reachable.
class EstimatedTimesAndInfosElement : public model::Element {
public:
    using TargetReachable = charging_management_extended_model::NextChargingTimerElement::TargetReachable;

    // Defaults: both times irrelevant and every calendar field 0, which, with month and day 0, is
    // no real date. targetReachable stays calculating until it is set.
    struct Values {
        bool isEstimatedStartTimeRelevant = false;
        // The type gives no range: each calendar field takes any 32-bit unsigned value.
        std::uint32_t estimatedStartTimeYear = 0;
        std::uint32_t estimatedStartTimeMonth = 0;
        std::uint32_t estimatedStartTimeDay = 0;
        std::uint32_t estimatedStartTimeHour = 0;
        std::uint32_t estimatedStartTimeMinute = 0;
        bool isEstimatedFinishTimeRelevant = false;
        std::uint32_t estimatedFinishTimeYear = 0;
        std::uint32_t estimatedFinishTimeMonth = 0;
        std::uint32_t estimatedFinishTimeDay = 0;
        std::uint32_t estimatedFinishTimeHour = 0;
        std::uint32_t estimatedFinishTimeMinute = 0;
        bool isExternalServiceAvailable = false;
        TargetReachable targetReachable = TargetReachable::calculating;
    };

    /// A fresh id, every field false or 0, targetReachable calculating.
    EstimatedTimesAndInfosElement();

    /// "EstimatedTimesAndInfosElement".
    const std::string& GetSpecName() const override;

    bool IsEstimatedStartTimeRelevant() const { return m_values.isEstimatedStartTimeRelevant; }
    // Each setter passes the field and the new value to StoreField and returns its result. The
    // element adds no check of its own, so the flag and the five time fields can be written in any
    // order.
    bool SetIsEstimatedStartTimeRelevant(bool relevant) {
        return StoreField(*this, m_values.isEstimatedStartTimeRelevant, relevant);
    }
    std::uint32_t GetEstimatedStartTimeYear() const { return m_values.estimatedStartTimeYear; }
    // Changing the year of a time already marked relevant leaves the month, day, hour and minute
    // as they were. If the flag is written last, a reader that checks the flag never sees a
    // half-written time as valid.
    bool SetEstimatedStartTimeYear(std::uint32_t year) {
        return StoreField(*this, m_values.estimatedStartTimeYear, year);
    }
    std::uint32_t GetEstimatedStartTimeMonth() const { return m_values.estimatedStartTimeMonth; }
    bool SetEstimatedStartTimeMonth(std::uint32_t month) {
        return StoreField(*this, m_values.estimatedStartTimeMonth, month);
    }
    std::uint32_t GetEstimatedStartTimeDay() const { return m_values.estimatedStartTimeDay; }
    bool SetEstimatedStartTimeDay(std::uint32_t day) { return StoreField(*this, m_values.estimatedStartTimeDay, day); }
    std::uint32_t GetEstimatedStartTimeHour() const { return m_values.estimatedStartTimeHour; }
    bool SetEstimatedStartTimeHour(std::uint32_t hour) {
        return StoreField(*this, m_values.estimatedStartTimeHour, hour);
    }
    std::uint32_t GetEstimatedStartTimeMinute() const { return m_values.estimatedStartTimeMinute; }
    bool SetEstimatedStartTimeMinute(std::uint32_t minute) {
        return StoreField(*this, m_values.estimatedStartTimeMinute, minute);
    }

    // The finish group mirrors the start group with its own flag. The start may be irrelevant
    // while the finish is relevant, or the other way round.
    bool IsEstimatedFinishTimeRelevant() const { return m_values.isEstimatedFinishTimeRelevant; }
    bool SetIsEstimatedFinishTimeRelevant(bool relevant) {
        return StoreField(*this, m_values.isEstimatedFinishTimeRelevant, relevant);
    }
    std::uint32_t GetEstimatedFinishTimeYear() const { return m_values.estimatedFinishTimeYear; }
    bool SetEstimatedFinishTimeYear(std::uint32_t year) {
        return StoreField(*this, m_values.estimatedFinishTimeYear, year);
    }
    std::uint32_t GetEstimatedFinishTimeMonth() const { return m_values.estimatedFinishTimeMonth; }
    bool SetEstimatedFinishTimeMonth(std::uint32_t month) {
        return StoreField(*this, m_values.estimatedFinishTimeMonth, month);
    }
    std::uint32_t GetEstimatedFinishTimeDay() const { return m_values.estimatedFinishTimeDay; }
    bool SetEstimatedFinishTimeDay(std::uint32_t day) {
        return StoreField(*this, m_values.estimatedFinishTimeDay, day);
    }
    std::uint32_t GetEstimatedFinishTimeHour() const { return m_values.estimatedFinishTimeHour; }
    bool SetEstimatedFinishTimeHour(std::uint32_t hour) {
        return StoreField(*this, m_values.estimatedFinishTimeHour, hour);
    }
    std::uint32_t GetEstimatedFinishTimeMinute() const { return m_values.estimatedFinishTimeMinute; }
    bool SetEstimatedFinishTimeMinute(std::uint32_t minute) {
        return StoreField(*this, m_values.estimatedFinishTimeMinute, minute);
    }

    // Independent of both times: the service can be reported available while neither estimate is
    // relevant.
    bool IsExternalServiceAvailable() const { return m_values.isExternalServiceAvailable; }
    bool SetIsExternalServiceAvailable(bool available) {
        return StoreField(*this, m_values.isExternalServiceAvailable, available);
    }
    // Uses the charging model's TargetReachable type, so a value read here can be given to the
    // model's next charging timer without conversion.
    TargetReachable GetTargetReachable() const { return m_values.targetReachable; }
    bool SetTargetReachable(TargetReachable reachable) {
        return StoreField(*this, m_values.targetReachable, reachable);
    }

private:
    // All of the element's state lives in this one struct; the getters read it and the setters
    // write it through StoreField.
    Values m_values;
};

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_SYNC_MODEL_ESTIMATED_TIMES_AND_INFOS_ELEMENT_H
