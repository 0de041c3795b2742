/*
 * Tests the skeleton adapter end to end over the fixture's transport. Each test changes the shared
 * sync model singleton, while StampedRecorder subscribers on four events record every deserialized
 * sample with its arrival time. SetUp initializes the skeleton, hands it to the fixture, then
 * subscribes and waits for each field's initial value; TearDown stops, releases the skeleton,
 * drains the queue and resets the model, so no test sees another's state. The assertions pin down
 * one publication pattern: a change is published at once and re-published after kRepublishDelay, a
 * superseded re-publication publishes nothing, and a placeholder profile stands in when none is
 * available.
 */
#include "Adapter/someip/usercode/Skeleton/skeleton_adapter.h"

#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"
#include "com/testing/test_client.h"
#include "support/vehicle_service_fixture.h"
#include "verbatim_texts.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace adapter {
namespace someip {
namespace skeleton_adapter {
namespace {

namespace sync = plom::services::ChargingManagementExtendedSync;
namespace sync_model = basic_functions::charging_management_extended_sync_model;
using Clock = std::chrono::steady_clock;
using Description = qel::services::chargingmanagementextendedsync::ChargingManagementExtendedSync;
using SwitchValue = basic_functions::charging_management_extended_model::SwitchControlElement::SwitchValue;
using TargetReachable = basic_functions::charging_management_extended_model::NextChargingTimerElement::TargetReachable;
using std::chrono::milliseconds;
using test_support::Eventually;

// The service instance the skeleton provides; the subscriptions and the method call all address
// it.
constexpr const char* kInstance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";
// Event ids on that instance, one per recorder subscribed in SetUp.
constexpr std::uint16_t kActiveChargingProfilesEvent = 0;
constexpr std::uint16_t kEstimatedTimesAndInfosEvent = 1;
constexpr std::uint16_t kNextChargingTimersEvent = 2;
constexpr std::uint16_t kPreferredChargingTimesEvent = 3;
// A method id passed to Test_client::call; it shares the value 2 with the timers event but names a
// method.
constexpr std::uint16_t kSetEstimatedTimesAndInfos = 2;

/// Every sample of one event with the monotonic time it arrived.
template <typename T>
class StampedRecorder : public ac::com::runtime::Event_receiver {
public:
    // The time is stamped before deserializing, so comparing `at` across recorders compares
    // arrival order on the transport.
    struct Sample {
        Clock::time_point at;
        T value;
    };

    // Deserialization runs outside the lock; only the push is guarded, because the test thread
    // reads the samples while they arrive.
    void receive(const ac::com::runtime::Payload& bytes) override {
        Sample sample{Clock::now(), T{}};
        ac::com::someip::serialization::Deserializer in(bytes.data(), bytes.size());
        ac::com::someip::serialization::read_payload(in, sample.value);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.push_back(std::move(sample));
    }
    /// Without the field's first value, delivered on subscribing.
    std::vector<Sample> Published() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With no sample yet there is no first value to skip, and begin() + 1 would pass the end.
        if (m_samples.empty()) {
            return {};
        }
        // Copies from the second sample on: three received gives two published.
        return std::vector<Sample>(m_samples.begin() + 1, m_samples.end());
    }
    // Counts every sample, the initial value included, which is what Subscribe waits for.
    std::size_t Received() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples.size();
    }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};

// Truncates to whole milliseconds, so 399.9 ms reads 399 and fails a ">= 400" check.
long Ms(Clock::duration d) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(d).count());
}

// A window from start_hour:15 to (start_hour + 1):45. Ordering tests read startHour back to tell
// which change a publication came from.
sync_model::PreferredChargingTimeElement Time(std::uint32_t start_hour, bool activated) {
    sync_model::PreferredChargingTimeElement time;
    time.SetStartHour(start_hour);
    time.SetStartMinute(15);
    time.SetEndHour(start_hour + 1);
    time.SetEndMinute(45);
    time.SetIsActivated(activated);
    return time;
}

