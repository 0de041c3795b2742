/*
 * Exercises the settings and resetToFactoryData singletons of the charging management service
 * through the loopback fixture. It covers reads at several expansion levels, setting the active
 * profile by URI or id, and validated writes of the reset value. The fixture constructor reads
 * both singletons' ids on the worker before a test body runs. Each test compares the served answer
 * with the stored object and the model state after every request.
 */
#include "src/Adapter/naro/charging_management_extended/cme_loopback.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using cme_loopback::Error;
using cme_loopback::kProfiles;
using cme_loopback::Model;
using cme_loopback::SameJson;
namespace model = cme_loopback::model;
using Setting = model::SettingElement;

// Path prefixes; the singleton's id is appended to address it.
const char* const kSettings = "/ChargingManagementExtended/settings/";
const char* const kReset = "/ChargingManagementExtended/resetToFactoryData/";

class SettingResetObjectsTest : public cme_loopback::CmeLoopback {
protected:
    // Both ids are read from the model on the worker queue, so the tests can build paths without a
    // prior read.
    SettingResetObjectsTest() {
        OnWorker([this] {
            setting_id = Model::Instance()->GetSettings()->GetID();
            reset_id = Model::Instance()->GetResetToFactoryData()->GetID();
        });
    }

    // Reads the active profile's id from the model, or an empty id when none is set, so a test
    // checks the model and not only the HTTP answer.
    std::string ActiveProfile() {
        std::string id;
        OnWorker([&] {
            const auto active = Model::Instance()->GetSettings()->GetActiveProfile();
            id = active ? active->GetID() : "";
        });
        return id;
    }

    std::string setting_id;
    std::string reset_id;
};

TEST_F(SettingResetObjectsTest, SettingReadAtEachExpansionLevel) {
    const std::string path = kSettings + setting_id;
    const std::string self = R"({"id":")" + setting_id +
                             R"(","name":"SettingObject","uri":"/ChargingManagementExtended/settings/)" + setting_id +
                             "\"";
    // With no active profile, the read and the stored text hold only the reference fields of the
    // setting itself.
    EXPECT_EQ(Read(path), self + "}");
    EXPECT_EQ(Stored(*settings, setting_id), self + "}");

    const std::string profile = Create(kProfiles, R"({"customName":"Home"})");
    const std::string profile_path = std::string(kProfiles) + "/" + profile;
    // The profile is set by its full path.
    ASSERT_EQ(Send("PUT", path, R"({"activeProfile":")" + profile_path + R"("})").status, 200u);

    const std::string reference =
        R"({"id":")" + profile + R"(","name":"ChargingProfileObject","uri":")" + profile_path + "\"}";
    // Unexpanded, activeProfile appears as a reference with id, name and uri; the stored copy is
    // compared as JSON, not as text.
    EXPECT_EQ(Read(path), self + R"(,"activeProfile":)" + reference + "}");
    EXPECT_TRUE(SameJson(Stored(*settings, setting_id), self + R"(,"activeProfile":)" + reference + "}"));
    // Level n shows the profile as a read of the profile at level n - 1 does.
    EXPECT_EQ(Read(path + "?$expand=1"), self + R"(,"activeProfile":)" + Read(profile_path) + "}");
    EXPECT_EQ(Read(path + "?$expand=2"), self + R"(,"activeProfile":)" + Read(profile_path + "?$expand=1") + "}");
    // Only at level 2 does the profile's nested content show the switchValueConfiguration list.
    EXPECT_NE(Read(path + "?$expand=2").find(R"("switchValueConfiguration":["off","onPermanent","onOnce"])"),
              std::string::npos);
}

// A full path, a bare id and a foreign URL are accepted by their last segment. A trailing slash,
// an unknown id or an empty id are answered Reference Missing, and a reference object is answered
// InvalidValue. A refused write leaves the earlier active profile.
TEST_F(SettingResetObjectsTest, ActiveProfileByUriOrId) {
    const std::string first = Create(kProfiles, R"({"customName":"Home"})");
    const std::string second = Create(kProfiles, R"({"customName":"Work"})");
    const struct {
        std::string value;
        std::string answer;  // empty: accepted
        std::string active;
    } cases[] = {
        {"\"" + std::string(kProfiles) + "/" + first + "\"", "", first},
        {"\"" + second + "\"", "", second},
        {"\"http://elsewhere/other/" + first + "\"", "", first},
        {"\"" + std::string(kProfiles) + "/\"", Error(2, 6, 14, 1), first},
        {"\"unknown\"", Error(2, 6, 14, 1), first},
        {"\"\"", Error(2, 6, 14, 1), first},
        // The reference form that a read returns is no string.
        {R"({"id":")" + second + R"(","name":"ChargingProfileObject","uri":")" + kProfiles + "/" + second + "\"}",
         Error(2, 6, 7, 1), first},
    };
    // Cases run in order and share state: each expected active id is what the last accepted write
    // left.
    for (const auto& c : cases) {
        const auto answer = Send("PUT", kSettings + setting_id, R"({"activeProfile":)" + c.value + "}");
        test_support::ExpectAnswer(answer, c.answer, c.value);
        EXPECT_EQ(ActiveProfile(), c.active) << c.value;
    }
    // A cleared property leaves the stored object.
    EXPECT_EQ(Send("DELETE", kSettings + setting_id, R"({"activeProfile":""})").status, 200u);
    EXPECT_EQ(ActiveProfile(), "");
    EXPECT_EQ(Stored(*settings, setting_id).find("\"activeProfile\""), std::string::npos);
    // Without a body, the DELETE targets the object itself and gets reason 16, the updateonly
    // text.
    EXPECT_EQ(Send("DELETE", kSettings + setting_id).body, Error(0, 0, 16, 0));
}

// Only notOrigin and origin are accepted. Origin shows that the check is case-sensitive, empty and
// numeric values are InvalidValue, and the last two rows show that writing the current value again
// is accepted.
TEST_F(SettingResetObjectsTest, ResetToFactoryDataWrites) {
    const std::string path = kReset + reset_id;
    const std::string self =
        R"({"id":")" + reset_id +
        R"(","name":"ResetToFactoryDataObject","uri":"/ChargingManagementExtended/resetToFactoryData/)" + reset_id +
        "\"";
    const struct {
        const char* body;
        std::string answer;  // empty: accepted
        const char* value;   // read afterwards
    } cases[] = {
        {R"({"resetToFactoryData":"notOrigin"})", "", "notOrigin"},
        {R"({"resetToFactoryData":"Origin"})", Error(2, 5, 7, 1), "notOrigin"},
        {R"({"resetToFactoryData":""})", Error(2, 5, 7, 1), "notOrigin"},
        {R"({"resetToFactoryData":0})", Error(2, 5, 7, 1), "notOrigin"},
        {R"({"resetToFactoryData":"origin"})", "", "origin"},
        {R"({"resetToFactoryData":"origin"})", "", "origin"},
    };
    // After each write, accepted or not, the read and the stored value must be the one that the
    // last accepted write left.
    for (const auto& c : cases) {
        const auto answer = Send("PUT", path, c.body);
        test_support::ExpectAnswer(answer, c.answer, c.body);
        const std::string text = self + R"(,"resetToFactoryData":")" + c.value + "\"}";
        // Expansion level 2 gives the same text as a plain read for this object.
        for (const char* expand : {"", "?$expand=2"}) {
            EXPECT_EQ(Read(path + expand), text) << c.body << expand;
        }
        EXPECT_TRUE(SameJson(Stored(*reset, reset_id), text)) << c.body;
    }
}

}  // namespace
