#ifndef BASIC_FUNCTIONS_MODEL_OBSERVABLE_H
#define BASIC_FUNCTIONS_MODEL_OBSERVABLE_H

#include "BasicFunctions/model/model_observer.h"
#include "BasicFunctions/model/notification_pass.h"
#include "BasicFunctions/model/observer_callback.h"

#include <list>
#include <string>

namespace basic_functions {
namespace model {

template <typename T>
class ObserverReference;

/// The model-wide observers of element type T, in registration order.
/// It does not own the registrations; destroying it detaches those still on it.
template <typename T>
class Observable {
public:
    Observable() = default;
    virtual ~Observable();

    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    /// Delivers one model change to every active, attached registration, in
    /// registration order, over a copy of the list: a registration made
    /// during the delivery waits for the next change, and one destroyed or
    /// detached during it is not called afterwards.
    void Deliver(ObserverCallback kind, const std::string& id) noexcept;

private:
    friend class ObserverReference<T>;

    std::list<ObserverReference<T>*> m_observers;
};

}  // namespace model
}  // namespace basic_functions

#include "BasicFunctions/model/observer_reference.h"

namespace basic_functions {
namespace model {

template <typename T>
Observable<T>::~Observable() {
    for (ObserverReference<T>* reference : m_observers) {
        reference->m_observable = nullptr;
    }
    NotificationPass<ObserverReference<T>, Observable<T>>::SourceDestroyed(this);
}

template <typename T>
void Observable<T>::Deliver(ObserverCallback kind, const std::string& id) noexcept {
    NotificationPass<ObserverReference<T>, Observable<T>> pass(this, m_observers);
    // Copied: an observer may reset the model, and with it this observable
    // and the text that id refers to.
    const std::string element_id = id;
    pass.ForEach([kind, &element_id](ObserverReference<T>& reference) {
        ModelObserver* const observer = reference.m_observer;
        if (!reference.IsActive() || reference.m_observable == nullptr || observer == nullptr) {
            return;
        }
        switch (kind) {
            case ObserverCallback::Add:
                observer->AddElementCallback(element_id);
                break;
            case ObserverCallback::Update:
                observer->UpdateElementCallback(element_id);
                break;
            case ObserverCallback::Remove:
                observer->RemoveElementCallback(element_id);
                break;
        }
    });
}

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_OBSERVABLE_H