class SkeletonAdapterTest : public test_support::VehicleServiceTest {
protected:
    // The skeleton is initialized before it is passed to Init. Each Subscribe waits for the
    // field's initial value, so Published() in the tests counts only what the tests cause.
    void SetUp() override {
        VehicleServiceTest::SetUp();
        skeleton = std::make_unique<sync::ChargingManagementExtendedSyncServiceSkeletonImpl>();
        skeleton->init();
        Init(skeleton.get());
        profiles = Subscribe<sync::ActiveChargingProfiles>(kActiveChargingProfilesEvent);
        estimates = Subscribe<sync::EstimatedTimesAndInfos>(kEstimatedTimesAndInfosEvent);
        timers = Subscribe<sync::NextChargingTimers>(kNextChargingTimersEvent);
        times = Subscribe<sync::PreferredChargingTimes>(kPreferredChargingTimesEvent);
    }
    void TearDown() override {
        // Stop precedes releasing the skeleton, and the drain follows it, so queued jobs have run
        // before the model singleton is reset for the next test.
        Stop();
        skeleton.reset();
        DrainQueue();
        sync_model::ChargingManagementExtendedSyncModel::Reset();
        VehicleServiceTest::TearDown();
    }

    template <typename T>
    std::shared_ptr<StampedRecorder<T>> Subscribe(std::uint16_t event) {
        // Shared between the test and the transport subscription, so samples keep arriving into a
        // live object.
        auto recorder = std::make_shared<StampedRecorder<T>>();
        transport->subscribe(Description::interface_name(), ac::com::runtime::Instance_id(kInstance), event, recorder);
        // Exactly one sample is expected here: the field's value sent on subscribing.
        EXPECT_TRUE(Eventually([&] { return recorder->Received() == 1; }));
        return recorder;
    }

    static sync_model::ActiveChargingProfileElement& Profile() {
        // Refers into the singleton model; the reference stays valid until Reset in TearDown.
        return *sync_model::ChargingManagementExtendedSyncModel::Instance()->GetActiveChargingProfile();
    }
    static sync_model::NextChargingTimerElement& Timer() {
        return *sync_model::ChargingManagementExtendedSyncModel::Instance()->GetNextChargingTimer();
    }

    /// One routing of an available profile: a single notification.
    static void RouteProfile(const std::vector<sync_model::PreferredChargingTimeElement>& preferred,
                             std::uint32_t target_soc = 80) {
        auto& profile = Profile();
        // The setters between BeginUpdate and FinishUpdate count as one change, so each call
        // causes one immediate publication and one re-publication.
        profile.BeginUpdate();
        profile.SetIsAvailable(true);
        profile.SetTargetSoc(target_soc);
        profile.SetPreferredChargingTimes(preferred);
        profile.FinishUpdate();
    }

    std::unique_ptr<sync::ChargingManagementExtendedSyncServiceSkeletonImpl> skeleton;
    std::shared_ptr<StampedRecorder<sync::ActiveChargingProfiles>> profiles;
    std::shared_ptr<StampedRecorder<sync::EstimatedTimesAndInfos>> estimates;
    std::shared_ptr<StampedRecorder<sync::NextChargingTimers>> timers;
    std::shared_ptr<StampedRecorder<sync::PreferredChargingTimes>> times;
};

