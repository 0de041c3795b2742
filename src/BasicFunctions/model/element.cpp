#include "BasicFunctions/model/element.h"

#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/model/get_uuid.h"
#include "BasicFunctions/model/notification_pass.h"

namespace basic_functions {
namespace model {
namespace {

using ElementPass = NotificationPass<ElementObserverReference, Element>;

}  // namespace

Element::Element(const std::string& id)
    : m_set_properties(),
      m_id(id.empty() ? GetUUID() : id),
      m_observers(),
      m_updating(false),
      m_notify_pending(false) {}

Element::~Element() {
    for (ElementObserverReference* reference : m_observers) {
        reference->Disconnect();
    }
    ElementPass::SourceDestroyed(this);
}

std::unique_ptr<ElementObserverReference> Element::RegisterObserver(ElementObserver* observer) noexcept {
    auto reference = std::make_unique<ElementObserverReference>(observer, this);
    m_observers.push_back(reference.get());
    return reference;
}

std::unique_ptr<ElementObserverReference> Element::RegisterObserver(
    const std::function<void(const std::string&)>& callback) noexcept {
    auto reference = std::make_unique<ElementObserverReference>(callback, this);
    m_observers.push_back(reference.get());
    return reference;
}

void Element::UnregisterObserver(ElementObserver* observer) noexcept {
    if (observer == nullptr) {
        return;  // would match, and take off, every callback registration
    }
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        ElementObserverReference* const reference = *it;
        if (reference->m_observer == observer) {
            it = m_observers.erase(it);
            reference->Disconnect();
        } else {
            ++it;
        }
    }
}

void Element::UnregisterObserver(ElementObserverReference* reference) noexcept {
    // A registration on another element stays where it is: disconnecting it
    // would leave a pointer to it on that element's list.
    if (reference != nullptr && reference->m_element == this) {
        TakeOff(reference);
    }
}

void Element::TakeOff(ElementObserverReference* reference) noexcept {
    m_observers.remove(reference);
    reference->Disconnect();
}

void Element::BeginUpdate() noexcept {
    m_updating = true;
}

void Element::FinishUpdate() noexcept {
    m_updating = false;
    if (m_notify_pending) {
        if (RunNotificationPass()) {
            m_notify_pending = false;
        }
    }
}

void Element::NotifyObservers() noexcept {
    if (m_updating) {
        m_notify_pending = true;
    } else {
        RunNotificationPass();
    }
}

bool Element::RunNotificationPass() noexcept {
    ElementPass pass(this, m_observers);
    // Copied: a callback may destroy this element while the pass goes on.
    const std::string id = m_id;
    pass.ForEach([&id](ElementObserverReference& reference) {
        // A registration taken off, or whose element has gone, is not called.
        if (reference.m_element != nullptr && reference.IsActive()) {
            reference.Deliver(id);
        }
    });
    return pass.SourceAlive();
}

}  // namespace model
}  // namespace basic_functions
