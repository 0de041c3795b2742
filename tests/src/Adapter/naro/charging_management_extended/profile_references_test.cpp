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
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>

namespace {

namespace cme = adapter::naro::charging_management_extended;
using Model = basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;
using cme_loopback::kProfiles;
using cme_loopback::kService;
using naro_test::HttpAnswer;

struct Referenced {
    const char* resource;
    const char* field;  // of the profile
    const char* body;
};

const Referenced kReferenced[] = {
    {"chargingTimers", "chargingTimer", R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":["monday"]})"},
    {"preferredChargingTimes", "preferredChargingTime", R"({"startTime":"22:00:00","endTime":"06:00:00"})"},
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
    const Referenced& referenced = std::get<1>(GetParam());
    const std::string path = kService + "/" + referenced.resource;
    const std::string gone = Create(path, referenced.body);
    const std::string kept = Create(path, referenced.body);
    const std::string references = std::string(R"({")") + referenced.field + R"(":[")" + path + "/" + gone + R"(",")" +
                                   path + "/" + kept + R"("]})";
    const std::string first = Create(kProfiles, references);
    const std::string second = Create(kProfiles, references);
    ASSERT_NE(Read(kProfiles).dump().find(gone), std::string::npos);

    ASSERT_EQ(Send("DELETE", path + "/" + gone).status, 200u);

    const nlohmann::json listed = Read(kProfiles);
    EXPECT_EQ(listed.dump().find(gone), std::string::npos) << listed.dump();
    ASSERT_EQ(listed.at("items").size(), 2u);
    for (const nlohmann::json& item : listed.at("items")) {
        EXPECT_EQ(item.at(referenced.field).size(), 1u) << item.dump();
        EXPECT_EQ(item, Read(kProfiles + "/" + item.at("id").get<std::string>()));
    }
    EXPECT_EQ(Read(kProfiles + "/" + first).dump().find(gone), std::string::npos);
    EXPECT_NE(Read(kProfiles + "/" + second).dump().find(kept), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(SharingModes, ProfileReferencesTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kReferenced)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, Referenced>>& tested) {
                             return std::string(std::get<0>(tested.param) ? "PerProfile_" : "Shared_") +
                                    std::get<1>(tested.param).resource;
                         });

}  // namespace
