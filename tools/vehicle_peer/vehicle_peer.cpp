#include "vehicle_peer/vehicle_peer.h"

#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "com/serialization/plain.h"
#include "com/testing/test_client.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>

namespace zul {
namespace vehicle_peer {

using ac::com::runtime::Reply;
namespace serialization = ac::com::someip::serialization;
namespace ddd = qel::services::diagnosticdatadistribution;

namespace {

const char* SyncService() {
    return qel::services::chargingmanagementextendedsync::ChargingManagementExtendedSync::interface_name();
}
constexpr const char* k_sync_instance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";
constexpr const char* k_diagnostic_instance = "1";

constexpr std::uint64_t k_software_composition = 0x0442;
constexpr std::uint64_t k_coding_data_set = 0x7224;
// The coding data set travels in a record of a 16-byte head, the set and a
// 4-byte tail; the application reads neither head nor tail.
constexpr std::size_t k_record_head = 16;
constexpr std::size_t k_record_tail = 4;
// The application's built-in parameter set as a coding data set.
const Bytes k_default_coding_data_set = {
    0x02, 0x00, 0x06, 0x03, 0x01, 0x00, 0x64, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x02, 0x03, 0x03, 0x64, 0x32,
    0x64, 0x0A, 0x00, 0x00, 0x32, 0x0A, 0x00, 0x07, 0x00, 0x01, 0x1F, 0x00, 0x01, 0x00, 0x09, 0x00, 0x01, 0x60, 0x00,
    0x01, 0x00, 0x07, 0x00, 0x01, 0x7F, 0x00, 0x01, 0x04, 0x04, 0x00, 0x16, 0x00, 0x06, 0x00, 0x00, 0x01, 0x13, 0x88,
    0x00, 0x0A, 0x00, 0x1E, 0x00, 0x3C, 0x03, 0xE8, 0x01, 0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01};
// The software composition until a composition command gives another: bit 3
// clear, so that the application reports its monitors passed, as it does in a
// vehicle whose monitors are not blocked.
const Bytes k_default_software_composition = {0x00, 0x00};
// The answer to a read of an identifier the peer has no content for.
constexpr std::uint32_t k_no_data = 1;

constexpr std::uint16_t k_get_diagnostic_data_values = 1;
constexpr std::uint16_t k_set_estimated_times = 2;

constexpr std::chrono::seconds k_default_await{10};
constexpr std::chrono::milliseconds k_await_poll{10};
constexpr std::uint64_t k_longest_wait_ms = 3600000;
constexpr std::uint64_t k_most_percent = 100;

struct Method {
    const char* word;
    std::uint16_t index;
    const char* name;
};

struct Diagnostic_service {
    std::string word;
    const char* name;
    const char* (*interface_name)();
};

#define ZUL_PEER_ROUTINE(ns, Interface) {"", #Interface, &qel::services::diag::ns::Interface::interface_name},
#define ZUL_PEER_IDENTIFIER(ns, Interface) \
    {std::string(#ns).substr(2), #Interface, &qel::services::diag::ns::Interface::interface_name},

// The routines by the last word of their names.
const std::vector<Diagnostic_service>& Routines() {
    static const std::vector<Diagnostic_service> routines = [] {
        std::vector<Diagnostic_service> list = {QEL_DIAG_ROUTINES(ZUL_PEER_ROUTINE)};
        for (auto& routine : list) {
            std::string word = std::string(routine.name).substr(std::string("RoutineService_ToskResetCharging").size());
            std::transform(word.begin(), word.end(), word.begin(),
                           [](char c) { return static_cast<char>(std::tolower(c)); });
            routine.word = word;
        }
        return list;
    }();
    return routines;
}

// The data identifiers by the number of their namespace (1170 for d_1170).
const std::vector<Diagnostic_service>& Identifiers() {
    static const std::vector<Diagnostic_service> identifiers = {QEL_DIAG_DATA_IDENTIFIERS(ZUL_PEER_IDENTIFIER)};
    return identifiers;
}

const std::vector<Method> k_routine_methods = {
    {"cancel", 0, "Cancel"}, {"results", 1, "RequestResults"}, {"start", 2, "Start"}, {"stop", 3, "Stop"}};
const std::vector<Method> k_identifier_methods = {{"cancel", 0, "Cancel"}, {"read", 1, "Read"}};

/// The diagnostic service and method that a command names, and the
/// request's bytes it gives (none: the default request).
struct Diagnostic_call {
    const Diagnostic_service* service{nullptr};
    const Method* method{nullptr};
    Payload request;
};

template <typename Entry>
const Entry* Find(const std::vector<Entry>& entries, const std::string& word) {
    for (const auto& entry : entries) {
        if (word == entry.word) {
            return &entry;
        }
    }
    return nullptr;
}

template <typename Entry>
std::string Words(const std::vector<Entry>& entries) {
    std::string words;
    for (const auto& entry : entries) {
        words += (words.empty() ? "" : ", ") + std::string(entry.word);
    }
    return words;
}

/// Bytes in hexadecimal, at least one; what is wrong, empty when they are.
std::string ParseBytes(const std::string& text, Bytes& bytes) {
    return ParseHex(text, bytes) && !bytes.empty() ? std::string() : "\"" + text + "\" is not bytes in hexadecimal";
}

/// The service named by the first word, its method named by the second and
/// the request's bytes in the third, if any; what is wrong otherwise.
std::string Resolve(const char* kind, const std::vector<Diagnostic_service>& services,
                    const std::vector<Method>& methods, const std::vector<std::string>& arguments,
                    Diagnostic_call& call) {
    call.service = Find(services, arguments[0]);
    if (call.service == nullptr) {
        return "no " + std::string(kind) + " \"" + arguments[0] + "\" (" + Words(services) + ")";
    }
    call.method = Find(methods, arguments[1]);
    if (call.method == nullptr) {
        return "no method \"" + arguments[1] + "\" (" + Words(methods) + ")";
    }
    return arguments.size() > 2 ? ParseBytes(arguments[2], call.request) : std::string();
}

/// The start of the line that a call's reply is written to.
Json CallLine(const char* word, const Diagnostic_call& call) {
    Json line = Json::object();
    line["call"] = word;
    line["service"] = call.service->name;
    line["method"] = call.method->name;
    return line;
}

template <typename... Args>
Payload Arguments_payload(const Args&... arguments) {
    Payload request;
    serialization::Serializer out(request);
    (serialization::write_payload(out, arguments), ...);
    return request;
}

template <typename T>
T Read_payload(const Payload& payload) {
    T value{};
    serialization::Deserializer in(payload.data(), payload.size());
    serialization::read_payload(in, value);
    return value;
}

std::string IdentifierText(std::uint64_t identifier) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(identifier));
    return text;
}

/// The application reads the zone offset from the end of a time text
/// (00:00:00+01:00) and ignores a bare offset: +hh:mm, -hh:mm and Z go as the
/// zone of midnight, any other text as it stands.
std::string ZoneText(const std::string& zone) {
    const auto digit = [&zone](std::size_t i) { return std::isdigit(static_cast<unsigned char>(zone[i])) != 0; };
    const bool offset = zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digit(1) && digit(2) &&
                        zone[3] == ':' && digit(4) && digit(5);
    return offset || zone == "Z" ? "00:00:00" + zone : zone;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        if (word[0] == '#') {
            break;
        }
        words.push_back(word);
    }
    return words;
}

/// Writes every value of one sync field it receives.
class Sync_receiver final : public ac::com::runtime::Event_receiver {
public:
    Sync_receiver(const Sync_field& field, std::shared_ptr<Line_output> output)
        : m_field(field), m_output(std::move(output)) {}

