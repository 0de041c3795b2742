#include "vehicle_peer/vehicle_fields.h"

#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/generated/interfaces/displayspeed/description.h"
#include "Adapter/someip/generated/interfaces/positioning/description.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/description.h"
#include "Adapter/someip/generated/interfaces/time/description.h"
#include "Adapter/someip/generated/interfaces/unitmaster/description.h"

namespace zul {
namespace vehicle_peer {

namespace {

namespace generated = qel::services;
namespace sync_types = qel::services::chargingmanagementextendedsync::datatypes;

template <typename Description>
Vehicle_service Service(const char* name) {
    return Vehicle_service{name, Description::interface_name(), Description::k_interface_description};
}

template <typename Record>
Json ListJson(const std::vector<Record>& value, Json (*record_json)(const Record&)) {
    Json list = Json::array();
    for (const Record& record : value) {
        list.push_back(record_json(record));
    }
    return list;
}

}  // namespace

// The two functions of Record_list<Record>, from the record's member list.
#define ZUL_PEER_RECORD_JSON(Record, MEMBERS) \
    [](const Record& record) {                \
        Json object = Json::object();         \
        MEMBERS(ZUL_PEER_JSON)                \
        return object;                        \
    }
#define ZUL_PEER_RECORD_FUNCTIONS(Record, MEMBERS)                                          \
    [](Record& record, const std::string& member, const std::string& text) -> std::string { \
        MEMBERS(ZUL_PEER_ASSIGN)                                                            \
        return "no such member";                                                            \
    },                                                                                      \
        ZUL_PEER_RECORD_JSON(Record, MEMBERS)

// One field of the service whose datatypes namespace is `types` and whose
// index is `service`, both in scope where the field list is expanded.
#define ZUL_PEER_VEHICLE_FIELD(name, event, get)                                                                       \
    fields.push_back(Vehicle_field{#name, service, event,                                                              \
                                   std::make_unique<Record_list<types::DT_##name##_struct>>(ZUL_PEER_RECORD_FUNCTIONS( \
                                       types::DT_##name##_struct, QEL_DT_##name##_struct))});
#define ZUL_PEER_WRITABLE_VEHICLE_FIELD(name, event, get, set) ZUL_PEER_VEHICLE_FIELD(name, event, get)
#define ZUL_PEER_SERVICE_FIELDS(index, ns, FIELDS)                      \
    {                                                                   \
        namespace types = generated::ns::datatypes;                     \
        const std::size_t service = index;                              \
        FIELDS(ZUL_PEER_VEHICLE_FIELD, ZUL_PEER_WRITABLE_VEHICLE_FIELD) \
    }

const std::vector<Vehicle_service>& VehicleServices() {
    // In the order the application builds its adapters.
    static const std::vector<Vehicle_service> list = {
        Service<generated::chargingmanagementcore::ChargingManagementCore>("ChargingManagementCore"),
        Service<generated::smartchargingstatisticsync::SmartChargingStatisticSync>("SmartChargingStatisticSync"),
        Service<generated::time::Time>("Time"),
        Service<generated::unitmaster::UnitMaster>("UnitMaster"),
        Service<generated::displayspeed::DisplaySpeed>("DisplaySpeed"),
        Service<generated::positioning::Positioning>("Positioning"),
        Service<generated::diagnosticdatadistribution::DiagnosticDataDistribution>("DiagnosticDataDistribution"),
    };
    return list;
}

std::vector<Vehicle_field> MakeVehicleFields() {
    std::vector<Vehicle_field> fields;
    ZUL_PEER_SERVICE_FIELDS(0, chargingmanagementcore, QEL_CHARGINGMANAGEMENTCORE_FIELDS)
    ZUL_PEER_SERVICE_FIELDS(1, smartchargingstatisticsync, QEL_SMARTCHARGINGSTATISTICSYNC_FIELDS)
    ZUL_PEER_SERVICE_FIELDS(2, time, QEL_TIME_FIELDS)
    ZUL_PEER_SERVICE_FIELDS(3, unitmaster, QEL_UNITMASTER_FIELDS)
    ZUL_PEER_SERVICE_FIELDS(4, displayspeed, QEL_DISPLAYSPEED_FIELDS)
    ZUL_PEER_SERVICE_FIELDS(5, positioning, QEL_POSITIONING_FIELDS)
    ZUL_PEER_SERVICE_FIELDS(6, diagnosticdatadistribution, QEL_DIAGNOSTICDATADISTRIBUTION_FIELDS)
    return fields;
}

#define ZUL_PEER_SYNC_FIELD(name, event, get)                                                                          \
    Sync_field{#name, event, [](const Payload& sample) {                                                               \
                   return ListJson(ac::com::someip::serialization::decode_field_value<sync_types::DT_##name##_struct>( \
                                       sample.data(), sample.size()),                                                  \
                                   +ZUL_PEER_RECORD_JSON(sync_types::DT_##name##_struct, QEL_DT_##name##_struct));     \
               }},
#define ZUL_PEER_WRITABLE_SYNC_FIELD(name, event, get, set) ZUL_PEER_SYNC_FIELD(name, event, get)

const std::vector<Sync_field>& SyncFields() {
    static const std::vector<Sync_field> fields = {
        QEL_CHARGINGMANAGEMENTEXTENDEDSYNC_FIELDS(ZUL_PEER_SYNC_FIELD, ZUL_PEER_WRITABLE_SYNC_FIELD)};
    return fields;
}

std::unique_ptr<Field_value> MakeEstimatedTimes() {
    return std::make_unique<Record_list<sync_types::DT_estimatedTimesAndInfos_struct>>(
        ZUL_PEER_RECORD_FUNCTIONS(sync_types::DT_estimatedTimesAndInfos_struct, QEL_DT_estimatedTimesAndInfos_struct));
}

}  // namespace vehicle_peer
}  // namespace zul
