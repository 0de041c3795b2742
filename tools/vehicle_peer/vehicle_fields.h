#ifndef ZUL_VEHICLE_PEER_VEHICLE_FIELDS_H
#define ZUL_VEHICLE_PEER_VEHICLE_FIELDS_H

// The fields the peer offers (every field of the seven services the
// application consumes) and the fields it receives (those of the sync
// service the application offers), each with its record type's members by
// name.

#include "com/runtime/transport.h"
#include "vehicle_peer/member_values.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zul {
namespace vehicle_peer {

using ac::com::runtime::Payload;
using Assignments = std::vector<std::pair<std::string, std::string>>;

/// A field value of one entry, changed member by member.
class Editable_record {
public:
    virtual ~Editable_record() = default;
    /// Sets each named member from its text, all or none; returns what is
    /// wrong, empty when done.
    virtual std::string Assign(const Assignments& members) = 0;
    /// The same, with every other member absent.
    virtual std::string Replace(const Assignments& members) = 0;
    /// The value on the wire: a list holding the one entry.
    virtual Payload Encoded() const = 0;
    /// The value as JSON: a list holding the one entry.
    virtual Json ToJson() const = 0;
};

/// `Record` with its member functions, generated from its member list.
template <typename Record>
class Record_value final : public Editable_record {
public:
    using Assign_member = std::string (*)(Record&, const std::string& member, const std::string& text);
    using Record_json = Json (*)(const Record&);

    Record_value(Assign_member assign, Record_json json) : m_assign(assign), m_json(json) {}

    std::string Assign(const Assignments& members) override { return Change(members, false); }
    std::string Replace(const Assignments& members) override { return Change(members, true); }
    Payload Encoded() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return ac::com::someip::serialization::encode_field_value(std::vector<Record>{m_record});
    }
    Json ToJson() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Json::array({m_json(m_record)});
    }

private:
    std::string Change(const Assignments& members, bool others_absent) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Record changed = others_absent ? Record{} : m_record;
        for (const auto& member : members) {
            const std::string error = m_assign(changed, member.first, member.second);
            if (!error.empty()) {
                return member.first + ": " + error;
            }
        }
        m_record = changed;
        return {};
    }

    mutable std::mutex m_mutex;  // commands write, calls from the transport read
    Record m_record{};
    Assign_member m_assign;
    Record_json m_json;
};

/// One of the seven services the application consumes.
struct Vehicle_service {
    const char* name;                // "ChargingManagementCore"
    const char* interface_name;      // the service's interface name on the transport
    std::uint32_t description_word;  // its numbers of events and methods
};

/// One field of a vehicle service as the peer offers it.
struct Vehicle_field {
    std::string name;
    std::size_t service;  // index into VehicleServices()
    std::uint16_t event;
    std::unique_ptr<Editable_record> value;
};

/// One field of the sync service as the peer receives it.
struct Sync_field {
    const char* name;
    std::uint16_t event;
    /// A received sample as JSON; throws what decoding throws.
    Json (*decode)(const Payload& sample);
};

const std::vector<Vehicle_service>& VehicleServices();
/// Every field of the seven services, service by service, each with an
/// entry whose members are all absent.
std::vector<Vehicle_field> MakeVehicleFields();
const std::vector<Sync_field>& SyncFields();
/// The entry of estimatedTimesAndInfos that the peer writes to the sync service.
std::unique_ptr<Editable_record> MakeEstimatedTimes();

}  // namespace vehicle_peer
}  // namespace zul

#endif  // ZUL_VEHICLE_PEER_VEHICLE_FIELDS_H