    void receive(const Payload& sample) override {
        Json line = Json::object();
        line["field"] = m_field.name;
        try {
            line["value"] = m_field.decode(sample);
        } catch (const std::exception& e) {
            line["error"] = e.what();
        }
        m_output->Write(line);
    }

private:
    const Sync_field& m_field;
    std::shared_ptr<Line_output> m_output;
};

}  // namespace

void Stream_output::WriteLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // One write, so that lines of other writers to the stream stay whole.
    m_out << line + '\n' << std::flush;
}

/// The contents of the data identifiers the application reads, and the
/// answer to its reads.
struct Vehicle_peer::Diagnostic_data {
    explicit Diagnostic_data(std::shared_ptr<Line_output> out) : lines(std::move(out)) {}

    Reply Answer(const Payload& request) {
        std::uint32_t selector = 0;
        ddd::datatypes::DT_ListOfIds identifiers;
        try {
            serialization::Deserializer in(request.data(), request.size());
            serialization::read_payload(in, selector);
            serialization::read_payload(in, identifiers);
        } catch (const std::exception& e) {
            return Reply::platform_error(std::string("malformed request: ") + e.what());
        }
        ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output output;
        output.result.diagReturnType = ddd::datatypes::DT_DiagnosticValuesResultType_diagReturnType{k_no_data};
        Json line = Json::object();
        line["served"] = "getDiagnosticDataValues";
        line["selector"] = selector;
        if (!identifiers.empty()) {
            line["id"] = IdentifierText(identifiers.front());
            std::lock_guard<std::mutex> lock(mutex);
            const auto found = contents.find(identifiers.front());
            if (found != contents.end()) {
                output.result.diagnosticData = found->second;
                output.result.diagReturnType = ddd::datatypes::DT_DiagnosticValuesResultType_diagReturnType{0};
            }
        }
        line["diagReturnType"] = static_cast<std::uint32_t>(output.result.diagReturnType);
        line["size"] = output.result.diagnosticData.size();
        lines->Write(line);
        Reply reply;
        reply.payload = com_testing::Encode(output);
        return reply;
    }

