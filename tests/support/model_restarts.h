/*
 * Drives the charging service of a full environment through seeded random writes over HTTP and
 * checks its model after each write and across each restart. Run starts the environment on an
 * empty storage folder and takes a snapshot of the profile, timer and preferred-time collections.
 * After each write it compares the new snapshot with the previous one against the limits and
 * sharing rules of the coding data set. Every writes_per_restart writes, and after the last,
 * Restart asks for kPrepSD over the state socket, rebuilds the environment and compares the
 * expanded resources served before and after. The snapshot in m_held, the weak pointer to the
 * charging server and the environment variables set at construction are shared by all steps; each
 * start installs the shared dispatch queue and each stop removes it.
 */
#ifndef ZUL_TEST_SUPPORT_MODEL_RESTARTS_H
#define ZUL_TEST_SUPPORT_MODEL_RESTARTS_H

// Random sequences of writes to the charging service, each followed by
// kPrepSD and a restart as the process does them: the environment with its
// real seeding object and charging REST server on a loopback port, its
// storage in a folder of its own; the vehicle services, diagnostics, the
// statistic's server and the session recorder do nothing. Without gtest, so
// that a benchmark runs it too.

#include "Adapter/delegate_pimpl.h"
#include "Adapter/naro/charging_management_extended/charging_management_extended.h"
#include "Adapter/naro_rest_server.h"
#include "Adapter/seams.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "ara/per/key_value_storage.h"
#include "ara/stm/component_client.h"
#include "async/serial_dispatch_queue.h"
#include "platform/naro/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace test_support {

class ModelRestarts {
public:
    /// The coding data set to store before the first start (none: the
    /// built-in set), the writes of a sequence and how many come before each
    /// restart.
    struct Plan {
        // When set, this is written as the storage's data set file before the first start and
        // parsed for the limits the checks use; when absent, a default Parameter gives them.
        std::optional<std::vector<std::uint8_t>> data_set;
        unsigned writes{40};
        // A restart also follows the last write, so 40 writes at 10 per restart give restarts
        // after writes 10, 20, 30 and 40.
        unsigned writes_per_restart{10};
    };

    /// The built-in coding data set with the bytes at the given offsets
    /// changed. Offsets 4, 67: timers and preferred times per profile; 65,
    /// 66: their number fixed; 2: profiles.
    static std::vector<std::uint8_t> BuiltInSetWith(const std::vector<std::pair<std::size_t, std::uint8_t>>& changes) {
        // Serialising a default Parameter gives the built-in set, so offsets index into that
        // encoding; a later change at the same offset overwrites an earlier one.
        std::vector<std::uint8_t> bytes = basic_functions::ltpv::ToCodingDataSet(basic_functions::ltpv::Parameter{});
        for (const auto& [offset, value] : changes) {
            bytes[offset] = value;
        }
        return bytes;
    }

    /// The resources that a restart serves as they were (the next charging
    /// timer follows the clock; the reset flag reads notOrigin after an import).
    static constexpr const char* kCompared[] = {"chargingProfiles", "chargingTimers", "preferredChargingTimes",
                                                "settings",         "switchControls", "valueControls",
                                                "valueIndications"};

    ModelRestarts() {
        // mkdtemp replaces the six X in place, so the string's buffer then carries the name of the
        // created folder.
        std::string folder = std::filesystem::temp_directory_path().string() + "/zul_restarts_XXXXXX";
        if (::mkdtemp(folder.data()) != nullptr) {
            m_folder = folder;
        }
        // Each variable is set through Keep, which records its earlier value for the destructor;
        // storage and the state socket live inside the folder, and port 0 on the IPv6 loopback
        // lets the system choose the listening port.
        Keep(ara::per::kStorageRootVariable, (m_folder / "kvs").string());
        Keep(ara::stm::kStateSocketVariable, (m_folder / "state.sock").string());
        Keep("NARO_LISTEN", "[::1]:0");
    }
    ~ModelRestarts() {
        // Stopping comes before the folder is removed, so the environment is destroyed while its
        // storage still exists.
        Stop();
        for (const auto& [name, value] : m_environment) {
            // Variables that were unset before are unset again; the others get their earlier
            // values back.
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_folder, ignored);
    }
    ModelRestarts(const ModelRestarts&) = delete;
    ModelRestarts& operator=(const ModelRestarts&) = delete;

