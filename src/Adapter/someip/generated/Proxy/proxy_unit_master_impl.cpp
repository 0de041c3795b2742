/*
 * Builds the unit-master adapter over its single units field; Init runs the empty InitUser and
 * starts the search, so only handlers set beforehand see samples.
 */
#include "Adapter/someip/generated/Proxy/proxy_unit_master_impl.h"

namespace plom {
namespace services {
namespace UnitMaster {

UnitMasterServiceProxyImpl::UnitMasterServiceProxyImpl()
    : m_pimpl(std::make_unique<Pimpl>("UnitMasterServiceProxyImpl", "UnitMaster", this)) {}

UnitMasterServiceProxyImpl::~UnitMasterServiceProxyImpl() = default;

void UnitMasterServiceProxyImpl::Init() {
    m_pimpl->Init([this] { InitUser(); });
}

}  // namespace UnitMaster
}  // namespace services
}  // namespace plom