// A profile that is gone leaves the vehicle no preferred window: the empty
// list, then the placeholder, once, as at a start.
TEST_F(SkeletonAdapterTest, WithoutAnActiveProfileNoPreferredTimesAndThePlaceholderArePublishedOnce) {
    RouteProfile({Time(23, true)});
    // Two samples: the immediate one and the re-publication, the latter carrying the window
    // activated.
    ASSERT_TRUE(Eventually([&] { return times->Published().size() == 2; }));
    ASSERT_TRUE(times->Published().back().value.front().isActivated.value());

    // A single setter outside an update bracket is one change on its own.
    Profile().SetIsAvailable(false);
    // Sleeping past the re-publish delay lets any second publication arrive; exactly one more of
    // each is expected, not two.
    std::this_thread::sleep_for(kRepublishDelay + milliseconds(150));
    const auto published = profiles->Published();
    const auto pct = times->Published();
    ASSERT_EQ(published.size(), 3U);
    ASSERT_EQ(pct.size(), 3U);
    // The placeholder is compared as a whole struct: id 1, targetSoc 1, the shown
    // maxChargeCurrent, every other field defaulted.
    sync::datatypes::DT_activeChargingProfiles_struct placeholder;
    placeholder.id = 1U;
    placeholder.targetSoc = 1U;
    placeholder.maxChargeCurrent =
        sync::datatypes::DT_ChargingManagementExtendedSync_activeChargingProfiles_maxChargeCurrent{2};
    EXPECT_EQ(published.back().value, sync::ActiveChargingProfiles{placeholder});
    EXPECT_TRUE(pct.back().value.empty());
    // The empty window list arrives no later than the placeholder profile.
    EXPECT_LE(pct.back().at, published.back().at);
}

TEST_F(SkeletonAdapterTest, PreferredTimesArePublishedNotActivatedThenActivated400msLater) {
    RouteProfile({Time(1, false), Time(2, true), Time(3, false)});
    ASSERT_TRUE(Eventually([&] { return profiles->Published().size() == 2; }));
    const auto pct = times->Published();
    const auto acp = profiles->Published();
    ASSERT_EQ(pct.size(), 2U);
    // Three windows, their ids 1 to 3 by position.
    ASSERT_EQ(pct[0].value.size(), 3U);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pct[0].value[i].id.value(), i + 1);
        // The first publication shows every window not activated; the second restores each as
        // routed, so only index 1 is activated.
        EXPECT_FALSE(pct[0].value[i].isActivated.value());
        EXPECT_EQ(pct[1].value[i].isActivated.value(), i == 1);
        EXPECT_EQ(pct[1].value[i].startHour.value(), i + 1);
        EXPECT_EQ(pct[1].value[i].endMinute.value(), 45U);
    }
    // The profile itself is identical in both publications; only the windows' activation differs.
    EXPECT_EQ(acp[0].value, acp[1].value);
    EXPECT_EQ(acp[0].value.front().id.value(), 1U);
    // The re-publication comes at least 400 ms after the first and within 800 ms.
    EXPECT_GE(Ms(pct[1].at - pct[0].at), 400);
    EXPECT_LT(Ms(pct[1].at - pct[0].at), 800);
    // In each pair, the windows arrive no later than the profile.
    EXPECT_LE(pct[0].at, acp[0].at);
    EXPECT_LE(pct[1].at, acp[1].at);
}

TEST_F(SkeletonAdapterTest, AProfileWithoutPreferredTimesIsPublishedTwice) {
    RouteProfile({});
    ASSERT_TRUE(Eventually([&] { return profiles->Published().size() == 2; }));
    const auto pct = times->Published();
    ASSERT_EQ(pct.size(), 2U);
    // An empty window list still gives both publications, each empty.
    EXPECT_TRUE(pct[0].value.empty());
    EXPECT_TRUE(pct[1].value.empty());
}

