/*
 * Builds the positioning adapter over positions and posMapInfo; Init runs InitUser before starting
 * the search, so the positions handler precedes any binding.
 */
#include "Adapter/someip/generated/Proxy/proxy_positioning_impl.h"

namespace plom {
namespace services {
namespace Positioning {

PositioningServiceProxyImpl::PositioningServiceProxyImpl()
    : m_pimpl(std::make_unique<Pimpl>("PositioningServiceProxyImpl", "Positioning", this)) {}

PositioningServiceProxyImpl::~PositioningServiceProxyImpl() = default;

void PositioningServiceProxyImpl::Init() {
    m_pimpl->Init([this] { InitUser(); });
}

}  // namespace Positioning
}  // namespace services
}  // namespace plom
