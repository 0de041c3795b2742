/*
 * Declares the consumer-side proxy of the Positioning service, built from its field list with no
 * methods.
 */
#ifndef QEL_SERVICES_POSITIONING_PROXY_H
#define QEL_SERVICES_POSITIONING_PROXY_H

#include "Adapter/someip/generated/interfaces/positioning/description.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

namespace qel {
namespace services {
namespace positioning {
namespace proxy {

// Gives read-only fields posMapInfo (event 0, Get 0) and positions (event 1, Get 1), each built
// from the handle.
QEL_SERVICE_PROXY(PositioningProxy, Positioning, QEL_POSITIONING_FIELDS, QEL_NO_METHODS)

}  // namespace proxy
}  // namespace positioning
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_POSITIONING_PROXY_H
