/*
 * Builds the display-speed adapter over its three fields; Init runs the empty InitUser and then
 * starts the search, so samples reach only handlers set before Init.
 */
#include "Adapter/someip/generated/Proxy/proxy_display_speed_impl.h"

namespace plom {
namespace services {
namespace DisplaySpeed {

DisplaySpeedServiceProxyImpl::DisplaySpeedServiceProxyImpl()
    : m_pimpl(std::make_unique<Pimpl>("DisplaySpeedServiceProxyImpl", "DisplaySpeed", this)) {}

DisplaySpeedServiceProxyImpl::~DisplaySpeedServiceProxyImpl() = default;

void DisplaySpeedServiceProxyImpl::Init() {
    m_pimpl->Init([this] { InitUser(); });
}

}  // namespace DisplaySpeed
}  // namespace services
}  // namespace plom
