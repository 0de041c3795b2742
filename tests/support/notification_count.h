/*
 * Counts in the public count every notification delivered to the observer it registers on one
 * element, for as long as the registration is held.
 */
#ifndef ZUL_TESTS_SUPPORT_NOTIFICATION_COUNT_H
#define ZUL_TESTS_SUPPORT_NOTIFICATION_COUNT_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_observer_reference.h"

#include <memory>
#include <string>

namespace test_support {

/// Counts the notifications of one element while it lives.
class Notifications {
public:
    // The lambda captures this, so the object has to stay at its address while it is registered.
    explicit Notifications(basic_functions::model::Element& element)
        : m_registration(element.RegisterObserver([this](const std::string&) { ++count; })) {}
    int count = 0;

private:
    std::unique_ptr<basic_functions::model::ElementObserverReference> m_registration;
};

}  // namespace test_support

#endif  // ZUL_TESTS_SUPPORT_NOTIFICATION_COUNT_H