    std::shared_ptr<Line_output> lines;
    std::mutex mutex;
    std::map<std::uint64_t, Bytes> contents;
};

struct Vehicle_peer::Command {
    const char* word;
    const char* arguments;
    const char* help;
    std::size_t min_arguments;
    std::size_t max_arguments;
    std::string (Vehicle_peer::*run)(const Arguments&);  // null: quit
};

const std::vector<Vehicle_peer::Command>& Vehicle_peer::Commands() {
    constexpr std::size_t many = std::numeric_limits<std::size_t>::max();
    static const std::vector<Command> commands = {
        {"plug", "in|out", "chargingPlugs: plugConnectionState 1 (in) or 0 (out)", 1, 1, &Vehicle_peer::Plug},
        {"soc", "PERCENT", "chargingExtendedInformations: currentSoc, 0 to 100", 1, 1, &Vehicle_peer::Soc},
        {"energy", "BATTERY COMFORT [TYPE]",
         "chargingCoreInformations: chargingBatteryEnergy, chargingComfortEnergy and chargingType (1 AC, 2 DC, ...)", 2,
         3, &Vehicle_peer::Energy},
        {"time", "SECONDS|now [ZONE]",
         "times: an entry of type 1 with unixTime (seconds since 1970, UTC) and timeZoneOffset; ZONE +hh:mm, "
         "-hh:mm or Z goes as a time with that zone (+01:00 as 00:00:00+01:00, the form the application reads; a "
         "time with Z clears its offset), any other text as it stands",
         1, 2, &Vehicle_peer::Time},
        {"zone", "ZONE", "times: an entry of type 1 with the timeZoneOffset alone, ZONE as for time", 1, 1,
         &Vehicle_peer::Zone},
        {"position", "LATITUDE LONGITUDE [ACCURACY]",
         "positions: latitude and longitude in degrees, accuracy in metres (default 0)", 2, 3, &Vehicle_peer::Position},
        {"speed", "VALUE [UNIT]", "speeds: the displayed speed (value1) and its unit", 1, 2, &Vehicle_peer::Speed},
        {"units", "MEMBER=VALUE...", "units: unit kinds by name, e.g. units distanceUnit=1 speedUnit=2", 1, many,
         &Vehicle_peer::Units},
        {"set", "FIELD MEMBER=VALUE...",
         "any field of the seven services: members of its first entry, which becomes its only one, e.g. set "
         "chargingPlugs plugConnectionState=1",
         2, many, &Vehicle_peer::Set},
        {"entries", "FIELD [MEMBER=VALUE...|-] [/ MEMBER=VALUE...|-]...",
         "any field of the seven services, or estimatedTimesAndInfos (written as estimate does), as these entries, "
         "\"/\" between two, each with the members it names and no others, \"-\" for none; without any, an empty "
         "list; e.g. entries positions latitude=48.1 longitude=11.5 / latitude=48.1 longitude=11.5 accuracy=5",
         1, many, &Vehicle_peer::Entries},
        {"coding", "[HEX|OFFSET=HEX...]",
         "the coding data set (identifier 0x7224): the built-in one, these bytes, or the built-in one with bytes "
         "changed (coding 2=0A); returns at once and notifies a new dataValuesHash, which makes the application read "
         "again; the peer answers that read, and every later one, at once with these bytes (a \"served\" line)",
         0, many, &Vehicle_peer::Coding},
        {"composition", "HEX",
         "the software composition (identifier 0x0442), 0000 until given (bit 3 clear: the application reports its "
         "monitors passed; 0800 keeps them blocked); answers the application's next read at once, as coding does",
         1, 1, &Vehicle_peer::Composition},
        {"estimate", "MEMBER=VALUE...",
         "writes estimatedTimesAndInfos of the sync service (Set) and prints the reply: members of its first entry, "
         "which becomes its only one",
         1, many, &Vehicle_peer::Estimate},
        {"routine", "statistics|profiles|timers start|stop|cancel|results [HEX]",
         "calls a diagnostic routine and prints the reply; HEX is the request's argument bytes, by default an empty "
         "meta-information map (00000000), for start followed by the 3-byte argument (00000003000000)",
         2, 3, &Vehicle_peer::Routine},
        {"identifier", "1170|...|1175 read|cancel [HEX]",
         "calls a diagnostic data identifier and prints the reply; HEX as for routine (00000000 by default)", 2, 3,
         &Vehicle_peer::Identifier},
        {"withdraw", "", "stops offering the seven services", 0, 0, &Vehicle_peer::WithdrawCommand},
        {"offer", "", "offers the seven services again", 0, 0, &Vehicle_peer::OfferCommand},
        {"await", "subscribed [SECONDS]",
         "waits until the application has subscribed to each of the seven services since they were offered or "
         "the last await ended (default 10 s)",
         1, 2, &Vehicle_peer::Await},
        {"mark", "TEXT", "prints {\"mark\": TEXT}", 1, many, &Vehicle_peer::Mark},
        {"wait", "MILLISECONDS", "pauses", 1, 1, &Vehicle_peer::Wait},
        {"help", "", "prints this list", 0, 0, &Vehicle_peer::HelpCommand},
        {"quit", "", "ends the peer", 0, 0, nullptr},
    };
    return commands;
}

