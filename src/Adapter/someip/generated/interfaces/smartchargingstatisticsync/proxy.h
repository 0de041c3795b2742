/*
 * Declares the consumer-side proxy of the SmartChargingStatisticSync service from its field list,
 * with no methods.
 */
#ifndef QEL_SERVICES_SMARTCHARGINGSTATISTICSYNC_PROXY_H
#define QEL_SERVICES_SMARTCHARGINGSTATISTICSYNC_PROXY_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/description.h"

namespace qel {
namespace services {
namespace smartchargingstatisticsync {
namespace proxy {

// Each field of the list becomes a member constructed from the handle with its own event and
// accessor indices, in list order.
QEL_SERVICE_PROXY(SmartChargingStatisticSyncProxy, SmartChargingStatisticSync, QEL_SMARTCHARGINGSTATISTICSYNC_FIELDS,
                  QEL_NO_METHODS)

}  // namespace proxy
}  // namespace smartchargingstatisticsync
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_SMARTCHARGINGSTATISTICSYNC_PROXY_H