TEST_F(SkeletonAdapterTest, SwitchValuesAreMappedToTheWireEnumerations) {
    struct Case {
        SwitchValue max_charge_current;
        SwitchValue autounlock;
        std::uint32_t published_current;
        std::uint32_t published_autounlock;
    };
    // Expected wire values by row: current reduced gives 0, max gives 1, any other value 3;
    // autounlock onPermanent gives 1, onOnce gives 2, any other value 0.
    const Case cases[] = {
        {SwitchValue::reduced, SwitchValue::onPermanent, 0, 1},
        {SwitchValue::max, SwitchValue::onOnce, 1, 2},
        {SwitchValue::off, SwitchValue::max, 3, 0},
        {SwitchValue::onPermanent, SwitchValue::off, 3, 0},
        {SwitchValue::timerActive, SwitchValue::reduced, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.max_charge_current));
        // Taken before the change, so index `before` is the immediate publication this case
        // caused, not a later re-publication.
        const auto before = profiles->Published().size();
        auto& profile = Profile();
        profile.BeginUpdate();
        profile.SetIsAvailable(true);
        profile.SetMaxChargeCurrent(c.max_charge_current);
        profile.SetAutounlockAc(c.autounlock);
        profile.SetAutounlockDc(c.autounlock);
        profile.FinishUpdate();
        ASSERT_TRUE(Eventually([&] { return profiles->Published().size() > before; }));
        const auto entry = profiles->Published()[before].value.front();
        // Both autounlock fields get the same input and must map alike.
        EXPECT_EQ(static_cast<std::uint32_t>(entry.maxChargeCurrent.value()), c.published_current);
        EXPECT_EQ(static_cast<std::uint32_t>(entry.autounlockAc.value()), c.published_autounlock);
        EXPECT_EQ(static_cast<std::uint32_t>(entry.autounlockDc.value()), c.published_autounlock);
    }
}

TEST_F(SkeletonAdapterTest, TheNextTimerIsPublishedOnceOrActivated400msLater) {
    // A timer that is not activated is published once and never re-published, as the count after
    // the delay confirms.
    Timer().SetIsActivated(false);
    ASSERT_TRUE(Eventually([&] { return timers->Published().size() == 1; }));
    std::this_thread::sleep_for(kRepublishDelay + milliseconds(100));
    ASSERT_EQ(timers->Published().size(), 1U);
    EXPECT_FALSE(timers->Published()[0].value.front().isActivated.value());

    auto& timer = Timer();
    timer.BeginUpdate();
    timer.SetIsActivated(true);
    timer.SetNextChargingTimerHour(7);
    timer.FinishUpdate();
    // The activated change gives two more: first shown not activated, then activated at least 400
    // ms later.
    ASSERT_TRUE(Eventually([&] { return timers->Published().size() == 3; }));
    const auto published = timers->Published();
    EXPECT_FALSE(published[1].value.front().isActivated.value());
    EXPECT_TRUE(published[2].value.front().isActivated.value());
    EXPECT_EQ(published[2].value.front().nextChargingTimerHour.value(), 7U);
    EXPECT_EQ(published[2].value.front().id.value(), 1U);
    EXPECT_GE(Ms(published[2].at - published[1].at), 400);
}

/// The targetSoc of each active profile published.
std::vector<std::uint32_t> Socs(const StampedRecorder<sync::ActiveChargingProfiles>& recorder) {
    // front() is read from every sample, so every published profile list must hold at least one
    // entry.
    std::vector<std::uint32_t> socs;
    for (const auto& sample : recorder.Published()) {
        socs.push_back(sample.value.front().targetSoc.value());
    }
    return socs;
}

// Three changes 0 or 100 ms apart: each is published at once, and only the
// third is re-published, 400 ms after it; a re-publication that a newer
// change supersedes publishes nothing, so the vehicle never goes back to an
// older value.
TEST_F(SkeletonAdapterTest, ASupersededRepublicationPublishesNothing) {
    // Gap 0 sends all three changes back to back; gap 100 spaces them about 100 ms apart.
    for (const milliseconds gap : {milliseconds(0), milliseconds(100)}) {
        SCOPED_TRACE(gap.count());
        const auto before = profiles->Published().size();
        const auto times_before = times->Published().size();
        const auto start = Clock::now();
        for (std::uint32_t soc : {10U, 20U, 30U}) {
            RouteProfile({Time(soc / 10, true)}, soc);
            // After soc 10 the thread sleeps until start + 100 ms, after 20 until start + 200, so
            // with gap 100 the changes land at about 0, 100 and 200 ms.
            std::this_thread::sleep_until(start + gap * static_cast<int>(soc / 10));
        }
        // Three immediate publications plus the single re-publication of 30.
        ASSERT_TRUE(Eventually([&] { return profiles->Published().size() == before + 4; }, milliseconds(3000)));
        // The extra wait proves that no late re-publication of 10 or 20 follows.
        std::this_thread::sleep_for(kRepublishDelay + milliseconds(100));
        const auto published = profiles->Published();
        ASSERT_EQ(published.size(), before + 4);
        const auto socs = Socs(*profiles);
        EXPECT_EQ(std::vector<std::uint32_t>(socs.begin() + static_cast<long>(before), socs.end()),
                  (std::vector<std::uint32_t>{10, 20, 30, 30}));
        // Index before + 2 is the immediate 30; the last sample is its re-publication.
        EXPECT_GE(Ms(published.back().at - published[before + 2].at), 400);
        const auto pct = times->Published();
        // The windows follow the same count, and the last one is soc 30's window, hour 3,
        // activated.
        ASSERT_EQ(pct.size(), times_before + 4);
        EXPECT_EQ(pct.back().value.front().startHour.value(), 3U);
        EXPECT_TRUE(pct.back().value.front().isActivated.value());
    }
}