std::string Vehicle_peer::Help() {
    std::ostringstream text;
    text << "Commands, one per line (\"#\" starts a comment):\n";
    for (const auto& command : Commands()) {
        const std::string call = std::string(command.word) + (*command.arguments ? " " : "") + command.arguments;
        text << "  " << call << "\n      " << command.help << "\n";
    }
    text << "Output, one JSON object per line:\n"
            "  {\"field\": NAME, \"value\": [ENTRY...]}  a value of the sync service received, present members only\n"
            "  {\"call\": \"routine\"|\"identifier\"|\"estimate\", ...}  the reply to a call: returnCode and its "
            "result,\n"
            "      or error when none came\n"
            "  {\"served\": \"getDiagnosticDataValues\", \"selector\": N, \"id\": ID, \"diagReturnType\": 0|1, "
            "\"size\": N}\n"
            "      a read of diagnostic data the peer answered: the first identifier asked for, 0 with its bytes\n"
            "      (size of them: those coding or composition gave, the composition 0000 until then), 1 with none\n"
            "      for the coding data set before coding gives one, or another identifier\n"
            "  {\"mark\": TEXT}  a mark command\n";
    return text.str();
}

Vehicle_peer::Vehicle_peer(std::shared_ptr<ac::com::runtime::Transport> transport, std::shared_ptr<Line_output> output,
                           std::chrono::milliseconds call_timeout)
    : m_transport(std::move(transport)),
      m_output(std::move(output)),
      m_call_timeout(call_timeout),
      m_fields(MakeVehicleFields()),
      m_estimated_times(MakeEstimatedTimes()),
      m_diagnostic_data(std::make_shared<Diagnostic_data>(m_output)) {
    m_diagnostic_data->contents[k_software_composition] = k_default_software_composition;
    for (const auto& service : VehicleServices()) {
        m_providers.push_back(
            std::make_unique<com_testing::Fake_provider>(service.interface_name, k_vehicle_instance, m_transport));
    }
    m_subscriptions_seen.assign(m_providers.size(), 0);
    auto data = m_diagnostic_data;
    m_providers.back()->answer(k_get_diagnostic_data_values,
                               [data](const Payload& request) { return data->Answer(request); });
    for (const auto& field : SyncFields()) {
        m_sync_subscriptions.push_back(
            m_transport->subscribe(SyncService(), eb::com::runtime::Instance_id(k_sync_instance), field.event,
                                   std::make_shared<Sync_receiver>(field, m_output)));
    }
}

