#ifndef BASIC_FUNCTIONS_MODEL_OBSERVER_MANAGER_H
#define BASIC_FUNCTIONS_MODEL_OBSERVER_MANAGER_H

#include "BasicFunctions/model/observable.h"
#include "BasicFunctions/model/observer_callback.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace basic_functions {
namespace model {

/// The model-wide observers of the element types Ts of one model and the
/// model's one generic change callback, with the step that reports every
/// change of the model. No lock: one thread at a time.
template <typename... Ts>
class ObserverManager {
public:
    using GenericChangeCallback = std::function<void(ObserverCallback kind, const std::string& id)>;

    ObserverManager() = default;
    ObserverManager(const ObserverManager&) = delete;
    ObserverManager& operator=(const ObserverManager&) = delete;

    /// The observers of element type T; register with an `ObserverReference<T>`.
    template <typename T>
    Observable<T>& GetObservable() noexcept {
        return std::get<Observable<T>>(m_observables);
    }

    /// Replaces (and so destroys) the previous callback; an empty one removes it.
    void SetGenericChangeCallback(const GenericChangeCallback& callback) {
        m_generic_change_callback = callback ? std::make_shared<const GenericChangeCallback>(callback) : nullptr;
    }

    /// Reports one change of an element of type T: first the generic change
    /// callback with (kind, id), then every active, attached observer of T
    /// over a copy of their list. A throwing callback ends the process.
    template <typename T>
    void NotifyObservers(ObserverCallback kind, const std::string& id) noexcept {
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
    // The callback goes before the observables.
    ~ObserverManager() = default;

private:
    std::tuple<Observable<Ts>...> m_observables;
    // Empty (null) until set; shared so that a running call keeps its callback.
    std::shared_ptr<const GenericChangeCallback> m_generic_change_callback;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_OBSERVER_MANAGER_H
