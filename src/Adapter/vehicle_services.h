#ifndef PLOM_VEHICLE_SERVICES_H
#define PLOM_VEHICLE_SERVICES_H

#include "Adapter/seams.h"

#include <functional>
#include <memory>

namespace basic_functions {
namespace ecs {
class ECS;
}  // namespace ecs
}  // namespace basic_functions

namespace plom {

namespace services {
namespace ChargingManagementCore {
class ChargingManagementCoreServiceProxyImpl;
}  // namespace ChargingManagementCore
}  // namespace services

/// The adapters of the consumed vehicle services and of the offered sync
/// service, as the environment owns them.
class SomeipVehicleServices final : public VehicleServices {
public:
    /// Where the user code finds the session recorder and the delegate's
    /// diagnostic monitors.
    struct Delegate {
        std::function<basic_functions::ecs::ECS*()> session_recorder;
        std::function<void()> set_all_dtcs_passed;
    };

    explicit SomeipVehicleServices(Delegate delegate);
    ~SomeipVehicleServices() override;

    void SetParameterCallback(const CodingDataSetCallback& callback) override;
    void InitProxies() override;
    void InitSkeleton() override;
    void StopDeliveries() override;
    void QueueResumed() override;

private:
    Delegate m_delegate;
    CodingDataSetCallback m_callback;
    std::unique_ptr<services::ChargingManagementCore::ChargingManagementCoreServiceProxyImpl>
        m_charging_management_core;
};

}  // namespace plom

#endif  // PLOM_VEHICLE_SERVICES_H