Vehicle_peer::~Vehicle_peer() {
    for (const auto subscription : m_sync_subscriptions) {
        m_transport->unsubscribe(subscription);
    }
    Withdraw();
}

void Vehicle_peer::Offer() {
    for (std::size_t i = 0; i < m_providers.size(); ++i) {
        m_subscriptions_seen[i] = m_providers[i]->subscriptions();
        m_providers[i]->offer();
    }
}

void Vehicle_peer::Withdraw() {
    for (const auto& provider : m_providers) {
        provider->withdraw();
    }
}

/// A WaitOffered's wait, shared with the find handler, which may still run
/// after stop_find, and with Stop.
struct Vehicle_peer::Search {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped{false};
};

void Vehicle_peer::Stop() {
    std::shared_ptr<Search> search;
    {
        std::lock_guard<std::mutex> lock(m_stop_mutex);
        m_stopped = true;
        search = m_search;
    }
    m_stop_changed.notify_all();
    if (search) {
        std::lock_guard<std::mutex> lock(search->mutex);
        search->stopped = true;
        search->changed.notify_all();
    }
}

bool Vehicle_peer::WaitOffered(const char* interface_name, const char* instance) {
    const eb::com::runtime::Instance_id wanted(instance);
    auto search = std::make_shared<Search>();
    {
        std::lock_guard<std::mutex> lock(m_stop_mutex);
        if (m_stopped) {
            return false;
        }
        m_search = search;
    }
    const auto id = m_transport->start_find(interface_name, [search] {
        std::lock_guard<std::mutex> lock(search->mutex);
        search->changed.notify_all();
    });
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(search->mutex);
        search->changed.wait_for(lock, m_call_timeout, [&] {
            return search->stopped || !m_transport->offered_instances(interface_name, wanted).empty();
        });
        stopped = search->stopped;
    }
    m_transport->stop_find(id);
    std::lock_guard<std::mutex> lock(m_stop_mutex);
    m_search.reset();
    return !stopped;
}

bool Vehicle_peer::WaitStopped(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_stop_mutex);
    return m_stop_changed.wait_for(lock, limit, [this] { return m_stopped; });
}

Vehicle_peer::Outcome Vehicle_peer::Execute(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) {
        return {};
    }
    const Command* command = nullptr;
    for (const auto& candidate : Commands()) {
        if (words.front() == candidate.word) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        return {"unknown command \"" + words.front() + "\" (\"help\" lists the commands)"};
    }
    const Arguments arguments(words.begin() + 1, words.end());
    if (arguments.size() < command->min_arguments || arguments.size() > command->max_arguments) {
        return {"usage: " + std::string(command->word) + (*command->arguments ? " " : "") + command->arguments};
    }
    if (command->run == nullptr) {
        return {"", true};
    }
    const std::string error = (this->*command->run)(arguments);
    return {error.empty() ? error : std::string(command->word) + ": " + error};
}

