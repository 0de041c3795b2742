/*
 * Tests how the smart-charging statistic feed fills a charging history entry, in two ways. The two
 * filler functions are called directly on one shared entry, step after step, so a refused value
 * shows up as the value the step before left. The whole path is also driven through a fake
 * provider, the adapter and the shared queue into a session recorder, whose history the statistic
 * model shows. The fixture sets the time model and creates the recorder on the worker, and it
 * clears the recorder source before destroying the recorder.
 */
#include "Adapter/someip/usercode/Proxy/proxy_smart_charging_statistic_sync_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_smart_charging_statistic_sync_impl.h"
#include "BasicFunctions/ecs/ecs.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "BasicFunctions/time_model/time_model.h"
#include "com/testing/fake_provider.h"
#include "support/vehicle_service_fixture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace plom {
namespace services {
namespace SmartChargingStatisticSync {
namespace {

using basic_functions::smart_charging_statistic_model::SmartChargingStatisticModel;
using qel::services::smartchargingstatisticsync::datatypes::
    DT_SmartChargingStatisticSync_chargingCoreInformations_chargingType;
using Property = ChargingHistorieElement::Property;

// Event ids the fake provider publishes on: CoreInformation vectors go on the first,
// ExtendedInformation vectors on the second.
constexpr std::uint16_t kCoreEvent = 0;
constexpr std::uint16_t kExtendedEvent = 1;
// Unix seconds given to the time model in SetUp, so that the model holds a valid time while
// sessions are recorded.
constexpr std::int64_t kMarch1st10am = 1709287200;  // s

// An empty optional leaves that field unset, and the filler then has nothing to take, so the entry
// keeps its old value.
CoreInformation Core(std::optional<std::uint32_t> type, std::optional<std::uint32_t> battery,
                     std::optional<std::uint32_t> comfort) {
    CoreInformation information;
    if (type) {
        information.chargingType = DT_SmartChargingStatisticSync_chargingCoreInformations_chargingType{*type};
    }
    if (battery) {
        information.chargingBatteryEnergy = *battery;
    }
    if (comfort) {
        information.chargingComfortEnergy = *comfort;
    }
    return information;
}

ExtendedInformation Soc(std::optional<std::uint32_t> soc) {
    ExtendedInformation information;
    if (soc) {
        information.currentSoc = *soc;
    }
    return information;
}

TEST(StatisticFillers, CoreInformationKeepsWhatTheEntryRefuses) {
    struct Step {
        const char* name;
        CoreInformation information;
        int type;
        std::int64_t battery;
        std::int64_t comfort;
    };
    // The steps run in order on one entry, so a refused value shows the previous step's value.
    // Battery 201 after 10 still shows 10. Type 256 or 265 after 255 still shows 255, so a type
    // that is too large is refused whole, not cut to its low byte.
    const Step steps[] = {
        {"all three", Core(2, 10, 5), 2, 10, 5},
        {"battery above 200", Core(std::nullopt, 201, std::nullopt), 2, 10, 5},
        {"comfort above 200", Core(std::nullopt, std::nullopt, 201), 2, 10, 5},
        {"largest energies", Core(std::nullopt, 200, 200), 2, 200, 200},
        {"smallest energies", Core(std::nullopt, 0, 0), 2, 0, 0},
        {"type beyond the table", Core(9, std::nullopt, std::nullopt), 9, 0, 0},
        {"largest byte", Core(255, std::nullopt, std::nullopt), 255, 0, 0},
        {"256", Core(256, std::nullopt, std::nullopt), 255, 0, 0},
        {"265, 9 in its low byte", Core(265, std::nullopt, std::nullopt), 255, 0, 0},
        {"largest wire number", Core(0xFFFFFFFF, std::nullopt, std::nullopt), 255, 0, 0},
        {"none of the three", Core(std::nullopt, std::nullopt, std::nullopt), 255, 0, 0},
    };
    ChargingHistorieElement entry("entry");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        FillCoreInformation(step.information, entry);
        EXPECT_EQ(static_cast<int>(entry.GetChargingType()), step.type);
        EXPECT_EQ(entry.GetChargingBatteryEnergy(), step.battery);
        EXPECT_EQ(entry.GetChargingComfortEnergy(), step.comfort);
    }
    // The last step set nothing, yet the type stays marked as set from the earlier steps.
    EXPECT_TRUE(entry.IsPropertySet(Property::chargingType));
}

TEST(StatisticFillers, StartSocTakesTheFirstAcceptedStateOfCharge) {
    struct Step {
        std::optional<std::uint32_t> soc;
        std::optional<std::int64_t> start;
        std::optional<std::int64_t> end;
    };
    // The steps run in order on one entry. 101 before any accepted value sets neither field. 40
    // sets both startSoc and endSoc. Later values in 0..100 (45, 100, 0) move only endSoc, and 101
    // leaves both fields as they were.
    const Step steps[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {101, std::nullopt, std::nullopt},
        {40, 40, 40},
        {45, 40, 45},
        {101, 40, 45},
        {100, 40, 100},
        {0, 40, 0},
    };
    ChargingHistorieElement entry("entry");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.soc ? static_cast<int>(*step.soc) : -1);
        FillStateOfCharge(Soc(step.soc), entry);
        // ASSERT stops the test before a getter is read for a property that is unset.
        ASSERT_EQ(entry.IsPropertySet(Property::startSoc), step.start.has_value());
        ASSERT_EQ(entry.IsPropertySet(Property::endSoc), step.end.has_value());
        if (step.start) {
            EXPECT_EQ(entry.GetStartSoc(), *step.start);
            EXPECT_EQ(entry.GetEndSoc(), *step.end);
        }
    }
}

