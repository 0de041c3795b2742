#include "BasicFunctions/ltpv/ltpv.h"
#include "src/Adapter/naro/charging_management_extended/cme_loopback.h"
#include "src/BasicFunctions/ltpv/ltpv_fixture.h"
#include "support/naro_loopback.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using basic_functions::ltpv::LTPV;
using basic_functions::ltpv::testing_support::FakeEnvironment;
using cme_loopback::Model;

/// A seeded charging model whose seeding object counts the resets it asks for.
class ResetOriginTest : public cme_loopback::CmeLoopback {
protected:
    ResetOriginTest() {
        OnWorker([this] {
            seeding = std::make_unique<LTPV>(basic_functions::ltpv::testing_support::Unlocked(), &environment);
            seeding->Init();
            path =
                "/ChargingManagementExtended/resetToFactoryData/" + Model::Instance()->GetResetToFactoryData()->GetID();
        });
    }
    ~ResetOriginTest() override {
        OnWorker([this] { seeding.reset(); });
    }

    FakeEnvironment environment;
    std::unique_ptr<LTPV> seeding;
    std::string path;
};

// Writing "origin" makes the seeding object ask for the reset of the charging
// model, also when the element already holds origin; "notOrigin" does not.
TEST_F(ResetOriginTest, OriginWrittenOverRestAsksForTheReset) {
    const struct {
        const char* value;
        int resets;  // asked for so far
    } cases[] = {{"notOrigin", 0}, {"origin", 1}, {"origin", 2}, {"notOrigin", 2}};
    for (const auto& c : cases) {
        test_support::ExpectAnswer(Send("PUT", path, std::string(R"({"resetToFactoryData":")") + c.value + "\"}"), "",
                                   c.value);
        EXPECT_EQ(environment.resets, c.resets) << c.value;
    }
}

// Cleared, the flag would read origin: a client that clears fields must not
// reset the charging model. Refused as a field only the system sets are, with
// nothing changed.
TEST_F(ResetOriginTest, FieldDeleteOfTheFlagIsRefusedAndResetsNothing) {
    test_support::ExpectAnswer(Send("PUT", path, R"({"resetToFactoryData":"notOrigin"})"), "", "notOrigin");
    test_support::ExpectAnswer(Send("DELETE", path, R"({"resetToFactoryData":""})"), cme_loopback::Error(0, 5, 13, 1),
                               "field delete");
    EXPECT_EQ(environment.resets, 0);
    EXPECT_NE(Send("GET", path).body.find(R"("resetToFactoryData":"notOrigin")"), std::string::npos);
    OnWorker([] { EXPECT_EQ(Model::Instance()->GetResetToFactoryData()->GetResetToFactoryDataString(), "notOrigin"); });
}

// A client that names the flag twice cannot know which value counts (most
// readers take the last): the body is refused as one that is no JSON, and
// nothing is reset or written, whatever the method.
TEST_F(ResetOriginTest, FlagNamedTwiceIsRefusedAndResetsNothing) {
    test_support::ExpectAnswer(Send("PUT", path, R"({"resetToFactoryData":"notOrigin"})"), "", "notOrigin");
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        for (const char* body : {R"({"resetToFactoryData":"origin","resetToFactoryData":"notOrigin"})",
                                 R"({"resetToFactoryData":"notOrigin","resetToFactoryData":"origin"})"}) {
            const auto answer = Send(method, path, body);
            EXPECT_EQ(answer.status, 400u) << method << " " << body;
            EXPECT_EQ(answer.body, "Body names a field twice in one object") << method << " " << body;
        }
    }
    EXPECT_EQ(environment.resets, 0);
    EXPECT_NE(Send("GET", path).body.find(R"("resetToFactoryData":"notOrigin")"), std::string::npos);
    OnWorker([] { EXPECT_EQ(Model::Instance()->GetResetToFactoryData()->GetResetToFactoryDataString(), "notOrigin"); });
}

// A reset the environment refuses (the stored model cannot be removed) is
// answered as a failed update, and the element reads as before; the next
// write of origin, with the reset taken, is answered 200 again.
TEST_F(ResetOriginTest, RefusedResetIsAnsweredAsFailedAndChangesNothing) {
    environment.reset_refused = true;
    test_support::ExpectAnswer(Send("PUT", path, R"({"resetToFactoryData":"notOrigin"})"), "", "notOrigin");
    test_support::ExpectAnswer(Send("POST", path, R"({"resetToFactoryData":"origin"})"),
                               cme_loopback::Error(2, 5, 3, 0), "refused");
    EXPECT_EQ(environment.resets, 1);
    EXPECT_NE(Send("GET", path).body.find(R"("resetToFactoryData":"notOrigin")"), std::string::npos);
    environment.reset_refused = false;
    test_support::ExpectAnswer(Send("POST", path, R"({"resetToFactoryData":"origin"})"), "", "taken");
    EXPECT_EQ(environment.resets, 2);
}

}  // namespace
