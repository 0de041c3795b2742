/*
 * Drives the charging-management sync skeleton implementation through a test client on the
 * fixture's transport, addressing its estimatedTimesAndInfos field by method id. One test holds a
 * Set callback inside the service while another thread destroys the object. It checks that the
 * destruction waits for that callback and that the callback still publishes through the object.
 * The other test sends Sets of several lengths and checks that the callback, the Set reply and a
 * later Get all carry the same value.
 */
#include "Adapter/someip/generated/Skeleton/skeleton_charging_management_extended_sync_impl.h"

#include "com/testing/test_client.h"
#include "posix/named_thread.h"
#include "support/vehicle_service_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plom {
namespace services {
namespace ChargingManagementExtendedSync {
namespace {

using Description = qel::services::chargingmanagementextendedsync::ChargingManagementExtendedSync;
using test_support::Eventually;

constexpr const char* kInstance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";
// Method ids of the field's getter and setter as the test client addresses them; the Get takes an
// empty payload.
constexpr std::uint16_t kGetEstimatedTimesAndInfos = 1;
constexpr std::uint16_t kSetEstimatedTimesAndInfos = 2;

class SyncSkeletonTest : public test_support::VehicleServiceTest {};

// The peer's Set runs its callback, which publishes through the skeleton as
// the skeleton adapter does, while the object is destroyed: the destruction
// waits for it, and the publication still finds the skeleton.
TEST_F(SyncSkeletonTest, DestructionWaitsForASetCallThatRuns) {
    // Held by unique_ptr so another thread can destroy it during a call; unique_ptr::reset
    // replaces the held pointer before deleting the object, so the callback publishes through the
    // raw pointer captured below rather than through service.
    auto service = std::make_unique<ChargingManagementExtendedSyncServiceSkeletonImpl>();
    service->init();
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    std::atomic<bool> published{false};
    auto* raw = service.get();
    service->set_estimatedtimesandinfos_callback([&, raw](const EstimatedTimesAndInfos& value) {
        std::unique_lock<std::mutex> lock(mutex);
        inside = true;
        changed.notify_all();
        // Holds the Set call inside the callback until the main thread sets release, which happens
        // only after destruction has started.
        changed.wait(lock, [&] { return release; });
        auto echo = value;
        raw->update_estimatedTimesAndInfos(echo);
        published = true;
    });
    zul::com_testing::Test_client client(Description::interface_name(), kInstance, transport);
    posix::NamedThread caller("caller", [&] {
        client.call(kSetEstimatedTimesAndInfos, zul::com_testing::Encode(EstimatedTimesAndInfos(1)));
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits until the callback is running before destruction begins; without this the reset
        // could finish before any Set had arrived.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return inside; }));
    }

    std::atomic<bool> destroyed{false};
    posix::NamedThread destroyer("destroyer", [&] {
        service.reset();
        destroyed = true;
    });
    // For 200 ms destroyed must stay false, because the reset is blocked behind the running
    // callback.
    EXPECT_FALSE(Eventually([&] { return destroyed.load(); }, std::chrono::milliseconds(200)))
        << "destroyed while a Set call was running";
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    destroyer.join();
    caller.join();
    // published shows that the update through raw completed after destruction had begun.
    EXPECT_TRUE(published.load());
}

// A Set of any length the message admits is taken: the callback gets the
// value, the reply and the field's value are the value, nine entries and
// hundreds alike.
TEST_F(SyncSkeletonTest, ASetOfAnyLengthIsAnsweredWithTheValueWhichTheFieldKeeps) {
    ChargingManagementExtendedSyncServiceSkeletonImpl service;
    service.init();
    std::mutex mutex;
    std::vector<std::size_t> called;
    // Records each received value's size in call order, under a lock since the callback may run on
    // a thread other than the test's.
    service.set_estimatedtimesandinfos_callback([&](const EstimatedTimesAndInfos& value) {
        std::lock_guard<std::mutex> lock(mutex);
        called.push_back(value.size());
    });
    zul::com_testing::Test_client client(Description::interface_name(), kInstance, transport);
    const auto entries = [](std::size_t count) {
        EstimatedTimesAndInfos value(count);
        for (std::size_t i = 0; i < count; ++i) {
            value[i].id = static_cast<std::uint32_t>(i);
            value[i].isExternalServiceAvailable = true;
        }
        return zul::com_testing::Encode(value);
    };
    const std::vector<std::size_t> counts = {1, 8, 9, 190};
    for (const std::size_t count : counts) {
        const auto reply = client.call(kSetEstimatedTimesAndInfos, entries(count));
        ASSERT_EQ(reply.kind, ac::com::runtime::Reply::Kind::ok) << count << " entries";
        // The Set reply carries the value the callback received, re-encoded here for comparison.
        EXPECT_EQ(reply.payload, entries(count));
        // A Get afterwards returns the last Set, so the field keeps it.
        EXPECT_EQ(client.call(kGetEstimatedTimesAndInfos, {}).payload, entries(count));
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Exactly one callback per Set, in the order the Sets were sent.
    EXPECT_EQ(called, counts);
}

}  // namespace
}  // namespace ChargingManagementExtendedSync
}  // namespace services
}  // namespace plom
