/*
 * Declares the client-side proxy for the charging core service by expanding a shared proxy macro
 * with the service description and its field list.
 */
#ifndef QEL_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_PROXY_H
#define QEL_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_PROXY_H

#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

namespace qel {
namespace services {
namespace chargingmanagementcore {
namespace proxy {

// The field list macro is passed unexpanded so the proxy macro can apply its own per-field
// generators. QEL_NO_METHODS fills the method slot because the description declares fields only.
QEL_SERVICE_PROXY(ChargingManagementCoreProxy, ChargingManagementCore, QEL_CHARGINGMANAGEMENTCORE_FIELDS,
                  QEL_NO_METHODS)

}  // namespace proxy
}  // namespace chargingmanagementcore
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTCORE_PROXY_CHARGING_MANAGEMENT_CORE_PROXY_H
