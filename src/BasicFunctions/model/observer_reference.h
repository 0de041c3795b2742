#ifndef BASIC_FUNCTIONS_MODEL_OBSERVER_REFERENCE_H
#define BASIC_FUNCTIONS_MODEL_OBSERVER_REFERENCE_H

#include "BasicFunctions/model/model_observer.h"
#include "BasicFunctions/model/notification_pass.h"
#include "BasicFunctions/model/observable.h"

#include <atomic>

namespace basic_functions {
namespace model {

/// One registration of a `ModelObserver` on an `Observable<T>`, owned by
/// whoever registered. It stays attached until it is destroyed or the
/// observable goes (a model reset); a detached holder registers again.
template <typename T>
class ObserverReference {
public:
    /// Active, and appended to the end of the observable's list. Does not
    /// throw: a failed allocation ends the process.
    ObserverReference(ModelObserver* observer, Observable<T>* observable) noexcept
        : m_active(true), m_observer(observer), m_observable(observable) {
        if (m_observable != nullptr) {
            m_observable->m_observers.push_back(this);
        }
    }

    virtual ~ObserverReference() {
        if (m_observable != nullptr) {
            Observable<T>* const observable = m_observable;
            m_observable = nullptr;
            observable->m_observers.remove(this);
        }
        NotificationPass<ObserverReference<T>, Observable<T>>::Forget(this);
    }

    ObserverReference(const ObserverReference&) = delete;
    ObserverReference& operator=(const ObserverReference&) = delete;

    void SetActive(bool active) noexcept { m_active.store(active); }
    bool IsActive() const noexcept { return m_active.load(); }
    ModelObserver* GetObserver() const noexcept { return m_observer; }
    /// The observable it is registered on; null once detached.
    Observable<T>* GetObservable() const noexcept { return m_observable; }

private:
    friend class Observable<T>;

    std::atomic<bool> m_active;
    ModelObserver* m_observer;
    Observable<T>* m_observable;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_OBSERVER_REFERENCE_H
