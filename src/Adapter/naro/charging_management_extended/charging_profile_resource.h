#ifndef ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_PROFILE_RESOURCE_H
#define ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_PROFILE_RESOURCE_H

#include "Adapter/naro/charging_management_extended/charging_profile_object.h"
#include "Adapter/naro/naro_server_resource.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"

#include <string>

namespace adapter {
namespace naro {
namespace charging_management_extended {

/// The resource "/ChargingManagementExtended/chargingProfiles". The model
/// takes a removed charging timer or preferred charging time out of every
/// profile without a profile notification, so on each such removal the
/// stored profiles, which collection reads show, are rendered again.
class ChargingProfileResource
    : public ServerResource<basic_functions::charging_management_extended_model::ChargingProfileElement,
                            ChargingProfileObject,
                            basic_functions::charging_management_extended_model::ChargingManagementExtendedModel> {
public:
    ChargingProfileResource(const ara::rest::Uuid& id, const ara::rest::Uri& uri, std::string name,
                            const std::string& document);
    ~ChargingProfileResource() override;
    ChargingProfileResource(const ChargingProfileResource&) = delete;
    ChargingProfileResource& operator=(const ChargingProfileResource&) = delete;

protected:
    void SubscribeRelated(
        basic_functions::charging_management_extended_model::ChargingManagementExtendedModel& model) override;
    void EndSubscriptions() override;

private:
    RemovalWatch<basic_functions::charging_management_extended_model::ChargingTimerElement> m_timers;
    RemovalWatch<basic_functions::charging_management_extended_model::PreferredChargingTimeElement> m_preferred_times;
};

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_PROFILE_RESOURCE_H
