#ifndef PLOM_SERVICES_DIAGNOSTICDATADISTRIBUTION_PROXY_DIAGNOSTIC_DATA_DISTRIBUTION_IMPL_H
#define PLOM_SERVICES_DIAGNOSTICDATADISTRIBUTION_PROXY_DIAGNOSTIC_DATA_DISTRIBUTION_IMPL_H

#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/proxy.h"

#include <memory>
#include <vector>

namespace plom {
namespace services {
namespace DiagnosticDataDistribution {

using Proxy = qel::services::diagnosticdatadistribution::proxy::DiagnosticDataDistributionProxy;
using DataValuesHash = std::vector<qel::services::diagnosticdatadistribution::datatypes::DT_dataValuesHash_struct>;

/// Handles dataValuesHash notifications: each one reads the software
/// composition and the coding data set.
class dataValuesHashFieldProxyImpl {
public:
    using Samples = std::vector<std::shared_ptr<const DataValuesHash>>;

    void Received(const Samples& samples, Proxy* proxy);
    void ReceivedUserCode(DataValuesHash value, Proxy* proxy);
    void Log(DataValuesHash /*value*/) {}
    void UserLogging(DataValuesHash /*value*/) {}
};

class DiagnosticDataDistributionServiceProxyImpl {
public:
    DiagnosticDataDistributionServiceProxyImpl();
    ~DiagnosticDataDistributionServiceProxyImpl();
    DiagnosticDataDistributionServiceProxyImpl(const DiagnosticDataDistributionServiceProxyImpl&) = delete;
    DiagnosticDataDistributionServiceProxyImpl& operator=(const DiagnosticDataDistributionServiceProxyImpl&) = delete;

    void Init();
    /// No more deliveries; waits for a running notification's reads.
    void Stop() { m_adapter->Stop(); }
    bool IsBound() const { return m_adapter->IsBound(); }

private:
    using Adapter = ServiceProxyAdapter<Proxy, &Proxy::dataValuesHash>;

    std::unique_ptr<dataValuesHashFieldProxyImpl> m_dataValuesHash_field;
    std::unique_ptr<Adapter> m_adapter;  // goes first: its handlers use the field object
};

}  // namespace DiagnosticDataDistribution
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_DIAGNOSTICDATADISTRIBUTION_PROXY_DIAGNOSTIC_DATA_DISTRIBUTION_IMPL_H
