/*
 * Declares UnitMasterProxy, the consumer side of UnitMaster.
 */
#ifndef QEL_SERVICES_UNITMASTER_PROXY_H
#define QEL_SERVICES_UNITMASTER_PROXY_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "Adapter/someip/generated/interfaces/unitmaster/description.h"

namespace qel {
namespace services {
namespace unitmaster {
namespace proxy {

// Its single writable field units gets event 0, Get 0 and Set 1 from the handle, and no methods
// are declared.
QEL_SERVICE_PROXY(UnitMasterProxy, UnitMaster, QEL_UNITMASTER_FIELDS, QEL_NO_METHODS)

}  // namespace proxy
}  // namespace unitmaster
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_UNITMASTER_PROXY_H
