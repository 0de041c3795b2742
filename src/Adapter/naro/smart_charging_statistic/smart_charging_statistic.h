#ifndef ADAPTER_NARO_SMART_CHARGING_STATISTIC_SMART_CHARGING_STATISTIC_H
#define ADAPTER_NARO_SMART_CHARGING_STATISTIC_SMART_CHARGING_STATISTIC_H

#include "Adapter/naro/naro_server_service.h"

#include <memory>

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

/// The REST service "/SmartChargingStatistic": four resources on the
/// statistic model, in the order of its document.
class SmartChargingStatistic : public adapter::naro::ServerService {
public:
    SmartChargingStatistic();
    ~SmartChargingStatistic() override;
    SmartChargingStatistic(const SmartChargingStatistic&) = delete;
    SmartChargingStatistic& operator=(const SmartChargingStatistic&) = delete;

    /// A new service with its resources filled from the model.
    static std::shared_ptr<SmartChargingStatistic> Make();
    /// Makes the resources and adds them, in order.
    void Init();
    void ReloadResources() noexcept override;

private:
    struct Resources;
    std::unique_ptr<Resources> m_resources;
};

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_SMART_CHARGING_STATISTIC_SMART_CHARGING_STATISTIC_H