// Changes at random moments: what the vehicle is sent follows the changes
// in their order, never back to an earlier one, and ends with the last
// change re-published.
TEST_F(SkeletonAdapterTest, PublicationsFollowTheChangesInTheirOrder) {
    // A fixed seed keeps the random gaps the same on every run.
    std::mt19937 random(62);
    std::uniform_int_distribution<int> gap_ms(0, 150);
    constexpr std::uint32_t kChanges = 10;
    for (std::uint32_t soc = 1; soc <= kChanges; ++soc) {
        // The soc and the start hour both count 1 to 10, and even changes are routed activated, so
        // 10 ends activated.
        RouteProfile({Time(soc, soc % 2 == 0)}, soc);
        std::this_thread::sleep_for(milliseconds(gap_ms(random)));
    }
    ASSERT_TRUE(Eventually(
        [&] {
            const auto socs = Socs(*profiles);
            // Ten appears twice once both its immediate publication and its re-publication have
            // arrived.
            return std::count(socs.begin(), socs.end(), kChanges) == 2;
        },
        milliseconds(3000)));
    std::this_thread::sleep_for(kRepublishDelay + milliseconds(100));
    const auto socs = Socs(*profiles);
    // Sorted rather than strictly increasing, since a value may appear both immediately and
    // re-published; any step back would break the order.
    EXPECT_TRUE(std::is_sorted(socs.begin(), socs.end())) << ::testing::PrintToString(socs);
    EXPECT_EQ(socs.back(), kChanges);
    const auto pct = times->Published();
    ASSERT_FALSE(pct.empty());
    std::vector<std::uint32_t> hours;
    for (const auto& sample : pct) {
        hours.push_back(sample.value.front().startHour.value());
    }
    EXPECT_TRUE(std::is_sorted(hours.begin(), hours.end())) << ::testing::PrintToString(hours);
    EXPECT_TRUE(pct.back().value.front().isActivated.value());
}

// Losing the active profile 100 ms after a change is a change like any
// other: the re-publication still pending for the profile before never
// follows the placeholder. The profile that comes next is re-published last,
// so waiting for that is waiting for everything the first one could have
// published.
TEST_F(SkeletonAdapterTest, ThePlaceholderSupersedesAPendingRepublication) {
    // Timeline: soc 50 at 0 ms, the profile lost at 100 ms (the placeholder, soc 1), then soc 60
    // at once.
    const auto start = Clock::now();
    RouteProfile({Time(1, true)}, 50);
    std::this_thread::sleep_until(start + milliseconds(100));
    Profile().SetIsAvailable(false);
    RouteProfile({Time(2, true)}, 60);
    ASSERT_TRUE(Eventually(
        [&] {
            const auto published = Socs(*profiles);
            return std::count(published.begin(), published.end(), 60U) == 2;
        },
        milliseconds(3000)));
    // 50's re-publication never comes: the placeholder and 60 superseded it.
    EXPECT_EQ(Socs(*profiles), (std::vector<std::uint32_t>{50, 1, 60, 60}));
    const auto pct = times->Published();
    ASSERT_EQ(pct.size(), 4U);
    // The second window publication is the empty list sent with the placeholder.
    EXPECT_TRUE(pct[1].value.empty());
}

