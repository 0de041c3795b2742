/*
 * Builds the SmartChargingStatistic REST service. The constructor sets a fresh uuid, the
 * "/SmartChargingStatistic" URI, a description, and the spec parsed from the first embedded
 * document. Init then creates the four resources from the model and adds them. Make runs both
 * steps in order; constructing the service alone leaves it without resources. ReloadResources
 * passes reloads on to the same resource set.
 */
#include "Adapter/naro/smart_charging_statistic/smart_charging_statistic.h"

#include "Adapter/naro/naro_server_resource.h"
#include "Adapter/naro/naro_service_resources.h"
#include "Adapter/naro/smart_charging_statistic/charging_historie_object.h"
#include "Adapter/naro/smart_charging_statistic/power_curve_object.h"
#include "Adapter/naro/smart_charging_statistic/power_plan_object.h"
#include "Adapter/naro/smart_charging_statistic/reset_to_factory_data_object.h"
#include "Adapter/naro/smart_charging_statistic/smart_charging_statistic_documents.h"
#include "ara/rest/allocator.h"
#include "ara/rest/ogm/value.h"
#include "ara/rest/serialize/json_serializer.h"

#include <string>

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

namespace {

namespace scs = basic_functions::smart_charging_statistic_model;
// Binds the statistic model type, so each resource below names only its element and object.
template <typename E, typename O>
using ReadOnly = ServerResourceReadOnly<E, O, scs::SmartChargingStatisticModel>;

const char* const kPath = "/SmartChargingStatistic";

}  // namespace

// Defined here so the header needs none of the object types. Init adds the resources in the order
// of this list.
struct SmartChargingStatistic::Resources
    : ServiceResources<ReadOnly<scs::ChargingHistorieElement, ChargingHistorieObject>,
                       ReadOnly<scs::PowerCurveElement, PowerCurveObject>,
                       ReadOnly<scs::PowerPlanElement, PowerPlanObject>,
                       ReadOnly<scs::ResetToFactoryDataElement, ResetToFactoryDataObject>> {};

SmartChargingStatistic::SmartChargingStatistic()
    : adapter::naro::ServerService(ara::rest::Uuid(),
                                   ara::rest::Uri::Builder(kPath, ara::rest::GetDefaultAllocator()).ToUri(),
                                   "SmartChargingStatistic"),
      m_resources(std::make_unique<Resources>()) {
    SetFieldValue("description",
                  ara::rest::ogm::String("This specification describes the SmartChargingStatistic service"), false);
    // The first document is kept as raw text and also parsed into the spec. The whole kDocuments
    // array goes to the resources in Init.
    const std::string document(kDocuments[0].text);
    SetSpec(ara::rest::serialize::JSONSerializer().Deserialize(document));
    SetSpecText(document);
}

SmartChargingStatistic::~SmartChargingStatistic() = default;

std::shared_ptr<SmartChargingStatistic> SmartChargingStatistic::Make() {
    // Init runs on the finished object because it hands *this to the resources.
    auto service = ara::rest::MakeSharedPointer<SmartChargingStatistic>();
    service->Init();
    return service;
}

void SmartChargingStatistic::Init() {
    m_resources->Init(*this, kPath, kDocuments);
}

void SmartChargingStatistic::ReloadResources() noexcept {
    // Each resource reloads its elements from the model.
    m_resources->Reload();
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
