#include "BasicFunctions/model/element_observer_reference.h"

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_observer.h"
#include "BasicFunctions/model/notification_pass.h"

namespace basic_functions {
namespace model {

ElementObserverReference::ElementObserverReference(ElementObserver* observer, Element* element)
    : m_active(true), m_callback(), m_observer(observer), m_element(element) {}

ElementObserverReference::ElementObserverReference(const Callback& callback, Element* element)
    : m_active(true),
      m_callback(callback ? std::make_shared<const Callback>(callback) : nullptr),
      m_observer(nullptr),
      m_element(element) {}

ElementObserverReference::~ElementObserverReference() {
    if (m_element != nullptr) {
        m_element->TakeOff(this);
    }
    NotificationPass<ElementObserverReference, Element>::Forget(this);
}

void ElementObserverReference::Call() {
    if (m_element != nullptr) {
        // Copied: the callback may destroy the element.
        const std::string id = m_element->GetID();
        Deliver(id);
    }
}

void ElementObserverReference::Deliver(const std::string& id) {
    if (m_callback) {
        // The second owner keeps the callable alive should the callback
        // destroy this registration; nothing of *this is touched afterwards.
        const std::shared_ptr<const Callback> running = m_callback;
        (*running)(id);
    } else if (m_observer != nullptr) {
        m_observer->UpdateElementCallback(id);
    }
}

}  // namespace model
}  // namespace basic_functions
