/*
 * Declares the client proxy for DiagnosticDataDistribution.
 */
#ifndef QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_PROXY_H
#define QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_PROXY_H

#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

namespace qel {
namespace services {
namespace diagnosticdatadistribution {
namespace proxy {

// Built from the read-only field dataValuesHash and the methods getDiagnosticDataValues (index 1)
// and getDiagnosticData (index 2).
QEL_SERVICE_PROXY(DiagnosticDataDistributionProxy, DiagnosticDataDistribution, QEL_DIAGNOSTICDATADISTRIBUTION_FIELDS,
                  QEL_DIAGNOSTICDATADISTRIBUTION_METHODS)

}  // namespace proxy
}  // namespace diagnosticdatadistribution
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_PROXY_H