    /// One sequence from `seed` on an empty storage; empty when every write
    /// left the model within the limits of the set, took nothing it did not
    /// name and left every profile naming every timer (preferred time) where
    /// they are shared, and each restart served the model as it was served
    /// before its kPrepSD, else what differed.
    std::string Run(std::uint32_t seed, const Plan& plan) {
        // A previous run's environment is destroyed before its storage is wiped, so each run
        // begins on an empty storage.
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder / "kvs", ignored);
        if (plan.data_set) {
            // Written under the storage root given to the environment at construction, and before
            // Start.
            const std::filesystem::path port = m_folder / "kvs" / "ZUL_Key_Value_Port";
            std::filesystem::create_directories(port);
            std::ofstream(port / "dataset_ds_ltpv", std::ios::binary)
                .write(reinterpret_cast<const char*>(plan.data_set->data()),
                       static_cast<std::streamsize>(plan.data_set->size()));
        }
        // Seeded per run, so a seed repeats its choices as long as the service answers the same.
        std::mt19937 random(seed);
        // The first member of CreateParameter's result is the parsed set; Beyond, Taken and
        // Unshared take their limits and sharing rules from it.
        const basic_functions::ltpv::Parameter set = plan.data_set
                                                         ? basic_functions::ltpv::CreateParameter(*plan.data_set).first
                                                         : basic_functions::ltpv::Parameter{};
        if (std::string failure = Start(); !failure.empty()) {
            return failure;
        }
        // The baseline that the first write is checked against.
        m_held = Look();
        for (unsigned write = 1; write <= plan.writes; ++write) {
            const Sent sent = Write(random);
            Held after = Look();
            // All three checks compare m_held, the snapshot before the write, with the one after
            // it; their messages are joined, so several broken rules can be reported at once.
            std::string broken = Beyond(set, after) + Taken(set, sent, after) + Unshared(set, after);
            // Updated before the result is looked at, so the next write picks its targets from
            // what is served now.
            m_held = std::move(after);
            if (!broken.empty()) {
                return "seed " + std::to_string(seed) + ", after write " + std::to_string(write) + " (" + sent.method +
                       " " + sent.target + " " + sent.body + ": " + std::to_string(sent.status) + "): " + broken;
            }
            // Example: 25 writes at 10 per restart restart after writes 10, 20 and 25.
            if (write % plan.writes_per_restart == 0 || write == plan.writes) {
                if (std::string failure = Restart(); !failure.empty()) {
                    return "seed " + std::to_string(seed) + ", after write " + std::to_string(write) + ": " + failure;
                }
            }
        }
        // Empty means every write and every restart passed.
        return std::string();
    }

    /// Writes answered 200 or 201 since construction, and all writes.
    unsigned Accepted() const { return m_accepted; }
    // Both counters span all runs of this object; Writes also counts writes that found no target
    // and were never sent.
    unsigned Writes() const { return m_writes; }

