/*
 * Builds the time adapter over timeSettings and times; Init runs InitUser, then starts the search
 * on any instance.
 */
#include "Adapter/someip/generated/Proxy/proxy_time_impl.h"

namespace plom {
namespace services {
namespace Time {

TimeServiceProxyImpl::TimeServiceProxyImpl() : m_pimpl(std::make_unique<Pimpl>("TimeServiceProxyImpl", "Time", this)) {}

TimeServiceProxyImpl::~TimeServiceProxyImpl() = default;

void TimeServiceProxyImpl::Init() {
    m_pimpl->Init([this] { InitUser(); });
}

}  // namespace Time
}  // namespace services
}  // namespace plom
