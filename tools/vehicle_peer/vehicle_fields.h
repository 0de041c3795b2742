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

/// A field value: a list of entries, changed member by member.
class Field_value {
public:
    virtual ~Field_value() = default;
    /// Sets each named member of the first entry (of an entry whose members
    /// are all absent when there is none) from its text, all or none; that
    /// entry becomes the only one. Returns what is wrong, empty when done.
    virtual std::string Assign(const Assignments& members) = 0;
    /// Makes these the entries, each with the members it names and no
    /// others; all or none.
    virtual std::string Replace(const std::vector<Assignments>& entries) = 0;
    /// The value on the wire.
    virtual Payload Encoded() const = 0;
    /// The value as JSON, a list.
    virtual Json ToJson() const = 0;
};

/// A list of `Record`, with the record's member functions generated from
/// its member list.
template <typename Record>
class Record_list final : public Field_value {
public:
    using Assign_member = std::string (*)(Record&, const std::string& member, const std::string& text);
    using Record_json = Json (*)(const Record&);

    Record_list(Assign_member assign, Record_json json) : m_assign(assign), m_json(json) {}

    std::string Assign(const Assignments& members) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Record changed = m_entries.empty() ? Record{} : m_entries.front();
        const std::string error = Change(changed, members);
        if (error.empty()) {
            m_entries = {changed};
        }
        return error;
    }
    std::string Replace(const std::vector<Assignments>& entries) override {
        std::vector<Record> changed(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string error = Change(changed[i], entries[i]);
            if (!error.empty()) {
                return "entry " + std::to_string(i + 1) + ": " + error;
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries = std::move(changed);
        return {};
    }
    Payload Encoded() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return ac::com::someip::serialization::encode_field_value(m_entries);
    }
    Json ToJson() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Json list = Json::array();
        for (const Record& record : m_entries) {
            list.push_back(m_json(record));
        }
        return list;
    }

private:
    std::string Change(Record& record, const Assignments& members) const {
        for (const auto& member : members) {
            const std::string error = m_assign(record, member.first, member.second);
            if (!error.empty()) {
                return member.first + ": " + error;
            }
        }
        return {};
    }

    mutable std::mutex m_mutex;  // commands write, calls from the transport read
    std::vector<Record> m_entries;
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
    std::unique_ptr<Field_value> value;
};

/// One field of the sync service as the peer receives it.
struct Sync_field {
    const char* name;
    std::uint16_t event;
    /// A received sample as JSON; throws what decoding throws.
    Json (*decode)(const Payload& sample);
};

const std::vector<Vehicle_service>& VehicleServices();
/// Every field of the seven services, service by service, each with no
/// entries.
std::vector<Vehicle_field> MakeVehicleFields();
const std::vector<Sync_field>& SyncFields();
/// The value of estimatedTimesAndInfos that the peer writes to the sync service.
std::unique_ptr<Field_value> MakeEstimatedTimes();

}  // namespace vehicle_peer
}  // namespace zul

#endif  // ZUL_VEHICLE_PEER_VEHICLE_FIELDS_H
