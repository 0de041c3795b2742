/*
 * Builds the charging-management-core adapter over its twelve fields, and starts its search
 * through Init with InitUser run first, so user handlers are set before any find handler fires.
 */
#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"

namespace plom {
namespace services {
namespace ChargingManagementCore {

ChargingManagementCoreServiceProxyImpl::ChargingManagementCoreServiceProxyImpl()
    : m_pimpl(std::make_unique<Pimpl>("ChargingManagementCoreServiceProxyImpl", "ChargingManagementCore", this)) {}

ChargingManagementCoreServiceProxyImpl::~ChargingManagementCoreServiceProxyImpl() = default;

void ChargingManagementCoreServiceProxyImpl::Init() {
    m_pimpl->Init([this] { InitUser(); });
}

}  // namespace ChargingManagementCore
}  // namespace services
}  // namespace plom
