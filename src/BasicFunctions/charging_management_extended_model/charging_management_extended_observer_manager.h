#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_OBSERVER_MANAGER_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_OBSERVER_MANAGER_H

#include "BasicFunctions/model/observable.h"
#include "BasicFunctions/model/observer_callback.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace basic_functions {
namespace charging_management_extended_model {

class ChargingProfileElement;
class ChargingTimerElement;
class NextChargingTimerElement;
class PreferredChargingTimeElement;
class ResetToFactoryDataElement;
class SettingElement;
class SwitchControlElement;
class ValueControlElement;
class ValueIndicationElement;

/// The model-wide observers of the nine element types of the charging model
/// and the one generic change callback, with the step that reports every
/// change of the model. No lock: one thread at a time.
class ChargingManagementExtendedObserverManager {
public:
    using GenericChangeCallback = std::function<void(model::ObserverCallback kind, const std::string& id)>;

    ChargingManagementExtendedObserverManager() = default;
    ChargingManagementExtendedObserverManager(const ChargingManagementExtendedObserverManager&) = delete;
    ChargingManagementExtendedObserverManager& operator=(const ChargingManagementExtendedObserverManager&) = delete;

    /// The observers of element type T; register with an `ObserverReference<T>`.
    template <typename T>
    model::Observable<T>& GetObservable() noexcept {
        return std::get<model::Observable<T>>(m_observables);
    }

    /// Replaces (and so destroys) the previous callback; an empty one removes it.
    void SetGenericChangeCallback(const GenericChangeCallback& callback) {
        m_generic_change_callback = callback ? std::make_shared<const GenericChangeCallback>(callback) : nullptr;
    }

    /// Reports one change of an element of type T: first the generic change
    /// callback with (kind, id), then every active, attached observer of T
    /// over a copy of their list. A throwing callback ends the process.
    template <typename T>
    void NotifyObservers(model::ObserverCallback kind, const std::string& id) noexcept {
        // A callback may change the element, and with it the text id refers to.
        const std::string element_id = id;
        // Held for the call: the callback may replace itself.
        const std::shared_ptr<const GenericChangeCallback> callback = m_generic_change_callback;
        if (callback) {
            (*callback)(kind, element_id);
        }
        GetObservable<T>().Deliver(kind, element_id);
    }

protected:
    ~ChargingManagementExtendedObserverManager() = default;

private:
    std::tuple<model::Observable<ChargingProfileElement>, model::Observable<ChargingTimerElement>,
               model::Observable<NextChargingTimerElement>, model::Observable<PreferredChargingTimeElement>,
               model::Observable<ResetToFactoryDataElement>, model::Observable<SettingElement>,
               model::Observable<SwitchControlElement>, model::Observable<ValueControlElement>,
               model::Observable<ValueIndicationElement>>
        m_observables;
    // Empty (null) until set; shared so that a running call keeps its callback.
    std::shared_ptr<const GenericChangeCallback> m_generic_change_callback;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_OBSERVER_MANAGER_H
