/*
 * Wraps a three-field display-speed adapter behind a pointer, with one handler setter per field
 * and a Set wrapper only for speedWarnings, which sends nothing while unbound. Handlers must be
 * set before Init, and Stop must not come from one of this adapter's handlers.
 */
#ifndef PLOM_SERVICES_DISPLAYSPEED_PROXY_DISPLAY_SPEED_IMPL_H
#define PLOM_SERVICES_DISPLAYSPEED_PROXY_DISPLAY_SPEED_IMPL_H

#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"
#include "Adapter/someip/generated/interfaces/displayspeed/proxy.h"

#include <memory>

namespace plom {
namespace services {
namespace DisplaySpeed {

using Proxy = qel::services::displayspeed::proxy::DisplaySpeedProxy;

using DisplaySpeedServiceProxy_Pimpl =
    ServiceProxyAdapter<Proxy, &Proxy::speeds, &Proxy::speedWarnings, &Proxy::speedBlockings>;

class DisplaySpeedServiceProxyImpl {
public:
    using Pimpl = DisplaySpeedServiceProxy_Pimpl;

    DisplaySpeedServiceProxyImpl();
    ~DisplaySpeedServiceProxyImpl();
    DisplaySpeedServiceProxyImpl(const DisplaySpeedServiceProxyImpl&) = delete;
    DisplaySpeedServiceProxyImpl& operator=(const DisplaySpeedServiceProxyImpl&) = delete;

    /// Starts the search.
    void Init();
    /// User hook: none; notifications are received and dropped.
    void InitUser() {}
    /// No more deliveries; waits for running handlers.
    void Stop() { m_pimpl->Stop(); }
    bool IsBound() const { return m_pimpl->IsBound(); }

    // A null handler clears the field's receiver, so the field's samples are then updated and
    // cleaned up without being read.
    PLOM_RECEIVED_HANDLER_SETTER(speeds)
    PLOM_RECEIVED_HANDLER_SETTER(speedWarnings)
    PLOM_RECEIVED_HANDLER_SETTER(speedBlockings)

    PLOM_FIELD_SET_WRAPPER(speedWarnings)

private:
    std::unique_ptr<Pimpl> m_pimpl;
};

}  // namespace DisplaySpeed
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_DISPLAYSPEED_PROXY_DISPLAY_SPEED_IMPL_H
