/*
 * Checks the generated charging-management-extended-sync skeleton over an in-process transport.
 * OfferService refuses, each time with its own text, while any field lacks a first Update or while
 * estimatedTimesAndInfos has no Set handler. Once all are in place, a test client reads every
 * field by method index and writes estimatedTimesAndInfos, and the Set handler's result becomes
 * the field's value.
 */
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/skeleton.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/exceptions.h"
#include "com/runtime/transport.h"
#include "com/testing/test_client.h"
#include "support/wire_bytes.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace cmes = qel::services::chargingmanagementextendedsync;
using namespace cmes::datatypes;
using Skeleton = cmes::skeleton::ChargingManagementExtendedSyncSkeleton;
using Estimates = std::vector<DT_estimatedTimesAndInfos_struct>;

constexpr const char* k_instance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";

// Each call makes a new skeleton under the same instance name that the test client connects to.
std::unique_ptr<Skeleton> Make_skeleton() {
    return std::make_unique<Skeleton>(eb::com::runtime::Instance_id(k_instance),
                                      ac::com::cpp_binding::Method_call_processing_mode{1});
}

// Gives every field but the skipped one its first value.
void Update_all_but(Skeleton& skeleton, const std::string& skipped) {
    // An empty skipped name matches no field, so all four fields get updated.
    if (skipped != "activeChargingProfiles") {
        skeleton.activeChargingProfiles.Update({});
    }
    if (skipped != "estimatedTimesAndInfos") {
        skeleton.estimatedTimesAndInfos.Update({});
    }
    if (skipped != "nextChargingTimers") {
        skeleton.nextChargingTimers.Update({});
    }
    if (skipped != "preferredChargingTimes") {
        skeleton.preferredChargingTimes.Update({});
    }
}

class ChargingManagementExtendedSyncSkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ac::com::runtime::Component_singleton::set_transport(
            std::make_shared<ac::com::runtime::In_process_transport>());
    }
};

TEST_F(ChargingManagementExtendedSyncSkeletonTest, OfferChecksRefuseWithTheirTexts) {
    struct Case {
        const char* skipped_update;
        bool set_handler;
        const char* text;
    };
    // The Event_id in each text runs from 0 to 3 in the order the fields are listed; the last case
    // updates every field but registers no Set handler.
    const Case cases[] = {
        {"activeChargingProfiles", true, "Notify enabled but Update not called; Event_id=0"},
        {"estimatedTimesAndInfos", true, "Notify enabled but Update not called; Event_id=1"},
        {"nextChargingTimers", true, "Notify enabled but Update not called; Event_id=2"},
        {"preferredChargingTimes", true, "Notify enabled but Update not called; Event_id=3"},
        {"", false, "Set handler enabled but not configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh skeleton for each case keeps one case's Update or handler from reaching the next
        // case.
        auto skeleton = Make_skeleton();
        Update_all_but(*skeleton, c.skipped_update);
        if (c.set_handler) {
            skeleton->estimatedTimesAndInfos.RegisterSetHandler(
                [](const Estimates& value) { return eb::com::make_ready_future(value); });
        }
        try {
            skeleton->OfferService();
            // Reached only when OfferService returned normally, which every case here counts as a
            // failure.
            ADD_FAILURE() << "offered";
        } catch (const ac::com::Illegal_state_exception& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST_F(ChargingManagementExtendedSyncSkeletonTest, ServesItsFieldsUnderTheirIndices) {
    auto skeleton = Make_skeleton();
    Update_all_but(*skeleton, "");
    DT_preferredChargingTimes_struct time;
    time.id = 1U;
    time.isActivated = true;
    // The second Update replaces the empty first value, so index 4 returns one record.
    skeleton->preferredChargingTimes.Update({time});
    Estimates written;
    // The value in the handler's future is what the Set replies with and what the field holds
    // afterwards.
    skeleton->estimatedTimesAndInfos.RegisterSetHandler([&written](const Estimates& value) {
        written = value;
        return eb::com::make_ready_future(value);
    });
    skeleton->OfferService();

    zul::com_testing::Test_client client(cmes::ChargingManagementExtendedSync::interface_name(), k_instance);
    EXPECT_EQ(client.call_for<std::vector<DT_preferredChargingTimes_struct>>(4),
              std::vector<DT_preferredChargingTimes_struct>{time});
    // The reply's first length, 13, counts the record's own length word plus its 9 bytes.
    EXPECT_EQ(client.call(4, {}).payload, zul::wire::Hex("00 00 00 0D, 00 00 00 09, 20 00 00 00 00 01, 00 01 01"));
    EXPECT_TRUE(client.call_for<std::vector<DT_activeChargingProfiles_struct>>(0).empty());
    EXPECT_TRUE(client.call_for<std::vector<DT_nextChargingTimers_struct>>(3).empty());

    // A peer's record without targetReachable: the rest as sent.
    DT_estimatedTimesAndInfos_struct estimate;
    estimate.id = 0U;
    estimate.isEstimatedFinishTimeRelevant = true;
    estimate.estimatedFinishTimeMinute = 45U;
    // Index 2 is the Set, and its reply is the value the handler returned.
    EXPECT_EQ(client.call_for<Estimates>(2, Estimates{estimate}), Estimates{estimate});
    EXPECT_EQ(written, Estimates{estimate});
    EXPECT_FALSE(written.front().targetReachable.has_value());
    // Index 1, the Get, now returns the value that was written.
    EXPECT_EQ(client.call_for<Estimates>(1), Estimates{estimate});
}

}  // namespace
