#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_NEXT_CHARGING_TIMER_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_NEXT_CHARGING_TIMER_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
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

namespace basic_functions {
namespace charging_management_extended_model {

/// The model's single element naming the timer due next, with the estimated
/// start and finish of charging (value indications), a skip switch limited
/// to "timerSkipped" and "timerActive", and whether the charging target is
/// reachable. Collection "nextChargingTimers".
///
/// It observes its three control elements: a change there is a change of the
/// next timer. The referenced timer is not observed.
class NextChargingTimerElement : public model::Element, public model::ElementObserver {
public:
    enum class Property : std::uint64_t {
        estimatedFinishTimeDate = 1,
        estimatedStartTimeDate = 2,
        nextChargingTimer = 3,
        skipTimerState = 4,
        targetReachable = 5,
    };
    enum class TargetReachable : int { calculating = 0, reachable = 1, notReachable = 2 };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 6 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::NextChargingTimers; }

    /// New finish, start and skip elements (new ids, nothing set; the skip
    /// switch limited to timerSkipped and timerActive), observed; properties
    /// 1, 2 and 4 set. No timer, "calculating". An empty id gives a new UUID.
    explicit NextChargingTimerElement(const std::string& id);
    /// No control elements; then init(*this). When init returns true the
    /// element observes the control elements that init gave it.
    NextChargingTimerElement(const std::string& id, const std::function<bool(NextChargingTimerElement&)>& init);
    /// Same id, flags and values; the control elements copied under new ids
    /// and observed; the same referenced timer object. No observers copied.
    NextChargingTimerElement(const NextChargingTimerElement& other);
    NextChargingTimerElement& operator=(const NextChargingTimerElement&) = delete;
    ~NextChargingTimerElement() override;

    const std::string& GetSpecName() const override;

    /// The finish and start elements join the model's value indications and
    /// the skip element its switch controls, each reported as added unless
    /// already there.
    void Added();
    /// The three leave those collections, each reported when it was there.
    void Removed();

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// Back to the default, unmarked, notified. For the control-element
    /// properties only the control element's value is cleared and this
    /// element's mark stays. A number that is no property does nothing.
    void ClearProperty(Property property);

    /// Takes other's estimated times and skip state through the checking
    /// setters (so never clears them), the timer reference and the
    /// reachability when set in other; notifies once. True.
    bool Update(const NextChargingTimerElement& other);
    /// Flags, control elements and the referenced timer by value,
    /// reachability; ids are not compared.
    bool operator==(const NextChargingTimerElement& other) const;
    bool operator!=(const NextChargingTimerElement& other) const { return !(*this == other); }

    /// The finish element's dateTimeValue; empty without one.
    const std::string& GetEstimatedFinishTimeDate() const;
    /// The finish element's own setter (a date-time, `CheckDateTime`); false without one.
    bool SetEstimatedFinishTimeDate(const std::string& date_time);
    std::shared_ptr<ValueIndicationElement> GetEstimatedFinishTimeDateElement() const {
        return m_estimated_finish_time_date;
    }
    /// Stores the element, an empty one too; the registration stays where it
    /// is until `RegisterForControlElements`.
    bool SetEstimatedFinishTimeDate(const std::shared_ptr<ValueIndicationElement>& element);

    /// As the finish time, for the start element.
    const std::string& GetEstimatedStartTimeDate() const;
    bool SetEstimatedStartTimeDate(const std::string& date_time);
    std::shared_ptr<ValueIndicationElement> GetEstimatedStartTimeDateElement() const {
        return m_estimated_start_time_date;
    }
    bool SetEstimatedStartTimeDate(const std::shared_ptr<ValueIndicationElement>& element);

    /// The timer object itself (shared with the model), or none.
    std::shared_ptr<ChargingTimerElement> GetNextChargingTimer() const { return m_values.nextChargingTimer; }
    /// Stores the reference; an empty one too, which still marks the property.
    bool SetNextChargingTimer(const std::shared_ptr<ChargingTimerElement>& timer);
    /// The model's timer of that id; false, nothing changed, when there is none.
    bool SetNextChargingTimerByID(const std::string& id);

    /// The skip element's switchValue; `reduced` (0) without one.
    SwitchControlElement::SwitchValue GetSkipTimerState() const;
    /// The skip element's own setter: refused outside its configuration. False without one.
    bool SetSkipTimerState(SwitchControlElement::SwitchValue state);
    std::shared_ptr<SwitchControlElement> GetSkipTimerStateElement() const { return m_skip_timer_state; }
    bool SetSkipTimerState(const std::shared_ptr<SwitchControlElement>& element);

    TargetReachable GetTargetReachable() const { return m_values.targetReachable; }
    /// "unknown" for a value outside the table.
    const std::string& GetTargetReachableString() const;
    /// Any value is stored.
    bool SetTargetReachable(TargetReachable reachable);
    bool SetTargetReachable(const std::string& name);

    /// Marks 1, 2, 4 for the present control elements and observes them,
    /// replacing each slot's previous registration.
    void RegisterForControlElements();
    /// Switches delivery through all three registrations on or off.
    void SetControlElementsObserverActive(bool active);
    /// A change of a control element: this element's observers hear of it
    /// with this element's id.
    void UpdateElementCallback(const std::string& id) override;

private:
    friend struct model::ElementValues<NextChargingTimerElement>;

    struct Values {
        std::shared_ptr<ChargingTimerElement> nextChargingTimer{};
        TargetReachable targetReachable = TargetReachable::calculating;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::nextChargingTimer, &Values::nextChargingTimer),
                                   model::Field(Property::targetReachable, &Values::targetReachable));
        }
    };

    Values m_values;
    std::shared_ptr<ValueIndicationElement> m_estimated_finish_time_date;
    std::shared_ptr<ValueIndicationElement> m_estimated_start_time_date;
    std::shared_ptr<SwitchControlElement> m_skip_timer_state;
    // Declared last: they go first, while the control elements still exist.
    std::unique_ptr<model::ElementObserverReference> m_estimated_finish_time_date_observer;
    std::unique_ptr<model::ElementObserverReference> m_estimated_start_time_date_observer;
    std::unique_ptr<model::ElementObserverReference> m_skip_timer_state_observer;

    static const model::EnumMap<TargetReachable> m_target_reachable_map;
    static constexpr std::uint64_t kPropertyCount = 5;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_NEXT_CHARGING_TIMER_ELEMENT_H