std::string Vehicle_peer::ChangeField(const std::string& name, const std::function<std::string(Field_value&)>& change) {
    for (auto& field : m_fields) {
        if (field.name == name) {
            const std::string error = change(*field.value);
            if (error.empty()) {
                m_providers[field.service]->set_field_bytes(field.event, field.value->Encoded());
            }
            return error;
        }
    }
    return "no field \"" + name + "\" in the seven services";
}

std::string Vehicle_peer::SetField(const std::string& name, const Assignments& members) {
    return ChangeField(name, [&members](Field_value& value) { return value.Assign(members); });
}

std::string Vehicle_peer::Set(const Arguments& arguments) {
    Assignments members;
    const std::string error = ParseAssignments(Arguments(arguments.begin() + 1, arguments.end()), members);
    return error.empty() ? SetField(arguments.front(), members) : error;
}

std::string Vehicle_peer::Entries(const Arguments& arguments) {
    std::vector<Assignments> entries;
    std::string error = ParseEntries(Arguments(arguments.begin() + 1, arguments.end()), entries);
    if (!error.empty()) {
        return error;
    }
    const auto replace = [&entries](Field_value& value) { return value.Replace(entries); };
    if (arguments.front() != SyncFields()[1].name) {
        return ChangeField(arguments.front(), replace);
    }
    error = replace(*m_estimated_times);
    return error.empty() ? WriteEstimatedTimes() : error;
}

std::string Vehicle_peer::Plug(const Arguments& arguments) {
    if (arguments.front() != "in" && arguments.front() != "out") {
        return "in or out, not \"" + arguments.front() + "\"";
    }
    return SetField("chargingPlugs", {{"plugConnectionState", arguments.front() == "in" ? "1" : "0"}});
}

std::string Vehicle_peer::Soc(const Arguments& arguments) {
    std::uint64_t percent = 0;
    if (!ParseUnsigned(arguments[0], k_most_percent, percent)) {
        return "\"" + arguments[0] + "\" is not a percentage from 0 to " + std::to_string(k_most_percent) +
               " (set chargingExtendedInformations currentSoc=N sends any other number)";
    }
    return SetField("chargingExtendedInformations", {{"currentSoc", arguments[0]}});
}

std::string Vehicle_peer::Energy(const Arguments& arguments) {
    Assignments members = {{"chargingBatteryEnergy", arguments[0]}, {"chargingComfortEnergy", arguments[1]}};
    if (arguments.size() > 2) {
        members.emplace_back("chargingType", arguments[2]);
    }
    return SetField("chargingCoreInformations", members);
}

std::string Vehicle_peer::Time(const Arguments& arguments) {
    std::string seconds = arguments[0];
    if (seconds == "now") {
        seconds = std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    }
    Assignments members = {{"type", "1"}, {"unixTime", seconds}};
    if (arguments.size() > 1) {
        members.emplace_back("timeZoneOffset", ZoneText(arguments[1]));
    }
    return SetField("times", members);
}

std::string Vehicle_peer::Zone(const Arguments& arguments) {
    // Without the time: a kept unixTime would set the application's clock back.
    const std::vector<Assignments> entry = {{{"type", "1"}, {"timeZoneOffset", ZoneText(arguments[0])}}};
    return ChangeField("times", [&entry](Field_value& value) { return value.Replace(entry); });
}

std::string Vehicle_peer::Position(const Arguments& arguments) {
    return SetField("positions", {{"latitude", arguments[0]},
                                  {"longitude", arguments[1]},
                                  {"accuracy", arguments.size() > 2 ? arguments[2] : "0"}});
}

std::string Vehicle_peer::Speed(const Arguments& arguments) {
    Assignments members = {{"value1", arguments[0]}};
    if (arguments.size() > 1) {
        members.emplace_back("unit", arguments[1]);
    }
    return SetField("speeds", members);
}

std::string Vehicle_peer::Units(const Arguments& arguments) {
    Assignments members;
    const std::string error = ParseAssignments(arguments, members);
    return error.empty() ? SetField("units", members) : error;
}

