// The Positioning, Time, SmartChargingStatisticSync, DisplaySpeed and
// UnitMaster adapters: their log lines and field Set wrappers.

#include "Adapter/someip/generated/Proxy/proxy_display_speed_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_positioning_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_smart_charging_statistic_sync_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_time_impl.h"
#include "Adapter/someip/generated/Proxy/proxy_unit_master_impl.h"
#include "com/testing/fake_provider.h"
#include "support/vehicle_service_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace plom {
namespace services {
namespace {

using test_support::Eventually;

// Binds the generated vehicle proxy adapters to fake providers and checks their log lines and
// field Set calls; each provider is kept in `providers`, so it lives as long as the fixture and
// the most recently bound one stays reachable.
class VehicleAdaptersTest : public test_support::VehicleServiceTest {
protected:
    /// Offers the adapter's service, then starts the adapter and waits until it is bound.
    template <typename Adapter>
    std::unique_ptr<Adapter> Bound(const char* service) {
        auto adapter = std::make_unique<Adapter>();
        // The provider is stored rather than returned, so ExpectSet can reach the provider of the
        // adapter bound last through providers.back().
        providers.push_back(OfferAndBind(service, *adapter));
        return adapter;
    }

    /// The messages of one adapter, in the order the pattern writes them.
    void ExpectLifeLog(const std::string& class_name, const std::string& service_name) {
        const std::vector<std::string> expected = {
            class_name + " object address",
            "enter " + class_name + " init()",
            class_name + " - Callback triggered !",
            "Instance 1 is available",
            "ZUL__OBRA1_Sys_Rudureve_01 subscribes to Service_" + service_name,
        };
        // `next` is the index of the next expected message, so this is an ordered subsequence
        // search: unrelated lines in between are ignored, and a message counts only after all
        // earlier ones were found. For example, if "Instance 1 is available" never appears, `next`
        // stops at 3 and the failure names that message.
        std::size_t next = 0;
        for (const auto& text : log.Texts()) {
            if (next < expected.size() && text.find(expected[next]) != std::string::npos) {
                ++next;
            }
        }
        EXPECT_EQ(next, expected.size()) << class_name
                                         << " stops before: " << (next < expected.size() ? expected[next] : "");
        // Clearing the log keeps the next adapter's check from being satisfied by this adapter's
        // lines.
        log.Clear();
    }

    /// The wrapper's message and the value at the provider's Set method.
    template <typename Value>
    void ExpectSet(const std::function<void(const Value&)>& wrapper, std::uint16_t set_method,
                   const std::string& message) {
        // The same value goes to the wrapper and to the local Encode, so the byte comparison shows
        // that the wrapper forwards it unchanged.
        const Value value(2);
        wrapper(value);
        EXPECT_TRUE(log.Contains(message)) << message;
        // The request reaches the provider asynchronously, so it is awaited before being read;
        // exactly one request must then be recorded at `set_method` on the last bound provider.
        EXPECT_TRUE(Eventually([&] { return !providers.back()->requests(set_method).empty(); })) << message;
        const auto requests = providers.back()->requests(set_method);
        ASSERT_EQ(requests.size(), 1U) << message;
        EXPECT_EQ(requests.front(), zul::com_testing::Encode(value)) << message;
    }

    std::vector<std::unique_ptr<zul::com_testing::Fake_provider>> providers;
};

// Each adapter is bound and checked before the next one, and ExpectLifeLog clears the log, so each
// expectation sees only its own adapter's lines.
TEST_F(VehicleAdaptersTest, EachAdapterLogsItsLifeUnderItsOwnNames) {
    auto positioning =
        Bound<Positioning::PositioningServiceProxyImpl>(qel::services::positioning::Positioning::interface_name());
    ExpectLifeLog("PositioningServiceProxyImpl", "Positioning");
    auto time = Bound<Time::TimeServiceProxyImpl>(qel::services::time::Time::interface_name());
    ExpectLifeLog("TimeServiceProxyImpl", "Time");
    auto statistic = Bound<SmartChargingStatisticSync::SmartChargingStatisticSyncServiceProxyImpl>(
        qel::services::smartchargingstatisticsync::SmartChargingStatisticSync::interface_name());
    ExpectLifeLog("SmartChargingStatisticSyncServiceProxyImpl", "SmartChargingStatisticSync");
    auto speed =
        Bound<DisplaySpeed::DisplaySpeedServiceProxyImpl>(qel::services::displayspeed::DisplaySpeed::interface_name());
    ExpectLifeLog("DisplaySpeedServiceProxyImpl", "DisplaySpeed");
    auto units = Bound<UnitMaster::UnitMasterServiceProxyImpl>(qel::services::unitmaster::UnitMaster::interface_name());
    ExpectLifeLog("UnitMasterServiceProxyImpl", "UnitMaster");
}

// The numeric argument of each ExpectSet is the method id at which that field's Set request must
// be recorded; it differs per field and per service.
TEST_F(VehicleAdaptersTest, SetWrappersSendTheValueAndLog) {
    auto time = Bound<Time::TimeServiceProxyImpl>(qel::services::time::Time::interface_name());
    using TimeProxy = Time::Proxy::Description;
    ExpectSet<TimeProxy::timeSettings::value_type>([&](const auto& v) { time->SettimeSettingsVector(v); }, 1,
                                                   "TimeServiceProxyImpl set timeSettings ");
    ExpectSet<TimeProxy::times::value_type>([&](const auto& v) { time->SettimesVector(v); }, 3,
                                            "TimeServiceProxyImpl set times ");

    // ExpectSet reads providers.back(), so each adapter's Set checks must come after its Bound
    // call and before the next adapter is bound.
    auto statistic = Bound<SmartChargingStatisticSync::SmartChargingStatisticSyncServiceProxyImpl>(
        qel::services::smartchargingstatisticsync::SmartChargingStatisticSync::interface_name());
    using StatisticProxy = SmartChargingStatisticSync::Proxy::Description;
    ExpectSet<StatisticProxy::chargingCoreInformations::value_type>(
        [&](const auto& v) { statistic->SetchargingCoreInformationsVector(v); }, 1,
        "SmartChargingStatisticSyncServiceProxyImpl set chargingCoreInformations ");
    ExpectSet<StatisticProxy::chargingExtendedInformations::value_type>(
        [&](const auto& v) { statistic->SetchargingExtendedInformationsVector(v); }, 3,
        "SmartChargingStatisticSyncServiceProxyImpl set chargingExtendedInformations ");

    auto speed =
        Bound<DisplaySpeed::DisplaySpeedServiceProxyImpl>(qel::services::displayspeed::DisplaySpeed::interface_name());
    ExpectSet<DisplaySpeed::Proxy::Description::speedWarnings::value_type>(
        [&](const auto& v) { speed->SetspeedWarningsVector(v); }, 2, "DisplaySpeedServiceProxyImpl set speedWarnings ");

    auto units = Bound<UnitMaster::UnitMasterServiceProxyImpl>(qel::services::unitmaster::UnitMaster::interface_name());
    ExpectSet<UnitMaster::Proxy::Description::units::value_type>([&](const auto& v) { units->SetunitsVector(v); }, 1,
                                                                 "UnitMasterServiceProxyImpl set units ");
}

}  // namespace
}  // namespace services
}  // namespace plom
