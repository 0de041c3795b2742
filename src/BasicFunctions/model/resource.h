#ifndef BASIC_FUNCTIONS_MODEL_RESOURCE_H
#define BASIC_FUNCTIONS_MODEL_RESOURCE_H

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace basic_functions {
namespace model {

/// The elements of type T that a model holds, by id and in insertion order.
/// Every id of the map stands exactly once in the order, and the reverse.
/// T offers the hooks `Added()` and `Removed()`.
template <typename T>
class Resource {
public:
    using Elements = std::unordered_map<std::string, std::shared_ptr<T>>;

    /// Stores the element and runs its `Added()`; a null element, or one whose
    /// id is already stored, is ignored (the stored element stays).
    void Add(std::shared_ptr<T> element) {
        if (!element) {
            return;
        }
        const std::string& id = element->GetID();
        if (!m_elements.emplace(id, element).second) {
            return;
        }
        m_order.push_back(id);
        element->Added();
    }

    /// Takes the element's id out and runs its `Removed()`, also when the id
    /// was not stored. The argument keeps the element alive during the hook.
    void Remove(std::shared_ptr<T> element) {
        if (!element) {
            return;
        }
        const std::string& id = element->GetID();
        if (m_elements.count(id) != 0) {
            m_order.remove(id);
            m_elements.erase(id);
        }
        element->Removed();
    }

    /// The stored element, or an empty pointer.
    std::shared_ptr<T> Get(const std::string& id) const {
        const auto found = m_elements.find(id);
        return found == m_elements.end() ? nullptr : found->second;
    }

    /// The stored elements in insertion order.
    std::vector<std::shared_ptr<T>> GetAll() const {
        std::vector<std::shared_ptr<T>> all;
        all.reserve(m_order.size());
        for (const std::string& id : m_order) {
            all.push_back(m_elements.at(id));
        }
        return all;
    }

    /// Empties the resource; no hook runs, nobody is notified.
    void Clear() noexcept {
        m_order.clear();
        m_elements.clear();
    }

    const Elements& GetElements() const noexcept { return m_elements; }
    const std::list<std::string>& GetOrder() const noexcept { return m_order; }

private:
    Elements m_elements;
    std::list<std::string> m_order;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_RESOURCE_H
