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

namespace plom {
namespace services {
namespace ChargingManagementExtendedSync {
namespace {

using Description = qel::services::chargingmanagementextendedsync::ChargingManagementExtendedSync;
using test_support::Eventually;

constexpr const char* kInstance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";
constexpr std::uint16_t kGetEstimatedTimesAndInfos = 1;
constexpr std::uint16_t kSetEstimatedTimesAndInfos = 2;

class SyncSkeletonTest : public test_support::VehicleServiceTest {};

// The peer's Set runs its callback, which publishes through the skeleton as
// the skeleton adapter does, while the object is destroyed: the destruction
// waits for it, and the publication still finds the skeleton.
TEST_F(SyncSkeletonTest, DestructionWaitsForASetCallThatRuns) {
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
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return inside; }));
    }

    std::atomic<bool> destroyed{false};
    posix::NamedThread destroyer("destroyer", [&] {
        service.reset();
        destroyed = true;
    });
    EXPECT_FALSE(Eventually([&] { return destroyed.load(); }, std::chrono::milliseconds(200)))
        << "destroyed while a Set call was running";
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    destroyer.join();
    caller.join();
    EXPECT_TRUE(published.load());
}

// Whoever sets estimatedTimesAndInfos has its value sent to every
// subscriber: a Set of more entries than the bound is refused, the field
// and the callback untouched.
TEST_F(SyncSkeletonTest, ASetOfMoreEntriesThanTheBoundIsRefusedAndLeavesTheFieldAsItWas) {
    ChargingManagementExtendedSyncServiceSkeletonImpl service;
    service.init();
    std::atomic<int> calls{0};
    service.set_estimatedtimesandinfos_callback([&](const EstimatedTimesAndInfos&) { ++calls; });
    zul::com_testing::Test_client client(Description::interface_name(), kInstance, transport);
    const auto entries = [](std::size_t count) {
        EstimatedTimesAndInfos value(count);
        for (std::size_t i = 0; i < count; ++i) {
            value[i].id = static_cast<std::uint32_t>(i);
        }
        return zul::com_testing::Encode(value);
    };
    const std::size_t most = ChargingManagementExtendedSyncServiceSkeletonImpl::kEstimatedTimesEntries;
    ASSERT_EQ(client.call(kSetEstimatedTimesAndInfos, entries(most)).kind, ac::com::runtime::Reply::Kind::ok);
    for (const std::size_t count : {most + 1, std::size_t{190}}) {
        const auto reply = client.call(kSetEstimatedTimesAndInfos, entries(count));
        EXPECT_EQ(reply.kind, ac::com::runtime::Reply::Kind::platform_error) << count << " entries";
        EXPECT_EQ(reply.return_code, static_cast<std::uint8_t>(ac::com::runtime::Platform_error::not_ok));
    }
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(client.call(kGetEstimatedTimesAndInfos, {}).payload, entries(most));
}

}  // namespace
}  // namespace ChargingManagementExtendedSync
}  // namespace services
}  // namespace plom
