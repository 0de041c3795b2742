/*
 * Checks GetUUID in two ways. Each text must parse as a version 5 UUID and print back identically.
 * Four threads making 2000 ids each must together produce 8000 distinct texts, so concurrent calls
 * must never yield the same text.
 */
#include "BasicFunctions/model/get_uuid.h"

#include "ara/rest/uuid.h"
#include "posix/named_thread.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using basic_functions::model::GetUUID;

TEST(GetUuidTest, GivesVersion5UuidTextsThatReadBackUnchanged) {
    const std::string id = GetUUID();
    const auto uuid = ara::rest::Uuid::Parse(id);
    ASSERT_TRUE(uuid.has_value()) << id;
    EXPECT_EQ(uuid->GetVersion(), 5);
    // Equality after the round trip means the text is already in the form ToString produces.
    EXPECT_EQ(uuid->ToString(), id);
}

TEST(GetUuidTest, NeverRepeatsAcrossThreads) {
    constexpr std::size_t kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<posix::NamedThread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // Each thread writes only its own inner vector, and the outer vector is sized before any
        // thread starts, so the pushes need no lock.
        threads.emplace_back("uuid-maker", [&made, t] {
            for (int i = 0; i < kPerThread; ++i) {
                made[t].push_back(GetUUID());
            }
        });
    }
    // Joining before reading makes every thread's writes visible here.
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> all;
    for (const auto& ids : made) {
        all.insert(ids.begin(), ids.end());
    }
    // The set drops duplicates, so any repeat shows as a smaller size.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
