/*
 * Builds the dataValuesHash field object and the adapter, then routes each notification's samples,
 * with the proxy they came from, to that field object.
 */
#include "Adapter/someip/generated/Proxy/proxy_diagnostic_data_distribution_impl.h"

namespace plom {
namespace services {
namespace DiagnosticDataDistribution {

DiagnosticDataDistributionServiceProxyImpl::DiagnosticDataDistributionServiceProxyImpl()
    : m_dataValuesHash_field(std::make_unique<dataValuesHashFieldProxyImpl>()),
      m_adapter(
          std::make_unique<Adapter>("DiagnosticDataDistributionServiceProxyImpl", "DiagnosticDataDistribution", this)) {
    auto* field = m_dataValuesHash_field.get();
    m_adapter->SetReceiver<0>(
        [field](const Adapter::Samples<0>& samples, Proxy& proxy) { field->Received(samples, &proxy); });
}

DiagnosticDataDistributionServiceProxyImpl::~DiagnosticDataDistributionServiceProxyImpl() {
    // Resetting the adapter first stops deliveries and waits for running handlers, so none can
    // reach the field object once it is destroyed.
    m_adapter.reset();
}

void DiagnosticDataDistributionServiceProxyImpl::Init() {
    m_adapter->Init();
}

}  // namespace DiagnosticDataDistribution
}  // namespace services
}  // namespace plom
