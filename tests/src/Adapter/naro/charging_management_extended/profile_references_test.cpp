#include "Adapter/naro/charging_management_extended/charging_management_extended.h"
#include "Adapter/naro/naro_server.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "async/serial_dispatch_queue.h"
#include "platform/naro/http_client.h"
#include "src/Adapter/naro/charging_management_extended/cme_loopback.h"
#include "support/log_capture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace cme = adapter::naro::charging_management_extended;
using Model = basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;
using cme_loopback::kProfiles;
using cme_loopback::kService;
using naro_test::HttpAnswer;

struct Referenced {
    const char* resource;
    const char* field;  // of the profile
    unsigned property;  // the field's number
    const char* body;
};

const Referenced kReferenced[] = {
    {"chargingTimers", "chargingTimer", 3,
     R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":["monday"]})"},
    {"preferredChargingTimes", "preferredChargingTime", 17, R"({"startTime":"22:00:00","endTime":"06:00:00"})"},
};

void PrintTo(const Referenced& referenced, std::ostream* out) {
    *out << referenced.resource;
}

/// The served charging service over loopback, with timers and preferred
/// times open to adding and removal.
class ProfileReferencesTest : public ::testing::TestWithParam<std::tuple<bool, Referenced>> {
protected:
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    ProfileReferencesTest() {
        Model::Reset();
        basic_functions::ltpv::Parameter parameter;
        parameter.p_blNumberOfTimersFix = false;
        parameter.p_blNumberOfPreferredTimesFix = false;
        parameter.p_blChargingTimersPerProfile = std::get<0>(GetParam());
        parameter.p_blPreferredChargingTimesPerProfile = std::get<0>(GetParam());
        basic_functions::ltpv::SetCurrentParameter(parameter);
        // New profiles copy it: locationBased, so that a client may delete them.
        Model::Instance()->SetBasicProfile(
            std::make_shared<basic_functions::charging_management_extended_model::ChargingProfileElement>(""));
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>());
        ::setenv("NARO_LISTEN", "[::1]:0", 1);
        server = ara::rest::MakeSharedPointer<adapter::naro::Server<cme::ChargingManagementExtended>>(
            "test", "/nonexistent/naro_config.json");
        server->Start(false);
        server->m_services_active = true;
        server->InitServices();
    }
    ~ProfileReferencesTest() override {
        server->Stop(true);
        server.reset();
        ::unsetenv("NARO_LISTEN");
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
        Model::Reset();
        basic_functions::ltpv::SetCurrentParameter(basic_functions::ltpv::Parameter());
    }

    HttpAnswer Send(const std::string& method, const std::string& target, const std::string& body = "") {
        naro_test::RawClient client(server->GetPort());
        return client.Exchange(method, target, body);
    }

    nlohmann::json Read(const std::string& target) {
        const HttpAnswer answer = Send("GET", target);
        EXPECT_EQ(answer.status, 200u) << target << ": " << answer.body;
        return nlohmann::json::parse(answer.body, nullptr, false);
    }

    std::string Create(const std::string& path, const std::string& body) {
        const HttpAnswer answer = Send("POST", path, body);
        EXPECT_EQ(answer.status, 201u) << path << " " << body << ": " << answer.body;
        const auto location = answer.fields.find("location");
        return location == answer.fields.end() ? std::string()
                                               : location->second.substr(location->second.rfind('/') + 1);
    }

    std::shared_ptr<adapter::naro::Server<cme::ChargingManagementExtended>> server;
};

// The model drops a removed timer or preferred time from its profiles without
// telling the profiles: listed profiles must not point at it all the same.
TEST_P(ProfileReferencesTest, RemovedElementLeavesNoReferenceInListedProfiles) {
    const bool per_profile = std::get<0>(GetParam());
    const Referenced& referenced = std::get<1>(GetParam());
    const std::string path = kService + "/" + referenced.resource;
    const std::string gone = Create(path, referenced.body);
    const std::string kept = Create(path, referenced.body);
    const std::string references = std::string(R"({")") + referenced.field + R"(":[")" + path + "/" + gone + R"(",")" +
                                   path + "/" + kept + R"("]})";
    const std::string first = Create(kProfiles, references);
    // Where each belongs to one profile, no second profile may name them.
    const std::string second = Create(kProfiles, per_profile ? std::string(R"({"customName":"second"})") : references);
    ASSERT_NE(Read(kProfiles).dump().find(gone), std::string::npos);

    ASSERT_EQ(Send("DELETE", path + "/" + gone).status, 200u);

    const nlohmann::json listed = Read(kProfiles);
    EXPECT_EQ(listed.dump().find(gone), std::string::npos) << listed.dump();
    ASSERT_EQ(listed.at("items").size(), 2u);
    for (const nlohmann::json& item : listed.at("items")) {
        const bool names_them = !per_profile || item.at("id") == first;
        EXPECT_EQ(item.value(referenced.field, nlohmann::json::array()).size(), names_them ? 1u : 0u) << item.dump();
        EXPECT_EQ(item, Read(kProfiles + "/" + item.at("id").get<std::string>()));
    }
    EXPECT_EQ(Read(kProfiles + "/" + first).dump().find(gone), std::string::npos);
    EXPECT_NE(Read(kProfiles + "/" + (per_profile ? first : second)).dump().find(kept), std::string::npos);
}

