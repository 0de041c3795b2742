#ifndef NARO_CONTAINER_H
#define NARO_CONTAINER_H

#include "ara/rest/uuid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace naro {

/// A list of shared objects guarded by a recursive mutex. The library holds
/// the mutex only for the short list operations below, never while a
/// request handler or callback runs.
template <typename T>
class Container {
public:
    Container() : m_mutex(std::make_shared<std::recursive_mutex>()) {}

    /// The first object whose UUID is the one the text uuid names, written
    /// in either case; none for a text that is no UUID.
    std::shared_ptr<T> FindByUuid(const std::string& uuid) const {
        const std::optional<ara::rest::Uuid> wanted = ara::rest::Uuid::Parse(uuid);
        return wanted ? FindByUuid(*wanted) : nullptr;
    }

    /// The first object with that UUID, or none.
    std::shared_ptr<T> FindByUuid(const ara::rest::Uuid& uuid) const {
        const std::lock_guard<std::recursive_mutex> lock(*m_mutex);
        for (const auto& element : m_elements) {
            if (element->GetUuid() == uuid) {
                return element;
            }
        }
        return nullptr;
    }

    /// A copy of the list, taken under the mutex.
    std::vector<std::shared_ptr<T>> GetElements() const {
        const std::lock_guard<std::recursive_mutex> lock(*m_mutex);
        return m_elements;
    }

    std::size_t GetSize() const {
        const std::lock_guard<std::recursive_mutex> lock(*m_mutex);
        return m_elements.size();
    }

    /// Empties the list.
    void Clear() {
        std::vector<std::shared_ptr<T>> released;
        const std::lock_guard<std::recursive_mutex> lock(*m_mutex);
        released.swap(m_elements);
        ++m_clears;
    }

    /// How often the list was emptied. Changed only under the mutex, read
    /// without it: work prepared for the list compares it before and after.
    std::uint64_t GetClearCount() const noexcept { return m_clears.load(); }

    const std::shared_ptr<std::recursive_mutex>& GetMutex() const noexcept { return m_mutex; }

protected:
    std::shared_ptr<std::recursive_mutex> m_mutex;
    std::vector<std::shared_ptr<T>> m_elements;

private:
    std::atomic<std::uint64_t> m_clears{0};
};

}  // namespace naro

#endif  // NARO_CONTAINER_H
