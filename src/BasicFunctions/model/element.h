#ifndef BASIC_FUNCTIONS_MODEL_ELEMENT_H
#define BASIC_FUNCTIONS_MODEL_ELEMENT_H

#include <bitset>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace basic_functions {
namespace model {

class ElementObserver;
class ElementObserverReference;

/// Base of every model element: an id, one flag per numbered property that
/// holds a value, and the element's own observers.
///
/// Changes are told to the observers synchronously. Between `BeginUpdate`
/// and `FinishUpdate` the notifications of a batch collapse into one.
/// An element is used by one thread at a time.
class Element {
public:
    /// An empty id gives a fresh `GetUUID()`; any other id is taken verbatim.
    explicit Element(const std::string& id);
    /// Disconnects the registrations still on it; they are not called again.
    virtual ~Element();

    // Copies of element classes build a fresh Element part from an id;
    // registrations are never copied.
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& GetID() const { return m_id; }
    /// Name of the element type; the reference lives as long as the process.
    virtual const std::string& GetSpecName() const = 0;

    // A property number above 63 is a programming error: std::bitset throws
    // std::out_of_range and noexcept turns that into termination.
    bool IsPropertySet(unsigned char property) const noexcept { return m_set_properties.test(property); }
    void MarkPropertyAsSet(unsigned char property) noexcept { m_set_properties.set(property); }
    void ClearProperty(unsigned char property) noexcept { m_set_properties.reset(property); }

    // Registration does not throw: a failed allocation ends the process.
    std::unique_ptr<ElementObserverReference> RegisterObserver(ElementObserver* observer) noexcept;
    std::unique_ptr<ElementObserverReference> RegisterObserver(
        const std::function<void(const std::string&)>& callback) noexcept;
    /// Takes every registration of observer off this element.
    void UnregisterObserver(ElementObserver* observer) noexcept;
    void UnregisterObserver(ElementObserverReference* reference) noexcept;

    void BeginUpdate() noexcept;
    /// Ends the batch; notifies once when a change inside it asked to.
    void FinishUpdate() noexcept;
    /// Inside a batch only remembers the request; otherwise notifies now.
    void NotifyObservers() noexcept;

private:
    friend class ElementObserverReference;

    /// Returns false when a callback destroyed this element during the pass.
    bool RunNotificationPass() noexcept;
    void TakeOff(ElementObserverReference* reference) noexcept;

    std::bitset<64> m_set_properties;
    std::string m_id;
    std::list<ElementObserverReference*> m_observers;
    bool m_updating;
    bool m_notify_pending;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ELEMENT_H
