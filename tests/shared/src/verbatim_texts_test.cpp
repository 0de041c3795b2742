#include "verbatim_texts.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Peers and tools match these bytes: a tidied text fails here, not in the field.
TEST(VerbatimTextsTest, StayAsPeersMatchThem) {
    struct Case {
        const char* kept;
        const char* expected;
    };
    const Case cases[] = {
        {plom::text::kJumpedInMain, " jumped in main function"},
        {plom::text::kStartInitializeStateManager, "### START INITIALIZE STATE MANAGER ####"},
        {plom::text::kEndInitializeStateManager, "### END INITIALIZE STATE MANAGER ####"},
        {plom::text::kSyncToStorageSucceeded, "Called SyncToStorage() with success."},
        {plom::text::kSyncToStorageFailed, "Called SyncToStorage() failure"},
        {plom::text::kStopThrowed, "stop throwed"},
        {plom::text::kDataSetTakenOver,
         "Minor Version from the DS is smaller or equal as the version from the ROM - Save new DS and initialized "
         "LTPV with it"},
        {plom::text::kEnqueuedJob, "EnqueJob:"},
        {plom::text::kEstimatedTimesReceived, "recived EstimatedTimesAndInfos"},
        {plom::text::kPostRemoveCallbackThrows, "PostRemoveCallback throws "},
        {plom::text::kElementAlreadyExists, "Element already exist with same ID"},
        {plom::text::kDepartureTooFarInFuture, "departure to far in future"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(c.kept), c.expected);
    }
}

}  // namespace