// Stopping while re-publications wait ends them at once; none reaches the
// skeleton once it is gone.
TEST_F(SkeletonAdapterTest, AShutdownDuringPendingPublicationsEndsThemWithoutPublishing) {
    RouteProfile({Time(1, true)});
    RouteProfile({Time(2, true)});
    auto& timer = Timer();
    timer.BeginUpdate();
    timer.SetIsActivated(true);
    timer.FinishUpdate();
    // Waits for the timer's immediate publication, so its re-publication is now pending along with
    // the profiles'.
    ASSERT_TRUE(Eventually([&] { return timers->Published().size() == 1; }));
    const auto start = Clock::now();
    Stop();
    skeleton.reset();
    // Stopping and releasing take under 400 ms, so the pending waits are cut short, not waited
    // out.
    EXPECT_LT(Ms(Clock::now() - start), 400);
    // Twice the delay covers every re-publication that was pending.
    std::this_thread::sleep_for(kRepublishDelay * 2 + milliseconds(100));
    // Only the two immediate profile publications; neither re-publication came.
    EXPECT_EQ(profiles->Published().size(), 2U);
    EXPECT_EQ(timers->Published().size(), 1U);
    // Changes after the stop publish nothing and start nothing.
    RouteProfile({});
    EXPECT_EQ(profiles->Published().size(), 2U);
}

// A peer's set call on the estimates field: the skeleton publishes an echo, then the written list,
// and applies the first entry to the model.
TEST_F(SkeletonAdapterTest, ThePeersSetIsEchoedThenApplied) {
    sync::datatypes::DT_estimatedTimesAndInfos_struct first;
    first.id = 7U;
    first.isExternalServiceAvailable = true;
    first.estimatedStartTimeHour = 5U;
    first.targetReachable =
        sync::datatypes::DT_ChargingManagementExtendedSync_estimatedTimesAndInfos_targetReachable{5};
    sync::datatypes::DT_estimatedTimesAndInfos_struct second;
    second.id = 8U;
    second.estimatedStartTimeHour = 9U;
    // Two entries, the second differing in id and start hour.
    const sync::EstimatedTimesAndInfos written{first, second};

    auto& element = *sync_model::ChargingManagementExtendedSyncModel::Instance()->GetEstimatedTimesAndInfos();
    // Values already in the model, to show which ones the set replaces and which it keeps.
    element.SetTargetReachable(TargetReachable::reachable);
    element.SetEstimatedFinishTimeHour(11);
    zul::com_testing::Test_client client(Description::interface_name(), kInstance, transport);
    const auto reply = client.call(kSetEstimatedTimesAndInfos, zul::com_testing::Encode(written));
    ASSERT_EQ(reply.kind, ac::com::runtime::Reply::Kind::ok);
    // The echo and the written list.
    ASSERT_TRUE(Eventually([&] { return estimates->Published().size() == 2; }));
    // Drains so that the model changes queued by the set have run before the element is read.
    DrainQueue();

    auto echo = first;
    // The echo is a one-entry list: the written first entry with its id set to 1.
    echo.id = 1U;
    const auto published = estimates->Published();
    EXPECT_EQ(published[0].value, sync::EstimatedTimesAndInfos{echo});
    EXPECT_EQ(published[1].value, written);
    EXPECT_TRUE(element.IsExternalServiceAvailable());
    EXPECT_EQ(element.GetEstimatedStartTimeHour(), 5U);
    // The written targetReachable replaces the preset reachable and reads back as calculating.
    EXPECT_EQ(element.GetTargetReachable(), TargetReachable::calculating);
    EXPECT_EQ(element.GetEstimatedFinishTimeHour(), 11U);  // absent: kept
    EXPECT_TRUE(log.Contains(plom::text::kEstimatedTimesReceived));
}

}  // namespace
}  // namespace skeleton_adapter
}  // namespace someip
}  // namespace adapter
