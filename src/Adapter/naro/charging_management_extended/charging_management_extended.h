#ifndef ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_MANAGEMENT_EXTENDED_H
#define ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_MANAGEMENT_EXTENDED_H

#include "Adapter/naro/naro_server_service.h"

#include <memory>

namespace adapter {
namespace naro {
namespace charging_management_extended {

/// The REST service "/ChargingManagementExtended": nine resources on the
/// charging model, in the order of its document.
class ChargingManagementExtended : public adapter::naro::ServerService {
public:
    ChargingManagementExtended();
    ~ChargingManagementExtended() override;
    ChargingManagementExtended(const ChargingManagementExtended&) = delete;
    ChargingManagementExtended& operator=(const ChargingManagementExtended&) = delete;

    /// A new service with its resources filled from the model.
    static std::shared_ptr<ChargingManagementExtended> Make();
    /// Makes the resources and adds them, in order.
    void Init();
    void ReloadResources() noexcept override;

private:
    struct Resources;
    std::unique_ptr<Resources> m_resources;
};

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_MANAGEMENT_EXTENDED_H
