#ifndef BASIC_FUNCTIONS_MODEL_ELEMENT_OBSERVER_REFERENCE_H
#define BASIC_FUNCTIONS_MODEL_ELEMENT_OBSERVER_REFERENCE_H

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace basic_functions {
namespace model {

class Element;
class ElementObserver;

/// One registration of an observer or a callback on one element, owned by
/// whoever registered. Destroying it takes it off the element; destroying
/// the element first leaves it disconnected and harmless.
class ElementObserverReference {
public:
    using Callback = std::function<void(const std::string& id)>;

    ElementObserverReference(ElementObserver* observer, Element* element);
    ElementObserverReference(const Callback& callback, Element* element);
    ~ElementObserverReference();

    ElementObserverReference(const ElementObserverReference&) = delete;
    ElementObserverReference& operator=(const ElementObserverReference&) = delete;

    void SetActive(bool active) noexcept { m_active.store(active); }
    bool IsActive() const noexcept { return m_active.load(); }
    /// The element's side of the unhooking: the registration no longer refers to it.
    void Disconnect() noexcept { m_element = nullptr; }
    /// Delivers one notification with the element's id; nothing when disconnected.
    void Call();

private:
    friend class Element;

    void Deliver(const std::string& id);

    std::atomic<bool> m_active;
    // Shared so that a callback which destroys its own registration while it
    // runs does not destroy itself: the running call holds a second owner.
    std::shared_ptr<const Callback> m_callback;
    ElementObserver* m_observer;
    Element* m_element;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ELEMENT_OBSERVER_REFERENCE_H
