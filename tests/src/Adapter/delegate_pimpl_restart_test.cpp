#include "support/log_capture.h"
#include "support/model_restarts.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace plom {
namespace {

// What the charging service accepted is served again after kPrepSD and a
// restart, under each way of keeping timers and preferred times: random
// writes through the REST layer (creates, renames, lists rewritten, empty
// ones and other profiles' elements among them, deletes, changes of timers
// and preferred times, the active profile), whichever the rules accept, with
// a restart after every twenty. No write leaves the model beyond the limits
// of its set, though a profile made from the template brings timers and
// preferred times of its own and a list rewritten leaves out ones the model
// keeps; none takes an element that it does not name (a deleted profile
// takes its own timers and preferred times only); and where timers
// (preferred times) are shared, every profile names every one after every
// write. bench/model_restarts_bench runs more sequences.
TEST(DelegatePimplRestartTest, RestartServesTheModelTheWritesMade) {
    test_support::InitTestLogger();
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> data_set;
    };
    const Case cases[] = {
        {"the built-in set: timers and preferred times fixed, per profile", std::nullopt},
        {"open to adding and removal, shared",
         test_support::ModelRestarts::BuiltInSetWith({{2, 8}, {4, 0}, {65, 0}, {66, 0}, {67, 0}})},
        {"open to adding and removal, per profile", test_support::ModelRestarts::BuiltInSetWith({{65, 0}, {66, 0}})},
        {"ten profiles, numbers fixed", test_support::ModelRestarts::BuiltInSetWith({{2, 10}})},
        {"timers shared, preferred times per profile, open",
         test_support::ModelRestarts::BuiltInSetWith({{4, 0}, {65, 0}, {66, 0}})},
    };
    constexpr std::uint32_t kSequences = 6;
    test_support::ModelRestarts restarts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t seed = 1; seed <= kSequences; ++seed) {
            EXPECT_EQ(restarts.Run(seed, {c.data_set, 40, 20}), "");
        }
    }
    // Enough of the writes were accepted to build models worth restarting.
    EXPECT_GT(restarts.Accepted(), restarts.Writes() / 3) << restarts.Writes() << " writes";
}

}  // namespace
}  // namespace plom