std::string Vehicle_peer::Coding(const Arguments& arguments) {
    Bytes data_set = k_default_coding_data_set;
    const bool changes = std::any_of(arguments.begin(), arguments.end(),
                                     [](const std::string& word) { return word.find('=') != std::string::npos; });
    if (changes) {
        Assignments offsets;
        const std::string error = ParseAssignments(arguments, offsets);
        if (!error.empty()) {
            return error + " (give either the bytes in hexadecimal or OFFSET=HEX changes)";
        }
        for (const auto& change : offsets) {
            std::uint64_t offset = 0;
            Bytes value;
            if (!ParseUnsigned(change.first, data_set.size() - 1, offset)) {
                return "offset \"" + change.first + "\" is not 0 to " + std::to_string(data_set.size() - 1);
            }
            if (!ParseHex(change.second, value) || value.size() != 1) {
                return "\"" + change.second + "\" is not one byte in hexadecimal";
            }
            data_set[offset] = value.front();
        }
    } else if (!arguments.empty()) {
        std::string hex;
        for (const auto& word : arguments) {
            hex += word;
        }
        const std::string error = ParseBytes(hex, data_set);
        if (!error.empty()) {
            return error;
        }
    }
    Bytes record(k_record_head + data_set.size() + k_record_tail, 0);
    std::copy(data_set.begin(), data_set.end(), record.begin() + k_record_head);
    SetDiagnosticData(k_coding_data_set, std::move(record));
    return {};
}

std::string Vehicle_peer::Composition(const Arguments& arguments) {
    Bytes bytes;
    const std::string error = ParseBytes(arguments[0], bytes);
    if (error.empty()) {
        SetDiagnosticData(k_software_composition, std::move(bytes));
    }
    return error;
}

void Vehicle_peer::SetDiagnosticData(std::uint64_t identifier, Bytes bytes) {
    {
        std::lock_guard<std::mutex> lock(m_diagnostic_data->mutex);
        m_diagnostic_data->contents[identifier] = std::move(bytes);
    }
    // A new hash is what makes the application read the data again.
    SetField("dataValuesHash", {{"hashPart1", std::to_string(++m_data_version)}});
}

std::string Vehicle_peer::CallAndWrite(const char* interface_name, const char* instance, std::uint16_t method,
                                       const Payload& request, Json line,
                                       const std::function<void(const Payload&, Json&)>& result) {
    // A call right after start may come before the application's offer:
    // the service gets as long to be found as the reply to come.
    if (!WaitOffered(interface_name, instance)) {
        return "stopped";
    }
    com_testing::Test_client client(interface_name, instance, m_transport);
    const Reply reply = client.call(method, request, m_call_timeout);
    switch (reply.kind) {
        case Reply::Kind::ok:
            line["returnCode"] = 0;
            try {
                result(reply.payload, line);
            } catch (const std::exception& e) {
                line["error"] = std::string("reply not readable: ") + e.what();
            }
            break;
        case Reply::Kind::application_error:
            line["returnCode"] = reply.return_code;
            line["payload"] = HexText(reply.payload);
            break;
        case Reply::Kind::platform_error:
            line["error"] = reply.error_text;
            break;
    }
    m_output->Write(line);
    return {};
}

std::string Vehicle_peer::Estimate(const Arguments& arguments) {
    Assignments members;
    std::string error = ParseAssignments(arguments, members);
    if (error.empty()) {
        error = m_estimated_times->Assign(members);
    }
    return error.empty() ? WriteEstimatedTimes() : error;
}

std::string Vehicle_peer::WriteEstimatedTimes() {
    const Sync_field& field = SyncFields()[1];
    Json line = Json::object();
    line["call"] = "estimate";
    line["method"] = "Set";
    return CallAndWrite(SyncService(), k_sync_instance, k_set_estimated_times, m_estimated_times->Encoded(), line,
                        [&field](const Payload& payload, Json& out) { out["value"] = field.decode(payload); });
}

