/*
 * Keeps the stored profiles current when a charging timer or preferred charging time is removed:
 * each RemovalWatch calls RefreshStored on a removal. SubscribeRelated starts both watches on the
 * model's observables. EndSubscriptions stops the base subscriptions and then both watches, and
 * the destructor calls it because both watch callbacks capture this.
 */
#include "Adapter/naro/charging_management_extended/charging_profile_resource.h"

#include <utility>

namespace adapter {
namespace naro {
namespace charging_management_extended {

namespace cme = basic_functions::charging_management_extended_model;

ChargingProfileResource::ChargingProfileResource(const ara::rest::Uuid& id, const ara::rest::Uri& uri, std::string name,
                                                 const std::string& document)
    : ServerResource(id, uri, std::move(name), document),
      m_timers([this] { RefreshStored(); }),
      m_preferred_times([this] { RefreshStored(); }) {}

ChargingProfileResource::~ChargingProfileResource() {
    EndSubscriptions();
}

void ChargingProfileResource::EndSubscriptions() {
    ServerResource::EndSubscriptions();
    m_timers.End();
    m_preferred_times.End();
}

void ChargingProfileResource::SubscribeRelated(cme::ChargingManagementExtendedModel& model) {
    m_timers.Subscribe(model.GetObservable<cme::ChargingTimerElement>());
    m_preferred_times.Subscribe(model.GetObservable<cme::PreferredChargingTimeElement>());
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
