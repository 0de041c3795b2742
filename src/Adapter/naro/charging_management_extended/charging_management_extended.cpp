/*
 * Sets up the REST service at "/ChargingManagementExtended" on the charging model. The constructor
 * gives it its description and its specification, parsed from the first of the ten documents and
 * also kept as text. Make is the way to get a ready service: it builds the object as a shared
 * pointer and calls Init, which has Resources create the nine resources. ReloadResources passes
 * straight through to them.
 */
#include "Adapter/naro/charging_management_extended/charging_management_extended.h"

#include "Adapter/naro/charging_management_extended/charging_management_extended_documents.h"
#include "Adapter/naro/charging_management_extended/charging_profile_object.h"
#include "Adapter/naro/charging_management_extended/charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/next_charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/preferred_charging_time_object.h"
#include "Adapter/naro/charging_management_extended/reset_to_factory_data_object.h"
#include "Adapter/naro/charging_management_extended/setting_object.h"
#include "Adapter/naro/charging_management_extended/switch_control_object.h"
#include "Adapter/naro/charging_management_extended/value_control_object.h"
#include "Adapter/naro/charging_management_extended/value_indication_object.h"
#include "Adapter/naro/naro_server_resource.h"
#include "Adapter/naro/naro_service_resources.h"
#include "ara/rest/allocator.h"
#include "ara/rest/ogm/value.h"
#include "ara/rest/serialize/json_serializer.h"

#include <string>

namespace adapter {
namespace naro {
namespace charging_management_extended {

namespace {

namespace cme = basic_functions::charging_management_extended_model;
using Model = cme::ChargingManagementExtendedModel;
// Full resources use ServerResource and ReadOnly ones use ServerResourceReadOnly, both bound to
// the charging model.
template <typename E, typename O>
using Full = ServerResource<E, O, Model>;
template <typename E, typename O>
using ReadOnly = ServerResourceReadOnly<E, O, Model>;

const char* const kPath = "/ChargingManagementExtended";

}  // namespace

// Nine resources: profiles, timers and preferred charging times use Full, and the other six use
// ReadOnly. Their order here is the order Init adds them in.
struct ChargingManagementExtended::Resources
    : ServiceResources<Full<cme::ChargingProfileElement, ChargingProfileObject>,
                       Full<cme::ChargingTimerElement, ChargingTimerObject>,
                       ReadOnly<cme::NextChargingTimerElement, NextChargingTimerObject>,
                       Full<cme::PreferredChargingTimeElement, PreferredChargingTimeObject>,
                       ReadOnly<cme::ResetToFactoryDataElement, ResetToFactoryDataObject>,
                       ReadOnly<cme::SettingElement, SettingObject>,
                       ReadOnly<cme::SwitchControlElement, SwitchControlObject>,
                       ReadOnly<cme::ValueControlElement, ValueControlObject>,
                       ReadOnly<cme::ValueIndicationElement, ValueIndicationObject>> {};

ChargingManagementExtended::ChargingManagementExtended()
    : adapter::naro::ServerService(ara::rest::Uuid(),
                                   ara::rest::Uri::Builder(kPath, ara::rest::GetDefaultAllocator()).ToUri(),
                                   "ChargingManagementExtended"),
      m_resources(std::make_unique<Resources>()) {
    SetFieldValue("description",
                  ara::rest::ogm::String("This specification describes the ChargingManagementExtended service"), false);
    // kDocuments[0] is the service's own document, and its text serves both as the parsed spec and
    // as the spec text.
    const std::string document(kDocuments[0].text);
    SetSpec(ara::rest::serialize::JSONSerializer().Deserialize(document));
    SetSpecText(document);
}

ChargingManagementExtended::~ChargingManagementExtended() = default;

std::shared_ptr<ChargingManagementExtended> ChargingManagementExtended::Make() {
    auto service = ara::rest::MakeSharedPointer<ChargingManagementExtended>();
    // Init needs the finished object because it passes *this to the resources.
    service->Init();
    return service;
}

void ChargingManagementExtended::Init() {
    // All ten documents are passed, including the service's own first one, with the same path the
    // constructor used.
    m_resources->Init(*this, kPath, kDocuments);
}

void ChargingManagementExtended::ReloadResources() noexcept {
    m_resources->Reload();
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
