/*
 * Builds the statistic-sync adapter over chargingCoreInformations and
 * chargingExtendedInformations; Init runs InitUser before the search starts, so any handlers it
 * sets are in place before a binding subscribes either field.
 */
#include "Adapter/someip/generated/Proxy/proxy_smart_charging_statistic_sync_impl.h"

namespace plom {
namespace services {
namespace SmartChargingStatisticSync {

SmartChargingStatisticSyncServiceProxyImpl::SmartChargingStatisticSyncServiceProxyImpl()
    : m_pimpl(
          std::make_unique<Pimpl>("SmartChargingStatisticSyncServiceProxyImpl", "SmartChargingStatisticSync", this)) {}

SmartChargingStatisticSyncServiceProxyImpl::~SmartChargingStatisticSyncServiceProxyImpl() = default;

void SmartChargingStatisticSyncServiceProxyImpl::Init() {
    m_pimpl->Init([this] { InitUser(); });
}

}  // namespace SmartChargingStatisticSync
}  // namespace services
}  // namespace plom
