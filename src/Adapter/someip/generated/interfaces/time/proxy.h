#ifndef QEL_SERVICES_TIME_PROXY_H
#define QEL_SERVICES_TIME_PROXY_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "Adapter/someip/generated/interfaces/time/description.h"

namespace qel {
namespace services {
namespace time {
namespace proxy {

QEL_SERVICE_PROXY(TimeProxy, Time, QEL_TIME_FIELDS, QEL_NO_METHODS)

}  // namespace proxy
}  // namespace time
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_TIME_PROXY_H