// A profile's timers (preferred times) stay with it whatever is asked of
// another profile. Where each belongs to one profile, a list that names
// another profile's is refused as a reference the model lacks, on a change
// and on a create, so that deleting the other profile takes nothing from
// this one; in shared mode every profile names them all, and a deleted
// profile takes none.
TEST_P(ProfileReferencesTest, NoProfileLosesElementsThroughARequestThatDoesNotNameIt) {
    const bool per_profile = std::get<0>(GetParam());
    const Referenced& referenced = std::get<1>(GetParam());
    const std::string path = kService + "/" + referenced.resource;
    std::string uris;
    for (int i = 0; i < 3; ++i) {
        uris += std::string(i == 0 ? "" : ",") + "\"" + path + "/" + Create(path, referenced.body) + "\"";
    }
    const std::string all_three = std::string(R"({")") + referenced.field + R"(":[)" + uris + "]}";
    const std::string owner = Create(kProfiles, all_three);
    const std::string other = Create(kProfiles, R"({"customName":"other"})");
    const nlohmann::json owned = Read(kProfiles + "/" + owner);
    ASSERT_EQ(owned.at(referenced.field).size(), 3u);

    const HttpAnswer handed = Send("POST", kProfiles + "/" + other, all_three);
    const HttpAnswer made = Send("POST", kProfiles, all_three);
    if (per_profile) {
        EXPECT_EQ(handed.status, 409u);
        EXPECT_EQ(handed.body, cme_loopback::Error(2, 1, 14, referenced.property));
        EXPECT_EQ(made.status, 409u);
        EXPECT_EQ(made.body, cme_loopback::Error(1, 1, 14, referenced.property));
        EXPECT_EQ(Read(kProfiles).at("items").size(), 2u);
    } else {
        EXPECT_EQ(handed.status, 200u) << handed.body;
        EXPECT_EQ(made.status, 201u) << made.body;
    }
    const nlohmann::json listed = Read(kProfiles);
    for (const nlohmann::json& item : listed.at("items")) {
        if (item.at("id") != owner) {
            ASSERT_EQ(Send("DELETE", kProfiles + "/" + item.at("id").get<std::string>()).status, 200u);
        }
    }
    EXPECT_EQ(Read(kProfiles + "/" + owner), owned);
    EXPECT_EQ(Read(path).at("items").size(), 3u);
}

// Where all profiles share them, every profile names every timer (preferred
// time) of the model, whatever a client writes: a change whose list leaves
// one out, or the list's removal, is refused as an invalid value of the
// list, and one naming all of them in another order changes nothing; a
// create's list, whatever it names, is replaced by every one; one made later
// joins every profile. Where each belongs to one profile, a list may be
// written empty.
TEST_P(ProfileReferencesTest, SharedListsNameEveryElementWhateverIsWritten) {
    const bool per_profile = std::get<0>(GetParam());
    const Referenced& referenced = std::get<1>(GetParam());
    const std::string path = kService + "/" + referenced.resource;
    const std::string first = Create(path, referenced.body);
    const std::string second = Create(path, referenced.body);
    const std::string profile = Create(kProfiles, R"({"customName":"first"})");
    Create(kProfiles, R"({"customName":"other"})");
    const auto list = [&referenced, &path](std::initializer_list<std::string> ids) {
        nlohmann::json uris = nlohmann::json::array();
        for (const std::string& id : ids) {
            uris.push_back(path + "/" + id);
        }
        return nlohmann::json{{referenced.field, uris}}.dump();
    };
    const auto named = [this, &referenced](const std::string& id) {
        std::vector<std::string> ids;
        for (const nlohmann::json& item : Read(kProfiles + "/" + id).value(referenced.field, nlohmann::json::array())) {
            ids.push_back(item.at("id").get<std::string>());
        }
        return ids;
    };
    if (per_profile) {
        EXPECT_EQ(Send("POST", kProfiles + "/" + profile, list({})).status, 200u);
        EXPECT_TRUE(named(profile).empty());
        return;
    }
    const std::vector<std::string> both{first, second};
    const struct {
        const char* method;
        std::string target;
        std::string body;
        unsigned domain;
    } refused[] = {
        {"POST", kProfiles + "/" + profile, list({}), 2},
        {"PUT", kProfiles + "/" + profile, list({second}), 2},
        {"DELETE", kProfiles + "/" + profile, nlohmann::json{{referenced.field, ""}}.dump(), 0},
    };
    for (const auto& r : refused) {
        const HttpAnswer answer = Send(r.method, r.target, r.body);
        EXPECT_EQ(answer.status, 409u) << r.method << " " << r.body;
        EXPECT_EQ(answer.body, cme_loopback::Error(r.domain, 1, 7, referenced.property)) << r.method << " " << r.body;
        EXPECT_EQ(named(profile), both);
    }
    EXPECT_EQ(Read(kProfiles).at("items").size(), 2u);
    EXPECT_EQ(Send("POST", kProfiles + "/" + profile, list({second, first})).status, 200u);
    EXPECT_EQ(named(profile), both);
    for (const std::string& created : {list({}), list({second}), list({second, first})}) {
        EXPECT_EQ(named(Create(kProfiles, created)), both) << created;
    }
    // A reference the model lacks is refused all the same.
    const HttpAnswer unknown = Send("POST", kProfiles, list({"unknown"}));
    EXPECT_EQ(unknown.body, cme_loopback::Error(1, 1, 14, referenced.property)) << unknown.status;
    EXPECT_EQ(named(profile), both);

    const std::string third = Create(path, referenced.body);
    const nlohmann::json listed = Read(kProfiles);
    ASSERT_EQ(listed.at("items").size(), 5u);
    for (const nlohmann::json& item : listed.at("items")) {
        EXPECT_EQ(named(item.at("id").get<std::string>()), (std::vector<std::string>{first, second, third}));
    }
}

INSTANTIATE_TEST_SUITE_P(SharingModes, ProfileReferencesTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kReferenced)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, Referenced>>& tested) {
                             return std::string(std::get<0>(tested.param) ? "PerProfile_" : "Shared_") +
                                    std::get<1>(tested.param).resource;
                         });

}  // namespace
