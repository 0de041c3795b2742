#ifndef ZUL_VEHICLE_PEER_VEHICLE_PEER_H
#define ZUL_VEHICLE_PEER_VEHICLE_PEER_H

#include "com/runtime/transport.h"
#include "com/testing/fake_provider.h"
#include "vehicle_peer/vehicle_fields.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace zul {
namespace vehicle_peer {

/// Where the peer writes what the vehicle sees, one line at a time, from
/// any thread.
class Line_output {
public:
    virtual ~Line_output() = default;
    virtual void WriteLine(const std::string& line) = 0;
    /// Texts that are no UTF-8 (a script's binary bytes) get U+FFFD in place
    /// of each bad byte, so that every line is JSON.
    void Write(const Json& value) { WriteLine(value.dump(-1, ' ', false, Json::error_handler_t::replace)); }
};

/// Whole lines to a stream, each flushed at once.
class Stream_output final : public Line_output {
public:
    explicit Stream_output(std::ostream& out) : m_out(out) {}
    void WriteLine(const std::string& line) override;

private:
    std::mutex m_mutex;
    std::ostream& m_out;
};

/// Stands in for the vehicle software around the application: offers the
/// seven services the application consumes, with field values that commands
/// set, and answers their reads of diagnostic data; receives the sync
/// service the application offers, writing every value as one JSON line;
/// calls the diagnostic routines and data identifiers and writes each reply
/// the same way.
class Vehicle_peer {
public:
    struct Outcome {
        std::string error;  // empty when the command was carried out
        bool quit{false};
    };

    /// Everything goes through `transport`; JSON lines go to `output`.
    Vehicle_peer(std::shared_ptr<ac::com::runtime::Transport> transport, std::shared_ptr<Line_output> output,
                 std::chrono::milliseconds call_timeout = std::chrono::seconds(5));
    /// Withdraws the seven services and ends the subscriptions.
    ~Vehicle_peer();
    Vehicle_peer(const Vehicle_peer&) = delete;
    Vehicle_peer& operator=(const Vehicle_peer&) = delete;

    /// Offers the seven services, each on instance "1".
    void Offer();
    void Withdraw();
    /// Carries out one command line; blank lines and comments ("#") do nothing.
    Outcome Execute(const std::string& line);
    /// Ends a running wait, await or call's wait for its service at once;
    /// every later one ends at once too.
    void Stop();

    /// The command list that "help" and --help print.
    static std::string Help();

    /// The instance the seven services are offered on.
    static constexpr const char* k_vehicle_instance = "1";

private:
    struct Command;
    using Arguments = std::vector<std::string>;
    static const std::vector<Command>& Commands();

    std::string Set(const Arguments& arguments);
    std::string Entries(const Arguments& arguments);
    std::string Plug(const Arguments& arguments);
    std::string Soc(const Arguments& arguments);
    std::string Energy(const Arguments& arguments);
    std::string Time(const Arguments& arguments);
    std::string Zone(const Arguments& arguments);
    std::string Position(const Arguments& arguments);
    std::string Speed(const Arguments& arguments);
    std::string Units(const Arguments& arguments);
    std::string Coding(const Arguments& arguments);
    std::string Composition(const Arguments& arguments);
    std::string Estimate(const Arguments& arguments);
    std::string Routine(const Arguments& arguments);
    std::string Identifier(const Arguments& arguments);
    std::string OfferCommand(const Arguments& arguments);
    std::string WithdrawCommand(const Arguments& arguments);
    std::string Await(const Arguments& arguments);
    std::string Mark(const Arguments& arguments);
    std::string Wait(const Arguments& arguments);
    std::string HelpCommand(const Arguments& arguments);

    /// Changes the named field with `change` and sends its new value.
    std::string ChangeField(const std::string& field, const std::function<std::string(Field_value&)>& change);
    /// Changes members of the named field's first entry, which becomes its
    /// only one, and sends its new value.
    std::string SetField(const std::string& field, const Assignments& members);
    /// Writes estimatedTimesAndInfos as it stands to the sync service and
    /// prints the reply.
    std::string WriteEstimatedTimes();
    /// Keeps `bytes` as the content of a data identifier the application
    /// reads and tells it that the diagnostic data changed.
    void SetDiagnosticData(std::uint64_t identifier, Bytes bytes);
    /// Calls `method` of `interface_name` on `instance` and writes the reply
    /// as one JSON line that starts with `line`; `result` reads a successful
    /// reply's payload into `line`. Returns "stopped" when Stop came first.
    std::string CallAndWrite(const char* interface_name, const char* instance, std::uint16_t method,
                             const Payload& request, Json line,
                             const std::function<void(const Payload&, Json&)>& result);
    /// Waits up to the call timeout until `instance` of `interface_name` is
    /// offered, or until Stop; false when stopped.
    bool WaitOffered(const char* interface_name, const char* instance);
    /// Waits up to `limit` or until Stop; true when stopped.
    bool WaitStopped(std::chrono::milliseconds limit);

    struct Diagnostic_data;
    struct Search;

    std::shared_ptr<ac::com::runtime::Transport> m_transport;
    std::shared_ptr<Line_output> m_output;
    std::chrono::milliseconds m_call_timeout;
    std::vector<Vehicle_field> m_fields;
    std::vector<std::unique_ptr<com_testing::Fake_provider>> m_providers;  // one per VehicleServices() entry
    std::vector<std::size_t> m_subscriptions_seen;                         // at the last offer or await
    std::vector<std::uint64_t> m_sync_subscriptions;
    std::unique_ptr<Field_value> m_estimated_times;
    // Shared with the answers, which come on the transport's threads.
    std::shared_ptr<Diagnostic_data> m_diagnostic_data;
    std::uint32_t m_data_version{0};

    std::mutex m_stop_mutex;
    std::condition_variable m_stop_changed;
    bool m_stopped{false};
    std::shared_ptr<Search> m_search;  // the running WaitOffered's, which Stop ends
};

}  // namespace vehicle_peer
}  // namespace zul

#endif  // ZUL_VEHICLE_PEER_VEHICLE_PEER_H
