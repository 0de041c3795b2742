/*
 * Declares the client proxy for DisplaySpeed.
 */
#ifndef QEL_SERVICES_DISPLAYSPEED_PROXY_H
#define QEL_SERVICES_DISPLAYSPEED_PROXY_H

#include "Adapter/someip/generated/interfaces/displayspeed/description.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

namespace qel {
namespace services {
namespace displayspeed {
namespace proxy {

// QEL_NO_METHODS: the description's four methods are the three field Gets and the speedWarnings
// Set.
QEL_SERVICE_PROXY(DisplaySpeedProxy, DisplaySpeed, QEL_DISPLAYSPEED_FIELDS, QEL_NO_METHODS)

}  // namespace proxy
}  // namespace displayspeed
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_DISPLAYSPEED_PROXY_H
