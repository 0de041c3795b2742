#include "BasicFunctions/time_model/time_model.h"

#include "BasicFunctions/time_model/date_time.h"
#include "posix/named_thread.h"
#include "src/BasicFunctions/time_model/time_zone_unset.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace basic_functions {
namespace time_model {
namespace {

TEST(TimeModel, OneElementForTheProcess) {
    TimeModel& model = TimeModel::Instance();
    EXPECT_EQ(&model, &TimeModel::Instance());
    ASSERT_NE(model.GetTime(), nullptr);
    EXPECT_EQ(model.GetTime(), TimeModel::Instance().GetTime());
    EXPECT_EQ(model.GetTime()->GetSpecName(), "TimeElement");
    const char* zone = std::getenv("TZ");
    ASSERT_NE(zone, nullptr);
    EXPECT_STREQ(zone, "");
}

// Tests fix "now" through the model's element, as the time service does.
TEST(TimeModel, InjectedNowDrivesDepartures) {
    TimeElement* time = TimeModel::Instance().GetTime();
    time->SetUnix(1715767200);  // Wednesday 2024-05-15 10:00:00
    const auto [now, read] = GetLocalTime(time->GetUnix());
    ASSERT_TRUE(read);
    const auto [departure, found] =
        GetDepartureDateTime(now, "09:00:00+02:00", std::vector<std::string>{"wednesday", "friday"});
    ASSERT_TRUE(found);
    EXPECT_EQ(GetDateTimeString(departure), "2024-05-17T09:00:00");
}

TEST(TimeModel, FirstUseFromSeveralThreadsCreatesOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing created yet
    EXPECT_EXIT(
        {
            std::vector<TimeModel*> seen(8, nullptr);
            std::vector<posix::NamedThread> threads;
            for (TimeModel*& slot : seen) {
                threads.emplace_back("instance", [&slot] { slot = &TimeModel::Instance(); });
            }
            for (posix::NamedThread& thread : threads) {
                thread.join();
            }
            bool same = true;
            for (TimeModel* model : seen) {
                same = same && model == seen.front() && model->GetTime() == seen.front()->GetTime();
            }
            char const* zone = std::getenv("TZ");
            std::exit(same && zone != nullptr && std::string(zone).empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace time_model
}  // namespace basic_functions
