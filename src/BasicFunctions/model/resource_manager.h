#ifndef BASIC_FUNCTIONS_MODEL_RESOURCE_MANAGER_H
#define BASIC_FUNCTIONS_MODEL_RESOURCE_MANAGER_H

#include "BasicFunctions/model/resource.h"

#include <tuple>

namespace basic_functions {
namespace model {

/// The collections of the element types Ts of one model, each by id and in
/// insertion order. No lock: one thread at a time.
template <typename... Ts>
class ResourceManager {
public:
    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    /// The collection of element type T.
    template <typename T>
    Resource<T>& GetResource() noexcept {
        return std::get<Resource<T>>(m_resources);
    }
    template <typename T>
    const Resource<T>& GetResource() const noexcept {
        return std::get<Resource<T>>(m_resources);
    }

    /// Empties every collection: no `Removed` hook, no notification.
    void Clear() noexcept {
        std::apply([](auto&... resource) { (resource.Clear(), ...); }, m_resources);
    }

protected:
    ~ResourceManager() = default;

private:
    std::tuple<Resource<Ts>...> m_resources;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_RESOURCE_MANAGER_H
