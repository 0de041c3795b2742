/*
 * Owns the generated proxies of the consumed vehicle services and the skeleton of the offered sync
 * service, and installs the process-wide hooks their user code reads. The constructor builds every
 * adapter and installs the delegate's recorder source and all-DTCs-passed callback; the destructor
 * stops deliveries and clears those hooks. InitProxies and InitSkeleton start the adapters,
 * StopDeliveries stops them in the reverse order, and QueueResumed replays held samples once the
 * positioning model is rebuilt. KeepServedProviders and ForgetServedProviders hand a providers
 * store to the SOME/IP transport when that is the one installed.
 */
#include "Adapter/vehicle_services.h"

#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_diagnostic_data_distribution_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_display_speed_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_positioning_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_smart_charging_statistic_sync_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_time_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_unit_master_impl.h"
#include "Adapter/someip/generated/Skeleton/skeleton_charging_management_extended_sync_impl.h"
#include "Adapter/someip/usercode/Proxy/proxy_charging_management_core_user_code.h"
#include "Adapter/someip/usercode/Proxy/proxy_diagnostic_data_distribution_user_code.h"
#include "Adapter/someip/usercode/Proxy/proxy_positioning_user_code.h"
#include "Adapter/someip/usercode/Proxy/proxy_smart_charging_statistic_sync_user_code.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "Adapter/someip/usercode/Skeleton/skeleton_adapter.h"
#include "com/runtime/component_singleton.h"
#include "com/someip/someip_transport.h"

#include <utility>

namespace plom {

// Only builds the adapters: nothing subscribes or offers until InitProxies and InitSkeleton run.
SomeipVehicleServices::SomeipVehicleServices(Delegate delegate)
    : m_delegate(std::move(delegate)),
      m_sync_skeleton(std::make_unique<
                      services::ChargingManagementExtendedSync::ChargingManagementExtendedSyncServiceSkeletonImpl>()),
      m_charging_management_core(
          std::make_unique<services::ChargingManagementCore::ChargingManagementCoreServiceProxyImpl>()),
      m_smart_charging_statistic_sync(
          std::make_unique<services::SmartChargingStatisticSync::SmartChargingStatisticSyncServiceProxyImpl>()),
      m_time(std::make_unique<services::Time::TimeServiceProxyImpl>()),
      m_unit_master(std::make_unique<services::UnitMaster::UnitMasterServiceProxyImpl>()),
      m_display_speed(std::make_unique<services::DisplaySpeed::DisplaySpeedServiceProxyImpl>()),
      m_positioning(std::make_unique<services::Positioning::PositioningServiceProxyImpl>()),
      m_diagnostic_data_distribution(
          std::make_unique<services::DiagnosticDataDistribution::DiagnosticDataDistributionServiceProxyImpl>()) {
    // These hooks are free functions of the user code, so they hold one value for the whole
    // process: a second instance would overwrite them, and either destructor would clear them.
    services::ChargingManagementCore::SetRecorderSource(m_delegate.session_recorder);
    services::SmartChargingStatisticSync::SetRecorderSource(m_delegate.session_recorder);
    services::DiagnosticDataDistribution::SetAllDtcsPassedCallback(m_delegate.set_all_dtcs_passed);
}

// Stops deliveries first, so no handler can run while the hooks it reads are nulled.
SomeipVehicleServices::~SomeipVehicleServices() {
    StopDeliveries();
    services::ChargingManagementCore::SetRecorderSource(nullptr);
    services::SmartChargingStatisticSync::SetRecorderSource(nullptr);
    services::DiagnosticDataDistribution::SetAllDtcsPassedCallback(nullptr);
}

void SomeipVehicleServices::SetParameterCallback(const CodingDataSetCallback& callback) {
    // Sets the same process-wide hook that StopDeliveries clears.
    services::DiagnosticDataDistribution::SetParameterCallback(callback);
}

void SomeipVehicleServices::InitProxies() {
    // The vehicle sends its time, plug state and readings at once; the
    // models take them in the order they reached the process, across
    // services, as each service's own strand would not.
    auto order = std::make_shared<ac::com::runtime::Receive_order>(ac::com::runtime::Component_singleton::thread_pool(),
                                                                   ac::com::cpp_binding::proxy::k_max_received_samples);
    // Four proxies share one order; unit master, display speed and diagnostic data distribution
    // keep their own delivery.
    m_charging_management_core->SetReceiveOrder(order);
    m_smart_charging_statistic_sync->SetReceiveOrder(order);
    m_time->SetReceiveOrder(order);
    m_positioning->SetReceiveOrder(order);
    // The order is attached to each proxy before any of them starts, so even its first samples
    // pass through the shared order.
    m_charging_management_core->Init();
    m_smart_charging_statistic_sync->Init();
    m_time->Init();
    m_unit_master->Init();
    m_display_speed->Init();
    m_positioning->Init();
    m_diagnostic_data_distribution->Init();
}

void SomeipVehicleServices::InitSkeleton() {
    // The adapter is given the skeleton only after the skeleton's init; StopDeliveries stops the
    // adapter.
    m_sync_skeleton->init();
    ::adapter::someip::skeleton_adapter::Init(m_sync_skeleton.get());
}

void SomeipVehicleServices::StopDeliveries() {
    // Reverse order of Init; each waits for its running handlers.
    m_diagnostic_data_distribution->Stop();
    m_positioning->Stop();
    // The positioning user code's alarms are stopped once its proxy no longer delivers.
    services::Positioning::StopAlarms();
    m_display_speed->Stop();
    m_unit_master->Stop();
    m_time->Stop();
    m_smart_charging_statistic_sync->Stop();
    m_charging_management_core->Stop();
    ::adapter::someip::skeleton_adapter::Stop();
    // Cleared here as well as in the destructor's call, so the coding data callback cannot outlive
    // the deliveries.
    services::DiagnosticDataDistribution::SetParameterCallback(nullptr);
    // Held samples are discarded here; only QueueResumed replays them.
    services::SampleHold::Process().Drop();
}

void SomeipVehicleServices::QueueResumed() {
    // Before any job of the resumed queue: a profile it adds is chosen by the position at once.
    services::Positioning::ModelRebuilt();
    // Replayed after ModelRebuilt, so the replayed samples reach the rebuilt positioning state.
    services::SampleHold::Process().Replay();
}

// A non-null store goes to the installed transport, and only when that transport is SOME/IP; the
// in-process transport never receives it. A null store goes to the transport that took the last
// store, even if the runtime has switched transports since.
void SomeipVehicleServices::KeepServedProviders(const std::shared_ptr<ac::com::someip::Served_providers_store>& store) {
    auto transport = store ? std::dynamic_pointer_cast<ac::com::someip::Someip_transport>(
                                 ac::com::runtime::Component_singleton::transport())
                           : m_providers_transport.lock();
    // Does nothing when there is no such transport. The weak pointer does not keep the transport
    // alive after StopVehicleNetwork replaces it.
    if (transport) {
        transport->keep_served_providers(store);
        m_providers_transport = transport;
    }
}

// Acts only on a transport that took a store and still exists.
void SomeipVehicleServices::ForgetServedProviders() {
    if (auto transport = m_providers_transport.lock()) {
        transport->forget_served_providers();
    }
}

}  // namespace plom
