#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_RESOURCE_MANAGER_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_RESOURCE_MANAGER_H

#include "BasicFunctions/model/resource.h"

#include <tuple>

namespace basic_functions {
namespace charging_management_extended_model {

class ChargingProfileElement;
class ChargingTimerElement;
class PreferredChargingTimeElement;
class SwitchControlElement;
class ValueControlElement;
class ValueIndicationElement;

/// The six collections of the charging model, each by id and in insertion
/// order. No lock: one thread at a time.
class ChargingManagementExtendedResourceManager {
public:
    ChargingManagementExtendedResourceManager() = default;
    ChargingManagementExtendedResourceManager(const ChargingManagementExtendedResourceManager&) = delete;
    ChargingManagementExtendedResourceManager& operator=(const ChargingManagementExtendedResourceManager&) = delete;

    /// The collection of element type T.
    template <typename T>
    model::Resource<T>& GetResource() noexcept {
        return std::get<model::Resource<T>>(m_resources);
    }
    template <typename T>
    const model::Resource<T>& GetResource() const noexcept {
        return std::get<model::Resource<T>>(m_resources);
    }

    /// Empties the six collections: no `Removed` hook, no notification.
    void Clear() noexcept {
        std::apply([](auto&... resource) { (resource.Clear(), ...); }, m_resources);
    }

protected:
    ~ChargingManagementExtendedResourceManager() = default;

private:
    std::tuple<model::Resource<ChargingProfileElement>, model::Resource<ChargingTimerElement>,
               model::Resource<PreferredChargingTimeElement>, model::Resource<SwitchControlElement>,
               model::Resource<ValueControlElement>, model::Resource<ValueIndicationElement>>
        m_resources;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_RESOURCE_MANAGER_H