// A session resumed with its startSoc set keeps it.
TEST(StatisticFillers, AStartSocAlreadySetStays) {
    ChargingHistorieElement entry("entry");
    entry.SetStartSoc(20);
    FillStateOfCharge(Soc(60), entry);
    EXPECT_EQ(entry.GetStartSoc(), 20);
    EXPECT_EQ(entry.GetEndSoc(), 60);
}

/// The feed reaches a session recorder through the adapter and the shared
/// queue; the time model holds a valid time.
class StatisticFeedTest : public test_support::VehicleServiceTest {
protected:
    void SetUp() override {
        VehicleServiceTest::SetUp();
        SmartChargingStatisticModel::Reset();
        // The time and the recorder are both set up on the worker, which is where feed jobs later
        // read them.
        OnWorker([this] {
            basic_functions::time_model::TimeModel::Instance().GetTime()->SetUnix(kMarch1st10am);
            recorder = std::make_unique<basic_functions::ecs::ECS>(nullptr);
        });
        // Jobs ask this source for the recorder when they run, so a test can replace it with null.
        SetRecorderSource([this] { return recorder.get(); });
        provider = OfferAndBind(qel::services::smartchargingstatisticsync::SmartChargingStatisticSync::interface_name(),
                                adapter);
    }
    // The adapter is stopped and the queue drained first, so no job is left to ask the source. The
    // source is cleared before the recorder is destroyed.
    void TearDown() override {
        adapter.Stop();
        DrainQueue();
        SetRecorderSource(nullptr);
        OnWorker([this] { recorder.reset(); });
        VehicleServiceTest::TearDown();
    }

    void Plug(bool connected) {
        OnWorker([this, connected] { recorder->SetIsPlugConnected(connected); });
    }

    template <typename T>
    void Send(std::uint16_t event, const std::vector<T>& value) {
        SetFieldAndWait(*provider, event, value);
    }

    /// What the statistic model shows of its only history.
    struct Shown {
        int type;
        std::int64_t battery, comfort, sum, start, end;
        bool operator==(const Shown& o) const {
            return type == o.type && battery == o.battery && comfort == o.comfort && sum == o.sum && start == o.start &&
                   end == o.end;
        }
    };
    // Expects exactly one history. The returned values come from the last element visited, and
    // they are all zero if none was found.
    static Shown History() {
        Shown shown{};
        int count = 0;
        OnWorker([&] {
            SmartChargingStatisticModel::Instance()->EachElement<ChargingHistorieElement>(
                [&](const ChargingHistorieElement& h) {
                    ++count;
                    shown = {static_cast<int>(h.GetChargingType()),
                             h.GetChargingBatteryEnergy(),
                             h.GetChargingComfortEnergy(),
                             h.GetChargingEnergySum(),
                             h.GetStartSoc(),
                             h.GetEndSoc()};
                });
        });
        EXPECT_EQ(count, 1);
        return shown;
    }

    std::unique_ptr<basic_functions::ecs::ECS> recorder;
    std::unique_ptr<zul::com_testing::Fake_provider> provider;
    SmartChargingStatisticSyncServiceProxyImpl adapter;
};

TEST_F(StatisticFeedTest, TheRunningSessionShowsTheFeedAtEachPublication) {
    Plug(true);
    // Only the first entry of each vector is taken: the history later shows type 2 with energies
    // 10 and 5, not type 1 with 100 and 100.
    Send(kCoreEvent, std::vector<CoreInformation>{Core(2, 10, 5), Core(1, 100, 100)});
    EXPECT_EQ(History(), (Shown{0, 0, 0, 0, 0, 0}));  // nothing published before an endSoc
    Send(kExtendedEvent, std::vector<ExtendedInformation>{Soc(40), Soc(90)});
    // The sum is battery plus comfort, 10 + 5 = 15. The first accepted state of charge, 40, sets
    // both startSoc and endSoc.
    EXPECT_EQ(History(), (Shown{2, 10, 5, 15, 40, 40}));
    Send(kCoreEvent, std::vector<CoreInformation>{Core(std::nullopt, 201, 20)});
    Send(kExtendedEvent, std::vector<ExtendedInformation>{Soc(44)});
    EXPECT_EQ(History(), (Shown{2, 10, 5, 15, 40, 40}));  // risen by 4 only
    Send(kExtendedEvent, std::vector<ExtendedInformation>{Soc(45)});
    // Battery 201 was refused and 10 stays. The comfort value 20 shows only now, with endSoc at
    // 45, giving a sum of 10 + 20 = 30.
    EXPECT_EQ(History(), (Shown{2, 10, 20, 30, 40, 45}));
}

TEST_F(StatisticFeedTest, NothingChangesWithoutARunningSession) {
    Plug(true);
    // After unplugging, the core data and the state of charge 80 reach no session, so the history
    // keeps the 40 recorded while the plug was connected.
    Send(kExtendedEvent, std::vector<ExtendedInformation>{Soc(40)});
    Plug(false);
    Send(kCoreEvent, std::vector<CoreInformation>{Core(2, 10, 5)});
    Send(kExtendedEvent, std::vector<ExtendedInformation>{Soc(80)});
    EXPECT_EQ(History(), (Shown{0, 0, 0, 0, 40, 40}));
}

TEST_F(StatisticFeedTest, AJobFindingNoRecorderDoesNothing) {
    Plug(true);
    // The job that runs for the feed gets null from the source, so the history stays at all zeros.
    SetRecorderSource(nullptr);
    Send(kExtendedEvent, std::vector<ExtendedInformation>{Soc(40)});
    EXPECT_EQ(History(), (Shown{0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace SmartChargingStatisticSync
}  // namespace services
}  // namespace plom
