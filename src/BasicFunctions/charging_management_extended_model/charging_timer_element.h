#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_TIMER_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_TIMER_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_observer.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/element_values.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {

/// One departure timer: the weekdays it repeats on, its departure date and
/// time, its options, and the target state of charge, kept in a value
/// control of its own (an element of the model's "valueControls" while the
/// timer is in the model). Collection "chargingTimers".
///
/// The timer observes its targetSoc: a change there is a change of the timer
/// for the timer's observers.
class ChargingTimerElement : public model::Element, public model::ElementObserver {
public:
    enum class Property : std::uint64_t {
        cyclicWeekdays = 1,
        departureDate = 2,
        departureTime = 3,
        isChargingOptionActivated = 4,
        isClimatingOptionActivated = 5,
        isCyclic = 6,
        isTimerActivated = 7,
        restrictionReason = 8,
        targetSoc = 9,
    };
    /// Monday is 0 here; the time model counts from Sunday. Only the names
    /// link the two, and the timer keeps the names.
    enum class CyclicWeekdays : int {
        monday = 0,
        tuesday = 1,
        wednesday = 2,
        thursday = 3,
        friday = 4,
        saturday = 5,
        sunday = 6,
    };
    enum class RestrictionReason : int { defect = 0, initializing = 1 };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 10 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::ChargingTimers; }

    /// Every property at its default and unset, and a new targetSoc (new id,
    /// nothing set) that the timer observes; property targetSoc set. An
    /// empty id gives a new UUID.
    explicit ChargingTimerElement(const std::string& id);
    /// Defaults and no targetSoc; then init(*this). When init returns true
    /// the timer observes the targetSoc that init gave it, if any.
    ChargingTimerElement(const std::string& id, const std::function<bool(ChargingTimerElement&)>& init);
    /// Same id, values and flags; the targetSoc is copied under a new id and
    /// observed. No observers are copied.
    ChargingTimerElement(const ChargingTimerElement& other);
    ChargingTimerElement& operator=(const ChargingTimerElement&) = delete;
    ~ChargingTimerElement() override;

    const std::string& GetSpecName() const override;

    /// As the copy, under the given id (empty: new UUID).
    std::unique_ptr<ChargingTimerElement> DeepCopy(const std::string& id) const;

    /// Entry into the model's timers: the targetSoc joins the model's value
    /// controls (reported as added unless already there), then the departure
    /// date of a weekday timer is derived. One notification at most.
    void Added();
    /// Leaving the model: the targetSoc leaves the value controls (reported).
    void Removed();

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// Back to the default, unmarked, notified. For targetSoc only the
    /// targetSoc's currentValue is cleared and the timer's mark stays. A
    /// number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies the properties set in other as they are and the targetSoc's
    /// numbers set in other, each through its checking setter; derives the
    /// departure date again; notifies once. True.
    bool Update(const ChargingTimerElement& other);
    /// Flags, values and the targetSoc by value; ids are not compared.
    bool operator==(const ChargingTimerElement& other) const;
    bool operator!=(const ChargingTimerElement& other) const { return !(*this == other); }

    /// Weekday names in the order given, repeats kept.
    const std::vector<std::string>& GetCyclicWeekdays() const { return m_values.cyclicWeekdays; }
    /// Refused, whole, when any name is not a weekday name (exact, lower
    /// case) or for more than 255 names. An empty list is accepted.
    bool SetCyclicWeekdays(const std::vector<std::string>& names);
    /// Stores the names of the days in the order given; refused, whole, when
    /// any value is no weekday or for more than 255 days.
    bool SetCyclicWeekdays(const std::vector<CyclicWeekdays>& days);

    const std::string& GetDepartureDate() const { return m_values.departureDate; }
    /// YYYY-MM-DD by form; the calendar is not checked.
    bool SetDepartureDate(const std::string& date);
    /// hh:mm:ss followed by the vehicle's zone offset, or "Z".
    const std::string& GetDepartureTime() const { return m_values.departureTime; }
    /// Refused unless a time of day (`CheckTime`); stores it with the
    /// vehicle's current zone offset in place of its own (`PatchZTime`).
    bool SetDepartureTime(const std::string& time);

    bool IsChargingOptionActivated() const { return m_values.isChargingOptionActivated; }
    bool SetIsChargingOptionActivated(bool activated);
    bool IsClimatingOptionActivated() const { return m_values.isClimatingOptionActivated; }
    bool SetIsClimatingOptionActivated(bool activated);
    bool IsCyclic() const { return m_values.isCyclic; }
    bool SetIsCyclic(bool cyclic);
    bool IsTimerActivated() const { return m_values.isTimerActivated; }
    bool SetIsTimerActivated(bool activated);

    RestrictionReason GetRestrictionReason() const { return m_values.restrictionReason; }
    /// "unknown" for a value outside the table.
    const std::string& GetRestrictionReasonString() const;
    /// Any value is stored.
    bool SetRestrictionReason(RestrictionReason reason);
    bool SetRestrictionReason(const std::string& name);

    /// The targetSoc's currentValue; 0 without a targetSoc.
    long GetTargetSoc() const;
    /// The targetSoc's own setter (0 to 3000); the timer hears of the change
    /// through its registration. False without a targetSoc.
    bool SetTargetSoc(int value);
    std::shared_ptr<ValueControlElement> GetTargetSocElement() const { return m_target_soc; }
    /// Stores the element, an empty one too; the registration stays where it
    /// is until `RegisterForControlElements`.
    bool SetTargetSoc(const std::shared_ptr<ValueControlElement>& target_soc);

    /// Marks targetSoc set and observes the present targetSoc, replacing the
    /// previous registration. Nothing without a targetSoc.
    void RegisterForControlElements();
    /// Switches delivery through the registration on or off.
    void SetControlElementsObserverActive(bool active);
    /// A change of the targetSoc: the timer's observers hear of it with the timer's id.
    void UpdateElementCallback(const std::string& id) override;

private:
    friend struct model::ElementValues<ChargingTimerElement>;

    ChargingTimerElement(const std::string& id, const ChargingTimerElement& values);

    struct Values {
        std::vector<std::string> cyclicWeekdays{};
        std::string departureDate{};
        std::string departureTime{};
        bool isChargingOptionActivated = false;
        bool isClimatingOptionActivated = false;
        bool isCyclic = false;
        bool isTimerActivated = false;
        RestrictionReason restrictionReason = RestrictionReason::defect;

        static auto Fields() {
            return std::make_tuple(
                model::Field(Property::cyclicWeekdays, &Values::cyclicWeekdays),
                model::Field(Property::departureDate, &Values::departureDate),
                model::Field(Property::departureTime, &Values::departureTime),
                model::Field(Property::isChargingOptionActivated, &Values::isChargingOptionActivated),
                model::Field(Property::isClimatingOptionActivated, &Values::isClimatingOptionActivated),
                model::Field(Property::isCyclic, &Values::isCyclic),
                model::Field(Property::isTimerActivated, &Values::isTimerActivated),
                model::Field(Property::restrictionReason, &Values::restrictionReason));
        }
    };

    Values m_values;
    std::shared_ptr<ValueControlElement> m_target_soc;
    // Declared last: goes first, while the targetSoc still exists.
    std::unique_ptr<model::ElementObserverReference> m_target_soc_observer;

    static const model::EnumMap<CyclicWeekdays> m_cyclic_weekdays_map;
    static const model::EnumMap<RestrictionReason> m_restriction_reason_map;
    static constexpr std::uint64_t kPropertyCount = 9;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_TIMER_ELEMENT_H
