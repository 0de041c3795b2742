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

namespace ac {
namespace com {
namespace someip {
class Someip_transport;
}  // namespace someip
}  // namespace com
}  // namespace ac

namespace plom {

namespace services {
namespace ChargingManagementCore {
class ChargingManagementCoreServiceProxyImpl;
}  // namespace ChargingManagementCore
namespace SmartChargingStatisticSync {
class SmartChargingStatisticSyncServiceProxyImpl;
}  // namespace SmartChargingStatisticSync
namespace Time {
class TimeServiceProxyImpl;
}  // namespace Time
namespace UnitMaster {
class UnitMasterServiceProxyImpl;
}  // namespace UnitMaster
namespace DisplaySpeed {
class DisplaySpeedServiceProxyImpl;
}  // namespace DisplaySpeed
namespace Positioning {
class PositioningServiceProxyImpl;
}  // namespace Positioning
namespace DiagnosticDataDistribution {
class DiagnosticDataDistributionServiceProxyImpl;
}  // namespace DiagnosticDataDistribution
namespace ChargingManagementExtendedSync {
class ChargingManagementExtendedSyncServiceSkeletonImpl;
}  // namespace ChargingManagementExtendedSync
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
    void KeepServedProviders(const std::shared_ptr<ac::com::someip::Served_providers_store>& store) override;
    void ForgetServedProviders() override;

private:
    Delegate m_delegate;
    // The transport given the store, which the null store leaves.
    std::weak_ptr<ac::com::someip::Someip_transport> m_providers_transport;
    // Built in this order, destroyed in reverse, after StopDeliveries.
    std::unique_ptr<services::ChargingManagementExtendedSync::ChargingManagementExtendedSyncServiceSkeletonImpl>
        m_sync_skeleton;
    std::unique_ptr<services::ChargingManagementCore::ChargingManagementCoreServiceProxyImpl>
        m_charging_management_core;
    std::unique_ptr<services::SmartChargingStatisticSync::SmartChargingStatisticSyncServiceProxyImpl>
        m_smart_charging_statistic_sync;
    std::unique_ptr<services::Time::TimeServiceProxyImpl> m_time;
    std::unique_ptr<services::UnitMaster::UnitMasterServiceProxyImpl> m_unit_master;
    std::unique_ptr<services::DisplaySpeed::DisplaySpeedServiceProxyImpl> m_display_speed;
    std::unique_ptr<services::Positioning::PositioningServiceProxyImpl> m_positioning;
    std::unique_ptr<services::DiagnosticDataDistribution::DiagnosticDataDistributionServiceProxyImpl>
        m_diagnostic_data_distribution;
};

}  // namespace plom

#endif  // PLOM_VEHICLE_SERVICES_H
