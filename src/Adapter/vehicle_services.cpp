#include "Adapter/vehicle_services.h"

#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"
#include "Adapter/someip/usercode/Proxy/proxy_charging_management_core_user_code.h"

#include <utility>

namespace plom {

SomeipVehicleServices::SomeipVehicleServices(Delegate delegate)
    : m_delegate(std::move(delegate)),
      m_charging_management_core(
          std::make_unique<services::ChargingManagementCore::ChargingManagementCoreServiceProxyImpl>()) {
    services::ChargingManagementCore::SetRecorderSource(m_delegate.session_recorder);
}

SomeipVehicleServices::~SomeipVehicleServices() {
    StopDeliveries();
    services::ChargingManagementCore::SetRecorderSource(nullptr);
}

void SomeipVehicleServices::SetParameterCallback(const CodingDataSetCallback& callback) {
    m_callback = callback;
}

void SomeipVehicleServices::InitProxies() {
    m_charging_management_core->Init();
}

void SomeipVehicleServices::InitSkeleton() {}

void SomeipVehicleServices::StopDeliveries() {
    m_charging_management_core->Stop();
    m_callback = nullptr;
}

void SomeipVehicleServices::QueueResumed() {
    services::ChargingManagementCore::DeliverPendingPlugState();
}

}  // namespace plom
