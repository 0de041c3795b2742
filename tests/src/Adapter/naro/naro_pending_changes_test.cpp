/*
 * Checks how PendingChanges merges the changes recorded for one uuid. Every handle that Record
 * returns sees the newest change of its uuid: an add followed by an update still reads as added,
 * and a removal drops the rendering. Entries are counted per uuid and stay while any handle of
 * that uuid is held.
 */
#include "Adapter/naro/naro_pending_changes.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using adapter::naro::PendingChanges;
using adapter::naro::StoredRendering;
using Presence = PendingChanges::Presence;

// Each rendering carries a number, so a check can tell which record's rendering Latest() returns.
std::shared_ptr<const StoredRendering> Rendering(std::uint64_t number) {
    auto rendering = std::make_shared<StoredRendering>();
    rendering->number = number;
    return rendering;
}

TEST(PendingChangesTest, EveryJobSeesTheLatestChangeWhichStaysUntilTheLastJobIsGone) {
    const auto changes = std::make_shared<PendingChanges>();
    const auto uuid = ara::rest::Uuid::MakeV5("element");
    const auto other = ara::rest::Uuid::MakeV5("other");

    auto added = changes->Record(uuid, Presence::kAdded, Rendering(1), 0);
    auto updated = changes->Record(uuid, Presence::kUnchanged, Rendering(2), 0);
    auto elsewhere = changes->Record(other, Presence::kUnchanged, Rendering(3), 0);
    EXPECT_EQ(added->Latest().presence, Presence::kAdded) << "an update keeps the add";
    EXPECT_EQ(added->Latest().rendering->number, 2u);
    EXPECT_EQ(elsewhere->Latest().presence, Presence::kUnchanged);

    auto removed = changes->Record(uuid, Presence::kRemoved, Rendering(4), 0);
    for (const auto& hold : {added, updated, removed}) {
        EXPECT_EQ(hold->Latest().presence, Presence::kRemoved);
        EXPECT_FALSE(hold->Latest().rendering);
    }
    // Three handles of uuid and one of other give two entries, because the count is per uuid and
    // not per record.
    EXPECT_EQ(changes->GetSize(), 2u);
    added.reset();
    updated.reset();
    EXPECT_EQ(removed->Latest().presence, Presence::kRemoved) << "remembered for the last job";
    removed.reset();
    elsewhere.reset();
    // Resetting the last handle of each uuid drops its entry, so removed kept the removal readable
    // until then.
    EXPECT_EQ(changes->GetSize(), 0u);

    // The collection was withdrawn since the record began.
    const auto before = changes->Record(uuid, Presence::kAdded, Rendering(5), 0);
    // With last argument 1 instead of 0, the earlier add is not carried over: the newest change
    // reads as kUnchanged with rendering 6.
    const auto after = changes->Record(uuid, Presence::kUnchanged, Rendering(6), 1);
    EXPECT_EQ(after->Latest().presence, Presence::kUnchanged);
    EXPECT_EQ(after->Latest().rendering->number, 6u);
}

}  // namespace