std::string Vehicle_peer::Routine(const Arguments& arguments) {
    Diagnostic_call call;
    const std::string error = Resolve("routine", Routines(), k_routine_methods, arguments, call);
    if (!error.empty()) {
        return error;
    }
    const qel::services::diag::Meta_information meta;
    const bool start = call.method->index == 2;
    const Payload request = !call.request.empty() ? call.request
                            : start ? Arguments_payload(meta, qel::services::diag::Routine_start_argument{})
                                    : Arguments_payload(meta);
    return CallAndWrite(
        call.service->interface_name(), k_diagnostic_instance, call.method->index, request, CallLine("routine", call),
        [&call](const Payload& payload, Json& out) {
            if (call.method->index == 1) {
                using Output =
                    qel::services::diag::r_0301::RoutineService_ToskResetChargingProfiles::RequestResults::Output;
                out["result"] = Read_payload<Output>(payload).result;
            }
        });
}

std::string Vehicle_peer::Identifier(const Arguments& arguments) {
    Diagnostic_call call;
    const std::string error = Resolve("data identifier", Identifiers(), k_identifier_methods, arguments, call);
    if (!error.empty()) {
        return error;
    }
    const Payload request =
        !call.request.empty() ? call.request : Arguments_payload(qel::services::diag::Meta_information{});
    return CallAndWrite(
        call.service->interface_name(), k_diagnostic_instance, call.method->index, request,
        CallLine("identifier", call), [&call](const Payload& payload, Json& out) {
            if (call.method->index == 1) {
                using Output =
                    qel::services::diag::d_1170::DataIdentifier_TOSKSomeipDataBusServiceNotAvailable::Read::Output;
                const auto output = Read_payload<Output>(payload);
                out["status"] = output.status[0];
                out["data"] = HexText(output.data);
            }
        });
}

std::string Vehicle_peer::OfferCommand(const Arguments&) {
    Offer();
    return {};
}

std::string Vehicle_peer::WithdrawCommand(const Arguments&) {
    Withdraw();
    return {};
}

std::string Vehicle_peer::Await(const Arguments& arguments) {
    if (arguments[0] != "subscribed") {
        return "only \"await subscribed\" is known";
    }
    std::uint64_t seconds = static_cast<std::uint64_t>(k_default_await.count());
    if (arguments.size() > 1 && !ParseUnsigned(arguments[1], k_longest_wait_ms / 1000, seconds)) {
        return "\"" + arguments[1] + "\" is not a number of seconds up to " + std::to_string(k_longest_wait_ms / 1000);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::string missing;
        for (std::size_t i = 0; i < m_providers.size(); ++i) {
            if (m_providers[i]->subscriptions() <= m_subscriptions_seen[i]) {
                missing += (missing.empty() ? "" : ", ") + std::string(VehicleServices()[i].name);
            }
        }
        if (missing.empty()) {
            for (std::size_t i = 0; i < m_providers.size(); ++i) {
                m_subscriptions_seen[i] = m_providers[i]->subscriptions();
            }
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return "no subscription to " + missing + " within " + std::to_string(seconds) + " s";
        }
        if (WaitStopped(k_await_poll)) {
            return "stopped";
        }
    }
}

std::string Vehicle_peer::Mark(const Arguments& arguments) {
    std::string text;
    for (const auto& word : arguments) {
        text += (text.empty() ? "" : " ") + word;
    }
    m_output->Write(Json{{"mark", text}});
    return {};
}

std::string Vehicle_peer::Wait(const Arguments& arguments) {
    std::uint64_t milliseconds = 0;
    if (!ParseUnsigned(arguments[0], k_longest_wait_ms, milliseconds)) {
        return "\"" + arguments[0] + "\" is not 0 to " + std::to_string(k_longest_wait_ms) + " milliseconds";
    }
    WaitStopped(std::chrono::milliseconds(milliseconds));
    return {};
}

std::string Vehicle_peer::HelpCommand(const Arguments&) {
    std::istringstream lines(Help());
    for (std::string line; std::getline(lines, line);) {
        m_output->WriteLine(line);
    }
    return {};
}

}  // namespace vehicle_peer
}  // namespace zul
