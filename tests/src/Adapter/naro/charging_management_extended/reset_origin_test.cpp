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

class ResetOriginTest : public cme_loopback::CmeLoopback {};

// Writing "origin" makes the seeding object ask for the reset of the charging
// model, also when the element already holds origin; "notOrigin" does not.
TEST_F(ResetOriginTest, OriginWrittenOverRestAsksForTheReset) {
    FakeEnvironment environment;
    std::unique_ptr<LTPV> seeding;
    std::string id;
    OnWorker([&] {
        seeding = std::make_unique<LTPV>(basic_functions::ltpv::testing_support::Unlocked(), &environment);
        seeding->Init();
        id = Model::Instance()->GetResetToFactoryData()->GetID();
    });
    const std::string path = "/ChargingManagementExtended/resetToFactoryData/" + id;
    const struct {
        const char* value;
        int resets;  // asked for so far
    } cases[] = {{"notOrigin", 0}, {"origin", 1}, {"origin", 2}, {"notOrigin", 2}};
    for (const auto& c : cases) {
        test_support::ExpectAnswer(Send("PUT", path, std::string(R"({"resetToFactoryData":")") + c.value + "\"}"), "",
                                   c.value);
        EXPECT_EQ(environment.resets, c.resets) << c.value;
    }
    OnWorker([&] { seeding.reset(); });
}

}  // namespace