private:
    using Json = nlohmann::json;
    static constexpr const char* kService = "/ChargingManagementExtended";

    using ChargingServer =
        plom::NaroRestServer<adapter::naro::charging_management_extended::ChargingManagementExtended>;
    // Stands in for every REST server other than the charging one; all its operations do nothing.
    struct IdleServer final : plom::RestServer {
        void Start(bool) override {}
        void Stop(bool) override {}
        void Withdraw(bool) override {}
        void InitServices() override {}
        void RemoveServices() override {}
    };
    struct NoVehicle final : plom::VehicleServices {
        void SetParameterCallback(const CodingDataSetCallback&) override {}
        void InitProxies() override {}
        void InitSkeleton() override {}
        void StopDeliveries() override {}
    };
    struct NoDiagnostics final : plom::Diagnostics {
        void Start() override {}
        void Stop() override {}
        void SetAllDtcsPassed() override {}
    };
    // SaveModelData reports success without saving anything, and there is no ECS.
    struct NoRecorder final : plom::SessionRecorder {
        bool SaveModelData() override { return true; }
        basic_functions::ecs::ECS* GetECS() override { return nullptr; }
    };

    // Records the variable's value before this object touched it, or nullopt when it was unset,
    // and then overrides it.
    void Keep(const std::string& name, const std::string& value) {
        const char* before = ::getenv(name.c_str());
        m_environment.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    plom::Seams MakeSeams() {
        plom::Seams seams;
        // Every REST server made through this seam is idle unless it is named
        // charging_management_extended; for that one a weak pointer is kept, so Send can find its
        // port without sharing ownership.
        seams.make_rest_server = [this](const std::string& name,
                                        const std::string& config) -> std::shared_ptr<plom::RestServer> {
            if (name != "charging_management_extended") {
                return std::make_shared<IdleServer>();
            }
            auto server = std::make_shared<ChargingServer>(name, config);
            m_charging = server;
            return server;
        };
        // Listening and the seeding object come from the process's own seams; everything else is
        // replaced.
        const plom::Seams process = plom::ProcessSeams();
        seams.hold_rest_listening = process.hold_rest_listening;
        seams.make_vehicle_services = [] { return std::make_unique<NoVehicle>(); };
        seams.make_diagnostics = [] { return std::make_unique<NoDiagnostics>(); };
        seams.make_seeding_object = process.make_seeding_object;
        seams.make_session_recorder = [](plom::Environment*) { return std::make_unique<NoRecorder>(); };
        // Requests to stop the process do nothing here.
        seams.request_stop = [] {};
        return seams;
    }

    std::string Start() {
        // Each start installs a fresh serial queue and Stop removes it again, so each environment
        // gets its own.
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>());
        yorn::Options options;
        options.log_level = 3;  // warnings and worse
        options.log_mode = 2;   // neither console nor DLT
        options.program_name = "zul";
        options.naro_config_file = "/nonexistent/naro_config.json";
        m_environment_under_test = std::make_unique<plom::Delegate_Pimpl>(options, MakeSeams());
        // will_start, then did_start, in that order, before anything is sent.
        m_environment_under_test->will_start();
        m_environment_under_test->did_start();
        // A 200 on settings counts as the service being up; any other status fails the start.
        const auto served = Send("GET", std::string(kService) + "/settings");
        return served.status == 200 ? std::string() : "the charging service is not served after the start";
    }

    /// As at exit: the environment goes, the queue with it.
    void Stop() {
        // The environment is destroyed while the shared queue is still installed; the queue goes
        // only afterwards.
        m_environment_under_test.reset();
        m_charging.reset();
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
    }

    std::string Restart() {
        // The expanded resources as served before kPrepSD, the reference for the comparison after
        // the new start.
        const auto before = Served();
        const std::string answer =
            ara::stm::SendStateRequest(ara::stm::StateSocketPath(), "kPrepSD", std::chrono::milliseconds(5000));
        if (answer != "kSuccess") {
            return "kPrepSD answered " + answer;
        }
        Stop();
        if (std::string failure = Start(); !failure.empty()) {
            return failure;
        }
        const auto after = Served();
        for (const char* resource : kCompared) {
            // map::at throws on a missing name, but Served fills every name of kCompared, so both
            // maps have them all; the first resource that differs is reported with both JSON
            // dumps.
            if (before.at(resource) != after.at(resource)) {
                return std::string(resource) + " before the restart " + before.at(resource).dump() + ", after " +
                       after.at(resource).dump();
            }
        }
        return std::string();
    }

    /// What the three collections serve, by URI: each profile with the
    /// timers and preferred times it names, in its order.
    struct Held {
        // Keyed by URI, so profiles are ordered by URI; a profile without a uri lands under the
        // empty key.
        std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> profiles;
        std::vector<std::string> timers;
        std::vector<std::string> times;
    };

    /// A write as sent, and its answer's status (0: none sent).
    struct Sent {
        std::string method;
        std::string target;
        std::string body;
        // Stays 0 when no target was found and nothing was sent.
        unsigned status{0};
    };

    Held Look() {
        Held held;
        held.timers = Uris("chargingTimers");
        held.times = Uris("preferredChargingTimes");
        // Parsing without exceptions gives a discarded value on a bad body, which is not an
        // object, so the snapshot then holds no profiles.
        const Json listed = Json::parse(Send("GET", std::string(kService) + "/chargingProfiles").body, nullptr, false);
        if (listed.is_object() && listed.contains("items")) {
            for (const Json& item : listed.at("items")) {
                // operator[] creates the entry, and both lists are filled from the item's
                // references; a missing list gives an empty one.
                auto& [timers, times] = held.profiles[item.value("uri", std::string())];
                timers = UrisOf(item.value("chargingTimer", Json::array()));
                times = UrisOf(item.value("preferredChargingTime", Json::array()));
            }
        }
        return held;
    }

    static std::vector<std::string> UrisOf(const Json& references) {
        std::vector<std::string> uris;
        for (const Json& reference : references) {
            // A reference without a uri gives an empty string, so it still counts in the list's
            // length.
            uris.push_back(reference.value("uri", std::string()));
        }
        return uris;
    }

    static bool Has(const std::vector<std::string>& uris, const std::string& uri) {
        return std::find(uris.begin(), uris.end(), uri) != uris.end();
    }

    /// What the served collections hold beyond the limits of the set, or empty.
    static std::string Beyond(const basic_functions::ltpv::Parameter& set, const Held& held) {
        const unsigned profiles = set.p_u8MaxChargingProfiles;
        // Where timers are per profile, each profile may hold its own, so the limit is multiplied:
        // 4 timers and 3 profiles allow 12, while shared timers stay at 4.
        const unsigned timers = set.p_u8MaxChargingTimers * (set.p_blChargingTimersPerProfile ? profiles : 1u);
        const unsigned times =
            set.p_u8MaxPreferredChargingTimes * (set.p_blPreferredChargingTimesPerProfile ? profiles : 1u);
        std::string beyond;
        for (const auto& [resource, count, limit] :
             {std::tuple<const char*, std::size_t, unsigned>{"chargingProfiles", held.profiles.size(), profiles},
              std::tuple<const char*, std::size_t, unsigned>{"chargingTimers", held.timers.size(), timers},
              std::tuple<const char*, std::size_t, unsigned>{"preferredChargingTimes", held.times.size(), times}}) {
            // Only counts above the limit are reported; a count at the limit passes.
            if (count > limit) {
                beyond +=
                    std::to_string(count) + " " + resource + " where the set allows " + std::to_string(limit) + "; ";
            }
        }
        return beyond;
    }

    /// What the write took that it did not name, or empty: an element gone
    /// that it did not delete, nor, where each belongs to one profile, a
    /// profile it deleted named alone.
    std::string Taken(const basic_functions::ltpv::Parameter& set, const Sent& sent, const Held& after) const {
        // Only an accepted DELETE may take anything; after a refused one, every element must still
        // be there.
        const bool deleted = sent.method == "DELETE" && sent.status == 200;
        // True when uri may go along with the deleted profile: the lists are per profile, the
        // target was a known profile naming uri, and no other profile names it.
        const auto owned = [&](const std::string& uri, bool per_profile, auto list) {
            const auto profile = m_held.profiles.find(sent.target);
            if (!deleted || !per_profile || profile == m_held.profiles.end() || !Has(list(profile->second), uri)) {
                return false;
            }
            for (const auto& [other, lists] : m_held.profiles) {
                if (other != sent.target && Has(list(lists), uri)) {
                    return false;
                }
            }
            return true;
        };
        const auto timers_of = [](const auto& lists) { return lists.first; };
        const auto times_of = [](const auto& lists) { return lists.second; };
        std::string taken;
        const auto check = [&](const std::vector<std::string>& before, const std::vector<std::string>& now,
                               bool per_profile, auto list) {
            for (const std::string& uri : before) {
                // An element may disappear only if it is the deleted target itself or was owned
                // alone by the deleted profile. Example: with per-profile timers, profile A names
                // T1 and T2 and B names T2; deleting A may remove T1 but not T2.
                if (!Has(now, uri) && !(deleted && sent.target == uri) && !owned(uri, per_profile, list)) {
                    taken += uri + " gone; ";
                }
            }
        };
        std::vector<std::string> profiles_before, profiles_now;
        for (const auto& [uri, lists] : m_held.profiles) {
            profiles_before.push_back(uri);
        }
        for (const auto& [uri, lists] : after.profiles) {
            profiles_now.push_back(uri);
        }
        // Profiles pass per_profile false, so owned is always false for them and only a profile
        // that was itself deleted may vanish.
        check(profiles_before, profiles_now, false, timers_of);
        check(m_held.timers, after.timers, set.p_blChargingTimersPerProfile, timers_of);
        check(m_held.times, after.times, set.p_blPreferredChargingTimesPerProfile, times_of);
        return taken;
    }

    /// Where timers (preferred times) are shared, the profiles that do not
    /// name every one, or empty.
    static std::string Unshared(const basic_functions::ltpv::Parameter& set, const Held& held) {
        const auto sorted = [](std::vector<std::string> uris) {
            std::sort(uris.begin(), uris.end());
            return uris;
        };
        std::string unshared;
        for (const auto& [uri, lists] : held.profiles) {
            // Order does not count, because both sides are sorted copies; a shared list must name
            // exactly the served timers, no more and no fewer.
            if (!set.p_blChargingTimersPerProfile && sorted(lists.first) != sorted(held.timers)) {
                unshared += uri + " names " + std::to_string(lists.first.size()) + " of " +
                            std::to_string(held.timers.size()) + " timers; ";
            }
            if (!set.p_blPreferredChargingTimesPerProfile && sorted(lists.second) != sorted(held.times)) {
                unshared += uri + " names " + std::to_string(lists.second.size()) + " of " +
                            std::to_string(held.times.size()) + " preferred times; ";
            }
        }
        return unshared;
    }

    std::map<std::string, Json> Served() {
        std::map<std::string, Json> served;
        for (const char* resource : kCompared) {
            served[resource] = WithoutEmptyReferenceLists(
                Json::parse(Send("GET", std::string(kService) + "/" + resource + "?$expand=1").body, nullptr, false));
        }
        return served;
    }

    /// A profile's timer or preferred-time list written empty is stored as
    /// no list, and read so after a restart: the same for the user.
    static Json WithoutEmptyReferenceLists(Json json) {
        if (json.is_object()) {
            for (const char* list : {"chargingTimer", "preferredChargingTime"}) {
                // Only empty arrays are removed; a non-empty list, or a member of another type,
                // stays.
                if (json.contains(list) && json.at(list).is_array() && json.at(list).empty()) {
                    json.erase(list);
                }
            }
            // Recurses into every member and every item, so lists nested at any depth are
            // normalised.
            for (auto& [name, value] : json.items()) {
                value = WithoutEmptyReferenceLists(value);
            }
        } else if (json.is_array()) {
            for (Json& item : json) {
                item = WithoutEmptyReferenceLists(item);
            }
        }
        return json;
    }

    naro_test::HttpAnswer Send(const std::string& method, const std::string& target, const std::string& body = "") {
        const auto server = m_charging.lock();
        // With no charging server alive, the client is given port 0.
        naro_test::RawClient client(server ? server->Port() : 0);
        return client.Exchange(method, target, body);
    }

    /// The paths of the elements of a collection.
    std::vector<std::string> Uris(const std::string& resource) {
        std::vector<std::string> uris;
        const Json listed = Json::parse(Send("GET", std::string(kService) + "/" + resource).body, nullptr, false);
        if (listed.is_object() && listed.contains("items")) {
            for (const Json& item : listed.at("items")) {
                uris.push_back(item.value("uri", std::string()));
            }
        }
        return uris;
    }

    template <typename T>
    static const T& Pick(std::mt19937& random, const std::vector<T>& from) {
        // The upper bound is size minus one, so from must not be empty; every caller checks that
        // first.
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    }

    /// Up to four of `uris`, none repeated: empty lists, and references to
    /// what other profiles hold, among them.
    static Json Some(std::mt19937& random, std::vector<std::string> uris) {
        std::shuffle(uris.begin(), uris.end(), random);
        // Example: with 6 URIs and a draw of 4, the first four of the shuffle are kept; a draw of
        // 0 gives an empty list, and a draw larger than the list keeps all of it.
        uris.resize(std::min<std::size_t>(uris.size(), std::uniform_int_distribution<std::size_t>(0, 4)(random)));
        return Json(uris);
    }

    static std::string TimeOfDay(std::mt19937& random) {
        const auto hour = std::uniform_int_distribution<int>(0, 23)(random);
        // Minutes are 0, 15, 30 or 45.
        const auto minute = std::uniform_int_distribution<int>(0, 3)(random) * 15;
        char text[16];
        // The text always has eight characters, HH:MM:00, well inside the buffer.
        std::snprintf(text, sizeof(text), "%02d:%02d:00", hour, minute);
        return text;
    }

    /// One write, answered whatever the rules say: only what is accepted counts.
    Sent Write(std::mt19937& random) {
        const std::string service(kService);
        std::vector<std::string> profiles;
        for (const auto& [uri, lists] : m_held.profiles) {
            profiles.push_back(uri);
        }
        const auto& timers = m_held.timers;
        const auto& times = m_held.times;
        // One coin is reused by several kinds: whether a create carries timers, which collection
        // to delete from or add to, and the activation flag.
        const bool flip = std::bernoulli_distribution(0.5)(random);
        std::string method = "POST";
        std::string target;
        Json body = Json::object();
        // Weighted towards what makes models grow: creates, and lists
        // rewritten, which leave out elements the model keeps.
        enum Kind { kCreate, kRename, kTimers, kTimes, kDelete, kAdd, kTimer, kTime, kActive };
        // The weights sum to 16, so a create is drawn a quarter of the time and a rename one time
        // in sixteen.
        static const std::vector<double> weights = {4, 1, 3, 2, 2, 1, 1, 1, 1};
        switch (std::discrete_distribution<int>(weights.begin(), weights.end())(random)) {
            case kCreate:  // now and then with lists of its own
                target = service + "/chargingProfiles";
                body["customName"] = "Made " + std::to_string(m_writes);
                if (flip) {
                    body["chargingTimer"] = Some(random, timers);
                } else if (std::bernoulli_distribution(0.5)(random)) {
                    body["preferredChargingTime"] = Some(random, times);
                }
                break;
            case kRename:
                if (!profiles.empty()) {
                    target = Pick(random, profiles);
                    body["customName"] = "Renamed " + std::to_string(m_writes);
                }
                break;
            case kTimers:
                if (!profiles.empty()) {
                    target = Pick(random, profiles);
                    body["chargingTimer"] = Some(random, timers);
                }
                break;
            case kTimes:
                if (!profiles.empty()) {
                    target = Pick(random, profiles);
                    body["preferredChargingTime"] = Some(random, times);
                }
                break;
            case kDelete:  // any element
                method = "DELETE";
                // With flip false, timers are deleted unless there are none, and then preferred
                // times; an empty source leaves the target empty.
                if (const auto& from = flip ? profiles : (timers.empty() ? times : timers); !from.empty()) {
                    target = Pick(random, from);
                }
                break;
            case kAdd:
                // New elements are POSTed to their collection with fixed contents.
                target = service + (flip ? "/chargingTimers" : "/preferredChargingTimes");
                body = flip ? Json{{"isCyclic", true}, {"cyclicWeekdays", {"monday"}}, {"departureTime", "07:30:00"}}
                            : Json{{"startTime", "22:00:00"}, {"endTime", "06:00:00"}};
                break;
            case kTimer:
                if (!timers.empty()) {
                    target = Pick(random, timers);
                    body = {{"isTimerActivated", flip}, {"departureTime", TimeOfDay(random)}};
                    if (std::bernoulli_distribution(0.3)(random)) {
                        body["cyclicWeekdays"] = flip ? Json{"tuesday", "saturday"} : Json{"sunday"};
                    }
                }
                break;
            case kTime:
                if (!times.empty()) {
                    target = Pick(random, times);
                    body = {{"isActivated", flip}, {"startTime", TimeOfDay(random)}, {"endTime", TimeOfDay(random)}};
                }
                break;
            default:  // kActive
                if (!profiles.empty()) {
                    const Json settings =
                        Json::parse(Send("GET", service + "/settings").body, nullptr, false).value("items", Json());
                    if (settings.is_array() && !settings.empty()) {
                        target = settings.at(0).value("uri", std::string());
                        body["activeProfile"] = Pick(random, profiles);
                    }
                }
                break;
        }
        // Counted before sending, even when nothing is sent; the names made above use the count
        // before this increment.
        ++m_writes;
        // A DELETE carries no body; every other write is a POST with the JSON dump as its body.
        Sent sent{method, target, method == "DELETE" ? std::string() : body.dump(), 0};
        if (target.empty()) {
            // No request is made without a target, so the status stays 0.
            return sent;
        }
        sent.status = Send(method, target, sent.body).status;
        if (sent.status == 200 || sent.status == 201) {
            ++m_accepted;
        }
        return sent;
    }

    std::filesystem::path m_folder;
    // One entry for each variable set in the constructor.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;  // before, restored at the end
    std::unique_ptr<plom::Delegate_Pimpl> m_environment_under_test;
    // Weak, so the environment alone owns the server; Send finds the port through it.
    std::weak_ptr<ChargingServer> m_charging;
    Held m_held;  // as served after the last write
    unsigned m_accepted{0};
    unsigned m_writes{0};
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_MODEL_RESTARTS_H
