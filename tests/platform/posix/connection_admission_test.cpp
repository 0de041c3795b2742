#include "posix/connection_admission.h"

#include <algorithm>
#include <cerrno>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Admission = posix::ConnectionAdmission<int>;

Clock::time_point At(int seconds) {
    return Clock::time_point(std::chrono::seconds(seconds));
}

/// Takes whatever it is offered, except `declined`, and notes each offer.
struct Evictor {
    std::vector<int> offered;
    std::vector<int> declined;
    bool operator()(int key) {
        offered.push_back(key);
        return std::find(declined.begin(), declined.end(), key) == declined.end();
    }
};

TEST(ConnectionAdmissionTest, AtCapacityANewConnectionTakesThePlaceOfTheIdlest) {
    // Connections 1..3 fill a capacity of 3; then 4 comes.
    struct Case {
        std::string what;
        std::vector<std::optional<int>> idle_since;  // of 1..3, seconds; none: in a request
        std::vector<int> declined;
        std::optional<int> taken;  // none: 4 is refused
    };
    const std::vector<Case> cases{
        {"idle longest", {3, 1, 2}, {}, 2},
        {"in a request: never taken", {std::nullopt, 5, 4}, {}, 3},
        {"equally idle: admitted first", {7, 7, 7}, {}, 1},
        {"declined: its request is on its way", {1, 2, 3}, {1}, 2},
        {"every one in a request", {std::nullopt, std::nullopt, std::nullopt}, {}, std::nullopt},
        {"every idle one declined", {1, std::nullopt, 2}, {1, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        Admission admission(3);
        Evictor none;
        for (int key = 1; key <= 3; ++key) {
            const auto& since = c.idle_since[static_cast<std::size_t>(key - 1)];
            ASSERT_TRUE(admission.Admit(key, since ? std::optional(At(*since)) : std::nullopt, false, none).admitted);
        }
        EXPECT_TRUE(none.offered.empty()) << c.what << ": below capacity nobody makes room";
        Evictor evictor{{}, c.declined};
        const auto admitted = admission.Admit(4, At(10), false, evictor);
        EXPECT_EQ(admitted.admitted, c.taken.has_value()) << c.what;
        for (int key = 1; key <= 3; ++key) {
            EXPECT_EQ(admission.Taken(key), c.taken == key) << c.what << ", connection " << key;
        }
        // One taken holds its descriptor until it has closed.
        EXPECT_EQ(admission.Open(), c.taken ? 4u : 3u) << c.what;
    }
}

TEST(ConnectionAdmissionTest, ATakenConnectionClosesUnlessItsRequestArrivedFirst) {
    Admission admission(2);
    Evictor evictor;
    admission.Admit(1, At(1), false, evictor);
    admission.Admit(2, At(2), false, evictor);
    ASSERT_TRUE(admission.Admit(3, At(3), false, evictor).admitted);
    ASSERT_TRUE(admission.Taken(1));
    EXPECT_FALSE(admission.Wait(1, At(4)));
    EXPECT_FALSE(admission.Begin(1));
    EXPECT_TRUE(admission.Taken(1)) << "a taken connection stays taken";

    // Its request came first: it stays, and 2 (idle longest now) makes the room.
    EXPECT_TRUE(admission.Keep(1, evictor));
    EXPECT_FALSE(admission.Taken(1));
    EXPECT_TRUE(admission.Taken(2));
    EXPECT_TRUE(admission.Wait(1, At(5))) << "back in the table after its request";

    // 3 is in a request and 1 idle; 2 kept as well takes 1, then nothing is left.
    ASSERT_TRUE(admission.Begin(3));
    EXPECT_TRUE(admission.Keep(2, evictor));
    EXPECT_TRUE(admission.Taken(1));
    ASSERT_TRUE(admission.Begin(2));
    EXPECT_FALSE(admission.Keep(1, evictor)) << "no room: it closes once it has answered";

    admission.Remove(2);
    admission.Remove(3);
    admission.Remove(42);
    EXPECT_EQ(admission.Open(), 1u);
    EXPECT_FALSE(admission.Wait(42, At(6))) << "not admitted";
    EXPECT_TRUE(admission.Admit(4, std::nullopt, false, evictor).admitted);
}

TEST(ConnectionAdmissionTest, NearCapacityOnceThreeQuartersAreOpenOrWhereTold) {
    struct Case {
        std::size_t capacity;
        std::optional<std::size_t> near_from;  // none: three quarters
        std::size_t first_near;                // open connections, the new one counted
    };
    for (const Case c : {Case{0, {}, 1}, Case{1, {}, 1}, Case{2, {}, 2}, Case{4, {}, 3}, Case{8, {}, 6},
                         Case{10, {}, 8}, Case{512, {}, 384}, Case{256, 193, 193}, Case{1, 1, 1}}) {
        const std::string what = std::to_string(c.capacity) + " from " + std::to_string(c.near_from.value_or(0));
        Admission admission = c.near_from ? Admission(c.capacity, *c.near_from) : Admission(c.capacity);
        Evictor evictor;
        for (std::size_t open = 1; open <= admission.Capacity(); ++open) {
            const auto admitted = admission.Admit(static_cast<int>(open), At(0), false, evictor);
            ASSERT_TRUE(admitted.admitted);
            EXPECT_EQ(admitted.near_capacity, open >= c.first_near) << what << ", open " << open;
            EXPECT_EQ(admission.NearCapacity(), open >= c.first_near) << what << ", open " << open;
        }
        admission.Remove(static_cast<int>(admission.Capacity()));
        EXPECT_EQ(admission.NearCapacity(), admission.Capacity() - 1 >= c.first_near) << what;
    }
}

TEST(ConnectionAdmissionTest, OutOfDescriptorsANewConnectionTakesAPlaceBelowCapacity) {
    Admission admission(8);
    Evictor evictor;
    admission.Admit(1, std::nullopt, false, evictor);
    EXPECT_FALSE(admission.Admit(2, At(0), true, evictor).admitted) << "the only one is in a request";
    admission.Admit(3, At(1), false, evictor);
    EXPECT_TRUE(admission.Admit(4, At(2), true, evictor).admitted);
    EXPECT_TRUE(admission.Taken(3));
    EXPECT_TRUE(admission.EvictIdlest(evictor)) << "4 is idle";
    EXPECT_FALSE(admission.EvictIdlest(evictor)) << "3 and 4 taken, 1 in a request";
}

TEST(ConnectionAdmissionTest, AnySinceOrdersTheIdle) {
    // As a SOME/IP server orders them: without a whole message first (time
    // of the last one, then of the accept).
    using Since = std::pair<int, int>;
    posix::ConnectionAdmission<int, Since> admission(2);
    Evictor evictor;
    admission.Admit(1, Since{5, 1}, false, evictor);
    admission.Admit(2, Since{0, 2}, false, evictor);
    EXPECT_TRUE(admission.Admit(3, Since{0, 3}, false, evictor).admitted);
    EXPECT_EQ(evictor.offered, std::vector<int>{2});
}

TEST(ConnectionAdmissionTest, AcceptFailuresMakeRoomWithoutDescriptorsAndAreLoggedOnceUntilAnAccept) {
    struct Case {
        std::error_code error;
        bool make_room;
    };
    Admission admission(1);
    for (const Case& c : {Case{std::error_code(EMFILE, std::system_category()), true},
                          Case{std::error_code(ENFILE, std::system_category()), true},
                          Case{std::make_error_code(std::errc::too_many_files_open), true},
                          Case{std::error_code(ECONNABORTED, std::system_category()), false},
                          Case{std::error_code(ENOBUFS, std::system_category()), false},
                          Case{std::error_code(EMFILE, std::future_category()), false}}) {
        EXPECT_EQ(posix::OutOfDescriptors(c.error), c.make_room) << c.error.message();
        const auto first = admission.AcceptFailed(c.error);
        EXPECT_EQ(first.make_room, c.make_room) << c.error.message();
        EXPECT_TRUE(first.first) << c.error.message();
        EXPECT_FALSE(admission.AcceptFailed(c.error).first) << c.error.message();
        admission.Accepted();
    }
}

}  // namespace
