#include "com/someip/backlog_triage.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ac::com::someip::Backlog_triage;
using ac::com::someip::Time;

/// The indices of the datagrams from `senders` that `triage` reads.
std::vector<std::size_t> Chosen(Backlog_triage& triage, const std::vector<std::uint32_t>& senders, bool backlogged,
                                Time now) {
    const std::vector<bool>& read = triage.choose(senders.data(), senders.size(), backlogged, now);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i]) {
            chosen.push_back(i);
        }
    }
    return chosen;
}

TEST(BacklogTriageTest, WithABacklogTheSendersWithTheFewestMessagesReadThisSecondAreReadFirst) {
    const Time start = Time{} + std::chrono::hours(1);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> senders;
        bool backlogged;
        std::vector<std::size_t> chosen;
    };
    // Sender 1 has had 10 messages read this second, sender 2 one, the others none.
    const std::vector<Case> cases = {
        {"no backlog: all", {1, 1, 1, 1, 1, 1}, false, {0, 1, 2, 3, 4, 5}},
        {"a backlog, as many as may be read: all", {1, 1, 2}, true, {0, 1, 2}},
        {"a flood and one other", {1, 1, 1, 1, 1, 2}, true, {0, 1, 5}},
        {"one new sender takes no more than its turn", {1, 3, 3, 3, 3, 2}, true, {1, 2, 5}},
        {"of as many, those that came first", {4, 5, 6, 7}, true, {0, 1, 2}},
    };
    for (const Case& test : cases) {
        Backlog_triage triage(3, 16);
        triage.choose(nullptr, 0, false, start);
        triage.read(1, 10);
        triage.read(2, 1);
        EXPECT_EQ(Chosen(triage, test.senders, test.backlogged, start), test.chosen) << test.what;
    }
}

TEST(BacklogTriageTest, CountsStartAgainEachSecondAndSendersBeyondTheTableCountAsOne) {
    const Time start = Time{} + std::chrono::hours(1);
    Backlog_triage triage(1, 2);
    triage.choose(nullptr, 0, false, start);
    triage.read(1, 5);
    triage.read(2, 1);
    EXPECT_EQ(Chosen(triage, {1, 2}, true, start), std::vector<std::size_t>{1});
    // 3 and 4 share one count beyond the table of two.
    triage.read(3, 3);
    EXPECT_EQ(Chosen(triage, {4, 2}, true, start), std::vector<std::size_t>{1});
    EXPECT_EQ(Chosen(triage, {1, 2}, true, start + std::chrono::seconds(1)), std::vector<std::size_t>{0})
        << "a new second: none has had any read";
}

}  // namespace
