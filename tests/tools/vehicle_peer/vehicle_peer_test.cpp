#include "vehicle_peer/vehicle_peer.h"

#include "Adapter/diag/diagnose_service.h"
#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/generated/interfaces/displayspeed/description.h"
#include "Adapter/someip/generated/interfaces/positioning/description.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/description.h"
#include "Adapter/someip/generated/interfaces/time/description.h"
#include "Adapter/someip/generated/interfaces/unitmaster/description.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "com/runtime/component_singleton.h"
#include "com/testing/fake_provider.h"
#include "com/testing/test_client.h"
#include "posix/named_thread.h"
#include "support/log_capture.h"
#include "support/named_async.h"
#include "tools/vehicle_peer/recording_output.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zul {
namespace vehicle_peer {
namespace {

namespace generated = qel::services;
namespace cmc = qel::services::chargingmanagementcore::datatypes;
namespace scs = qel::services::smartchargingstatisticsync::datatypes;
namespace sync = qel::services::chargingmanagementextendedsync::datatypes;
namespace ddd = qel::services::diagnosticdatadistribution;
using ac::com::runtime::Payload;
using com_testing::Encode;

constexpr const char* kSyncInstance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";

/// Keeps the bytes of every sample of one event.
class Raw_samples final : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload& sample) override {
        std::lock_guard<std::mutex> lock(mutex);
        samples.push_back(sample);
    }
    std::vector<Payload> Samples() {
        std::lock_guard<std::mutex> lock(mutex);
        return samples;
    }

    std::mutex mutex;
    std::vector<Payload> samples;
};

class VehiclePeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::InitTestLogger(ara::log::LogLevel::kVerbose);
        transport = std::make_shared<ac::com::runtime::In_process_transport>();
        ac::com::runtime::Component_singleton::set_transport(transport);
        peer = std::make_unique<Vehicle_peer>(transport, output, std::chrono::milliseconds(2000));
        peer->Offer();
    }
    void TearDown() override { peer.reset(); }

    /// Subscribes like the application does and returns what arrives.
    std::shared_ptr<Raw_samples> Subscribe(const char* service, std::uint16_t event) {
        auto samples = std::make_shared<Raw_samples>();
        subscriptions.push_back(transport->subscribe(service, eb::com::runtime::Instance_id("1"), event, samples));
        return samples;
    }

    /// The last bytes `command` makes the peer send on `event` of `service`.
    Payload Sent(const std::string& command, const char* service, std::uint16_t event) {
        auto samples = Subscribe(service, event);
        const auto outcome = peer->Execute(command);
        EXPECT_EQ(outcome.error, "");
        const auto all = samples->Samples();
        return all.empty() ? Payload{} : all.back();
    }

    std::string Error(const std::string& command) { return peer->Execute(command).error; }

    test_support::LogCapture log;
    std::shared_ptr<ac::com::runtime::In_process_transport> transport;
    std::shared_ptr<Recording_output> output = std::make_shared<Recording_output>();
    std::unique_ptr<Vehicle_peer> peer;
    std::vector<std::uint64_t> subscriptions;
};

template <typename Record>
Payload One(const Record& record) {
    return Encode(std::vector<Record>{record});
}

// Each command sends the field it names as a list of one entry, with the
// members it gives and nothing else.
TEST_F(VehiclePeerTest, CommandsSendTheirFieldsAsTheApplicationReadsThem) {
    struct Case {
        const char* command;
        const char* service;
        std::uint16_t event;
        Payload expected;
    };
    cmc::DT_chargingPlugs_struct plugged;
    plugged.plugConnectionState = cmc::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{1};
    scs::DT_chargingExtendedInformations_struct soc;
    soc.currentSoc = 40U;
    scs::DT_chargingCoreInformations_struct energy;
    energy.chargingType = scs::DT_SmartChargingStatisticSync_chargingCoreInformations_chargingType{2};
    energy.chargingBatteryEnergy = 10U;
    energy.chargingComfortEnergy = 2U;
    generated::time::datatypes::DT_times_struct time;
    time.type = generated::time::datatypes::DT_Time_times_type{1};
    time.timeZoneOffset = std::string("00:00:00+01:00");
    time.unixTime = std::uint64_t{1767261600};
    generated::positioning::datatypes::DT_positions_struct position;
    position.latitude = 48.25;
    position.longitude = -11.5;
    position.accuracy = 12.5F;
    generated::displayspeed::datatypes::DT_speeds_struct speed;
    speed.value1 = 50.5F;
    speed.unit = generated::displayspeed::datatypes::DT_DisplaySpeed_speeds_unit{2};
    generated::unitmaster::datatypes::DT_units_struct units;
    units.distanceUnit = generated::unitmaster::datatypes::DT_UnitMaster_units_distanceUnit{1};
    units.speedUnitConfiguration = generated::unitmaster::datatypes::speedUnit_list{
        generated::unitmaster::datatypes::DT_UnitMaster_units_speedUnitConfiguration{1},
        generated::unitmaster::datatypes::DT_UnitMaster_units_speedUnitConfiguration{3}};
    cmc::DT_views_struct view;
    view.type = cmc::DT_ChargingManagementCore_views_type{0xFFFFFFFF};
    view.visibility = cmc::DT_ChargingManagementCore_views_visibility{7};

    const char* core = generated::chargingmanagementcore::ChargingManagementCore::interface_name();
    const char* statistic = generated::smartchargingstatisticsync::SmartChargingStatisticSync::interface_name();
    const Case cases[] = {
        {"plug in", core, 0, One(plugged)},
        {"soc 40", statistic, 1, One(soc)},
        {"energy 10 2 2", statistic, 0, One(energy)},
        {"time 1767261600 00:00:00+01:00", generated::time::Time::interface_name(), 1, One(time)},
        {"position 48.25 -11.5 12.5", generated::positioning::Positioning::interface_name(), 1, One(position)},
        {"speed 50.5 2", generated::displayspeed::DisplaySpeed::interface_name(), 2, One(speed)},
        {"units distanceUnit=1 speedUnitConfiguration=1,3", generated::unitmaster::UnitMaster::interface_name(), 0,
         One(units)},
        {"set views type=0xFFFFFFFF visibility=7", core, 12, One(view)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Sent(c.command, c.service, c.event), c.expected);
    }
}

// "entries" sends a field as a list: several entries, none, or entries
// with members left out; "set" then goes on from the first entry alone.
TEST_F(VehiclePeerTest, EntriesSendAFieldAsTheListTheyGive) {
    namespace positioning = generated::positioning::datatypes;
    const char* core = generated::chargingmanagementcore::ChargingManagementCore::interface_name();
    const char* positions = generated::positioning::Positioning::interface_name();
    const auto plug = [](std::uint32_t state) {
        cmc::DT_chargingPlugs_struct entry;
        entry.plugConnectionState = cmc::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{state};
        return entry;
    };
    positioning::DT_positions_struct no_accuracy;
    no_accuracy.latitude = 48.1;
    no_accuracy.longitude = 11.5;
    positioning::DT_positions_struct complete = no_accuracy;
    complete.accuracy = 5.0F;
    positioning::DT_positions_struct latitude;
    latitude.latitude = 48.1;
    struct Case {
        const char* command;
        const char* service;
        std::uint16_t event;
        Payload expected;
    };
    const Case cases[] = {
        {"entries chargingPlugs plugConnectionState=0 / plugConnectionState=1", core, 0,
         Encode(std::vector<cmc::DT_chargingPlugs_struct>{plug(0), plug(1)})},
        {"entries chargingPlugs", core, 0, Encode(std::vector<cmc::DT_chargingPlugs_struct>{})},
        {"entries chargingPlugs - / - # two entries, no members", core, 0,
         Encode(std::vector<cmc::DT_chargingPlugs_struct>(2))},
        {"entries positions latitude=48.1 longitude=11.5 / latitude=48.1 longitude=11.5 accuracy=5", positions, 1,
         Encode(std::vector<positioning::DT_positions_struct>{no_accuracy, complete})},
        {"entries positions - / accuracy=5 latitude=48.1 longitude=11.5", positions, 1,
         Encode(std::vector<positioning::DT_positions_struct>{{}, complete})},
        {"set positions latitude=48.1", positions, 1, One(latitude)},
        {"entries chargingPlugs plugConnectionState=0 / plugConnectionState=1", core, 0,
         Encode(std::vector<cmc::DT_chargingPlugs_struct>{plug(0), plug(1)})},
        {"plug in", core, 0, One(plug(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Sent(c.command, c.service, c.event), c.expected);
    }
}

// A command changes only the members it names; a new subscriber gets the
// field's value as it stands.
TEST_F(VehiclePeerTest, MembersKeepTheirValuesUntilChanged) {
    const char* statistic = generated::smartchargingstatisticsync::SmartChargingStatisticSync::interface_name();
    ASSERT_EQ(peer->Execute("energy 10 2 1").error, "");
    ASSERT_EQ(peer->Execute("energy 12 3").error, "");
    ASSERT_EQ(peer->Execute("plug out").error, "");
    scs::DT_chargingCoreInformations_struct energy;
    energy.chargingType = scs::DT_SmartChargingStatisticSync_chargingCoreInformations_chargingType{1};
    energy.chargingBatteryEnergy = 12U;
    energy.chargingComfortEnergy = 3U;
    const auto samples = Subscribe(statistic, 0);
    ASSERT_EQ(samples->Samples().size(), 1U);
    EXPECT_EQ(samples->Samples().front(), One(energy));

    cmc::DT_chargingPlugs_struct unplugged;
    unplugged.plugConnectionState = cmc::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{0};
    const auto plugs = Subscribe(generated::chargingmanagementcore::ChargingManagementCore::interface_name(), 0);
    EXPECT_EQ(plugs->Samples(), std::vector<Payload>{One(unplugged)});

    // Nothing was ever set: a subscriber gets no value.
    EXPECT_TRUE(Subscribe(generated::time::Time::interface_name(), 1)->Samples().empty());
}

// The application takes a zone offset as the zone of a time text: "zone"
// and "time" send an offset in that form, and "zone" sends the offset
// alone, so that the application's clock stays where it is.
TEST_F(VehiclePeerTest, ZoneOffsetsGoAsTheApplicationReadsThem) {
    namespace time_types = generated::time::datatypes;
    const char* service = generated::time::Time::interface_name();
    const auto entry = [](const char* zone, std::uint64_t unix_time) {
        time_types::DT_times_struct time;
        time.type = time_types::DT_Time_times_type{1};
        time.timeZoneOffset = std::string(zone);
        if (unix_time != 0) {
            time.unixTime = unix_time;
        }
        return One(time);
    };
    EXPECT_EQ(Sent("time 1767261600 +01:00", service, 1), entry("00:00:00+01:00", 1767261600));
    EXPECT_EQ(Sent("zone -05:30", service, 1), entry("00:00:00-05:30", 0));
    EXPECT_EQ(Sent("zone Z", service, 1), entry("00:00:00Z", 0));
    EXPECT_EQ(Sent("zone 12:00:00+02:00", service, 1), entry("12:00:00+02:00", 0));
}

// A command that cannot be carried out says why, sends nothing and changes
// nothing; the next command works.
TEST_F(VehiclePeerTest, BadCommandsSayWhatIsWrongAndChangeNothing) {
    struct Case {
        const char* command;
        std::string error;
    };
    const std::string kAnySoc = " (set chargingExtendedInformations currentSoc=N sends any other number)";
    const Case cases[] = {
        {"plg in", "unknown command \"plg\" (\"help\" lists the commands)"},
        {"plug", "usage: plug in|out"},
        {"plug in now", "usage: plug in|out"},
        {"plug sideways", "plug: in or out, not \"sideways\""},
        // A percentage, whatever the member's type would carry.
        {"soc -1", "soc: \"-1\" is not a percentage from 0 to 100" + kAnySoc},
        {"soc 101", "soc: \"101\" is not a percentage from 0 to 100" + kAnySoc},
        {"soc 4O", "soc: \"4O\" is not a percentage from 0 to 100" + kAnySoc},
        {"soc abc", "soc: \"abc\" is not a percentage from 0 to 100" + kAnySoc},
        {"set chargingExtendedInformations currentSoc=4294967296",
         "set: currentSoc: \"4294967296\" is not a number from 0 to 4294967295"},
        {"energy 10 x", "energy: chargingComfortEnergy: \"x\" is not a number from 0 to 4294967295"},
        {"time yesterday", "time: unixTime: \"yesterday\" is not a number from 0 to 18446744073709551615"},
        {"position 48.1 east", "position: longitude: \"east\" is not a number"},
        {"position 48.1 1e999", "position: longitude: \"1e999\" is not a number"},
        {"speed 1e39", "speed: value1: \"1e39\" is not a number"},
        {"units distanceUnit", "units: \"distanceUnit\" is not MEMBER=VALUE"},
        {"units =1", "units: \"=1\" is not MEMBER=VALUE"},
        {"set chargingPlugs colour=1", "set: colour: no such member"},
        {"set chargingPlugs switchControlsReference1=1",
         "set: switchControlsReference1: a reference record cannot be set"},
        {"set resetToFactoryData value0=00", "set: value0: \"00\" is not 16 bytes in hexadecimal"},
        {"set oruUpdateApprovals value1=maybe", "set: value1: \"maybe\" is not true or false"},
        {"set chargingPlug plugConnectionState=1", "set: no field \"chargingPlug\" in the seven services"},
        {"entries", "usage: entries FIELD [MEMBER=VALUE...|-] [/ MEMBER=VALUE...|-]..."},
        {"entries chargingCoreInformations /", "entries: entry 1 is empty (\"-\" is an entry with no members)"},
        {"entries chargingCoreInformations - / / -", "entries: entry 2 is empty (\"-\" is an entry with no members)"},
        {"entries chargingCoreInformations chargingType=1 /",
         "entries: entry 2 is empty (\"-\" is an entry with no members)"},
        {"entries chargingCoreInformations - chargingType=1", "entries: entry 1: \"-\" is not MEMBER=VALUE"},
        {"entries chargingCoreInformations chargingType=1 / chargingType",
         "entries: entry 2: \"chargingType\" is not MEMBER=VALUE"},
        {"entries chargingCoreInformations chargingType=1 / chargingBatteryEnergy=1 chargingComfortEnergy=x",
         "entries: entry 2: chargingComfortEnergy: \"x\" is not a number from 0 to 4294967295"},
        {"entries chargingCoreInformation -", "entries: no field \"chargingCoreInformation\" in the seven services"},
        {"entries estimatedTimesAndInfos - / targetReachable=no",
         "entries: entry 2: targetReachable: \"no\" is not a number from 0 to 4294967295"},
        {"coding 73=01", "coding: offset \"73\" is not 0 to 72"},
        {"coding 2=GG", "coding: \"GG\" is not one byte in hexadecimal"},
        {"coding 2=0A 0B",
         "coding: \"0B\" is not MEMBER=VALUE (give either the bytes in hexadecimal or OFFSET=HEX "
         "changes)"},
        {"coding 0a1", "coding: \"0a1\" is not bytes in hexadecimal"},
        {"composition x0", "composition: \"x0\" is not bytes in hexadecimal"},
        {"routine everything start", "routine: no routine \"everything\" (statistics, profiles, timers)"},
        {"routine profiles begin", "routine: no method \"begin\" (cancel, results, start, stop)"},
        {"identifier 1176 read", "identifier: no data identifier \"1176\" (1170, 1171, 1172, 1173, 1174, 1175)"},
        {"identifier 1170 write", "identifier: no method \"write\" (cancel, read)"},
        {"routine profiles start 0g", "routine: \"0g\" is not bytes in hexadecimal"},
        {"identifier 1170 read 000", "identifier: \"000\" is not bytes in hexadecimal"},
        {"identifier 1170 read 00 00", "usage: identifier 1170|...|1175 read|cancel [HEX]"},
        {"estimate targetReachable=-1", "estimate: targetReachable: \"-1\" is not a number from 0 to 4294967295"},
        {"await everything", "await: only \"await subscribed\" is known"},
        {"await subscribed soon", "await: \"soon\" is not a number of seconds up to 3600"},
        {"wait -5", "wait: \"-5\" is not 0 to 3600000 milliseconds"},
        {"wait 3600001", "wait: \"3600001\" is not 0 to 3600000 milliseconds"},
        {"quit now", "usage: quit"},
    };
    const char* statistic = generated::smartchargingstatisticsync::SmartChargingStatisticSync::interface_name();
    ASSERT_EQ(peer->Execute("energy 10 2").error, "");
    const auto energies = Subscribe(statistic, 0);
    const auto before = energies->Samples();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto outcome = peer->Execute(c.command);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_FALSE(outcome.quit);
    }
    EXPECT_EQ(energies->Samples(), before);
    EXPECT_EQ(Subscribe(statistic, 0)->Samples(), before);
    EXPECT_TRUE(output->Lines().empty());
    EXPECT_EQ(peer->Execute("soc 40").error, "");
}

TEST_F(VehiclePeerTest, CommentsAndBlankLinesDoNothingAndQuitEnds) {
    for (const char* line : {"", "   ", "# plug in", "  # soc 40"}) {
        const auto outcome = peer->Execute(line);
        EXPECT_EQ(outcome.error, "");
        EXPECT_FALSE(outcome.quit);
    }
    const auto plugs = Subscribe(generated::chargingmanagementcore::ChargingManagementCore::interface_name(), 0);
    EXPECT_EQ(peer->Execute("plug in # the cable").error, "");
    EXPECT_EQ(plugs->Samples().size(), 1U);
    EXPECT_TRUE(peer->Execute("quit").quit);
    EXPECT_EQ(peer->Execute("mark  step   one").error, "");
    // Bytes that are no UTF-8 still make a JSON line, each one U+FFFD.
    EXPECT_EQ(peer->Execute("mark \xff\xfe").error, "");
    EXPECT_EQ(output->Lines(),
              (std::vector<std::string>{R"({"mark":"step one"})", "{\"mark\":\"\xef\xbf\xbd\xef\xbf\xbd\"}"}));
}

TEST_F(VehiclePeerTest, HelpListsEveryCommand) {
    const std::string help = Vehicle_peer::Help();
    for (const char* command : {"plug in|out",
                                "soc PERCENT",
                                "energy BATTERY COMFORT [TYPE]",
                                "time SECONDS|now [ZONE]",
                                "zone ZONE",
                                "position LATITUDE LONGITUDE [ACCURACY]",
                                "speed VALUE [UNIT]",
                                "units MEMBER=VALUE...",
                                "set FIELD MEMBER=VALUE...",
                                "entries FIELD [MEMBER=VALUE...|-] [/ MEMBER=VALUE...|-]...",
                                "coding [HEX|OFFSET=HEX...]",
                                "composition HEX",
                                "estimate MEMBER=VALUE...",
                                "routine statistics|profiles|timers start|stop|cancel|results [HEX]",
                                "identifier 1170|...|1175 read|cancel [HEX]",
                                "withdraw",
                                "offer",
                                "await subscribed [SECONDS]",
                                "mark TEXT",
                                "wait MILLISECONDS",
                                "help",
                                "quit"}) {
        EXPECT_NE(help.find("\n  " + std::string(command) + "\n"), std::string::npos) << command;
    }
    EXPECT_EQ(peer->Execute("help").error, "");
    EXPECT_EQ(output->Lines().size(), static_cast<std::size_t>(std::count(help.begin(), help.end(), '\n')));
}

// Every value of the sync service arrives as one JSON line, its present
// members in data-id order; a value that cannot be read says why.
TEST_F(VehiclePeerTest, SyncFieldsArePrintedAsJsonLines) {
    com_testing::Fake_provider sync_service(
        generated::chargingmanagementextendedsync::ChargingManagementExtendedSync::interface_name(), kSyncInstance,
        transport);
    sync::DT_activeChargingProfiles_struct profile;
    profile.id = 1U;
    profile.targetSoc = 1U;
    profile.maxChargeCurrent = sync::DT_ChargingManagementExtendedSync_activeChargingProfiles_maxChargeCurrent{2};
    sync_service.set_field(0, std::vector<sync::DT_activeChargingProfiles_struct>{profile});
    sync_service.offer();
    EXPECT_EQ(output->FieldValues("activeChargingProfiles").at(0).dump(),
              R"([{"id":1,"targetSoc":1,"maxChargeCurrent":2}])");

    sync::DT_nextChargingTimers_struct timer;
    timer.id = 1U;
    timer.isActivated = true;
    timer.nextChargingTimerYear = 2026U;
    timer.isChargingNeeded = false;
    sync::DT_preferredChargingTimes_struct first;
    first.id = 1U;
    sync::DT_preferredChargingTimes_struct second;
    second.id = 2U;
    second.startHour = 22U;
    sync_service.set_field(2, std::vector<sync::DT_nextChargingTimers_struct>{timer});
    sync_service.set_field(3, std::vector<sync::DT_preferredChargingTimes_struct>{first, second});
    sync_service.set_field(3, std::vector<sync::DT_preferredChargingTimes_struct>{});
    sync_service.set_field_bytes(1, Payload{0, 0, 0, 9, 0, 0, 0, 5, 0x20, 0x00});
    EXPECT_EQ(output->FieldValues("nextChargingTimers").at(0).dump(),
              R"([{"id":1,"isActivated":true,"nextChargingTimerYear":2026,"isChargingNeeded":false}])");
    const auto times = output->FieldValues("preferredChargingTimes", 2);
    ASSERT_EQ(times.size(), 2U);
    EXPECT_EQ(times[0].dump(), R"([{"id":1},{"id":2,"startHour":22}])");
    EXPECT_EQ(times[1].dump(), "[]");
    const auto broken = output->FieldValues("estimatedTimesAndInfos").at(0);
    EXPECT_EQ(broken.dump(),
              R"({"field":"estimatedTimesAndInfos","error":"Deserialization calculated invalid end position."})");
}

// The coding data set and the software composition are what the
// application's reads get; each change notifies a new data hash.
TEST_F(VehiclePeerTest, DiagnosticDataReadsGetWhatWasSet) {
    const char* service = ddd::DiagnosticDataDistribution::interface_name();
    const auto hashes = Subscribe(service, 0);
    com_testing::Test_client reader(service, "1", transport);
    const auto read = [&](std::uint32_t selector, std::uint64_t identifier) {
        return reader
            .call_for<ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output>(
                1, selector, ddd::datatypes::DT_ListOfIds{identifier})
            .result;
    };

    // Until told: no coding data set, and a software composition that lets
    // the application report its monitors passed (bit 3 clear).
    EXPECT_EQ(static_cast<std::uint32_t>(read(1, 0x7224).diagReturnType), 1U);
    const auto composition = read(0, 0x0442);
    EXPECT_EQ(static_cast<std::uint32_t>(composition.diagReturnType), 0U);
    EXPECT_EQ(composition.diagnosticData, (Bytes{0x00, 0x00}));
    EXPECT_TRUE(hashes->Samples().empty());

    ASSERT_EQ(peer->Execute("coding 2=0A 72=00").error, "");
    ASSERT_EQ(peer->Execute("composition 0800").error, "");
    const auto coding = read(1, 0x7224);
    EXPECT_EQ(static_cast<std::uint32_t>(coding.diagReturnType), 0U);
    ASSERT_EQ(coding.diagnosticData.size(), 93U);
    EXPECT_EQ(coding.diagnosticData[16], 0x02);      // major version
    EXPECT_EQ(coding.diagnosticData[16 + 2], 0x0A);  // most profiles
    EXPECT_EQ(coding.diagnosticData[16 + 55], 0x13);
    EXPECT_EQ(coding.diagnosticData[16 + 72], 0x00);
    EXPECT_EQ(read(0, 0x0442).diagnosticData, (Bytes{0x08, 0x00}));
    ASSERT_EQ(hashes->Samples().size(), 2U);
    EXPECT_NE(hashes->Samples()[0], hashes->Samples()[1]);

    ASSERT_EQ(peer->Execute("coding 00 11 2233").error, "");
    EXPECT_EQ(read(1, 0x7224).diagnosticData.size(), 16U + 4U + 4U);
    ASSERT_EQ(peer->Execute("coding").error, "");
    EXPECT_EQ(read(1, 0x7224).diagnosticData.size(), 93U);

    const auto served = output->WaitFor([](const Json& j) { return j.contains("served"); }, 6);
    ASSERT_EQ(served.size(), 6U);
    EXPECT_EQ(served[2].dump(),
              R"({"served":"getDiagnosticDataValues","selector":1,"id":"0x7224","diagReturnType":0,"size":93})");

    // A request that cannot be read gets no data.
    const auto reply = reader.call(1, Payload{0, 0, 0});
    EXPECT_EQ(reply.kind, ac::com::runtime::Reply::Kind::platform_error);
}

// Without changes the peer hands over the application's built-in parameter set.
TEST_F(VehiclePeerTest, TheDefaultCodingDataSetIsTheBuiltInParameterSet) {
    com_testing::Test_client reader(ddd::DiagnosticDataDistribution::interface_name(), "1", transport);
    ASSERT_EQ(peer->Execute("coding").error, "");
    const auto record = reader
                            .call_for<ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output>(
                                1, std::uint32_t{1}, ddd::datatypes::DT_ListOfIds{0x7224})
                            .result.diagnosticData;
    ASSERT_EQ(record.size(), 93U);
    const auto parameter = basic_functions::ltpv::CreateParameter(Bytes(record.begin() + 16, record.end() - 4));
    EXPECT_TRUE(parameter.second);
    EXPECT_EQ(parameter.first, basic_functions::ltpv::Parameter{});
}

// The diagnostic routines and data identifiers as the application offers
// them: every reply one JSON line.
TEST_F(VehiclePeerTest, DiagnosticCallsPrintTheirReplies) {
    adapter::diag::DiagnoseService diagnostics;
    diagnostics.Start();
    for (const char* command : {"routine statistics results", "routine timers start", "routine profiles stop",
                                "identifier 1172 read", "identifier 1175 cancel"}) {
        EXPECT_EQ(peer->Execute(command).error, "") << command;
    }
    const auto replies = output->WaitFor([](const Json& j) { return j.contains("call"); }, 5);
    ASSERT_EQ(replies.size(), 5U);
    EXPECT_EQ(replies[0].dump(),
              R"({"call":"routine","service":"RoutineService_ToskResetChargingStatistics","method":"RequestResults",)"
              R"("returnCode":0,"result":0})");
    EXPECT_EQ(replies[1].dump(),
              R"({"call":"routine","service":"RoutineService_ToskResetChargingTimers","method":"Start",)"
              R"("returnCode":0})");
    EXPECT_EQ(replies[2].dump(),
              R"({"call":"routine","service":"RoutineService_ToskResetChargingProfiles","method":"Stop",)"
              R"("returnCode":0})");
    EXPECT_EQ(replies[3].dump(),
              R"({"call":"identifier","service":"DataIdentifier_TOSKSomeipDataBusServiceImplausible",)"
              R"("method":"Read","returnCode":0,"status":0,"data":""})");
    EXPECT_EQ(
        replies[4].dump(),
        R"({"call":"identifier","service":"DataIdentifier_TOSKNaroHttpDataBusServiceServiceInccorectMissingEncoding",)"
        R"("method":"Cancel","returnCode":0})");
    diagnostics.Stop();

    // Withdrawn: the call fails, and the line says so.
    EXPECT_EQ(peer->Execute("routine statistics start").error, "");
    const auto failed = output->WaitFor([](const Json& j) { return j.contains("error"); });
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_EQ(failed[0]["method"], "Start");
}

TEST_F(VehiclePeerTest, AnApplicationErrorIsPrintedWithItsCodeAndPayload) {
    com_testing::Fake_provider routine(
        qel::services::diag::r_0301::RoutineService_ToskResetChargingProfiles::interface_name(), "1", transport);
    routine.answer(2, [](const Payload&) {
        ac::com::runtime::Reply reply;
        reply.kind = ac::com::runtime::Reply::Kind::application_error;
        reply.return_code = 2;
        reply.payload = {0x10, 0x22, 0x31};
        return reply;
    });
    routine.offer();
    EXPECT_EQ(peer->Execute("routine profiles start").error, "");
    const auto replies = output->WaitFor([](const Json& j) { return j.contains("call"); });
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].dump(),
              R"({"call":"routine","service":"RoutineService_ToskResetChargingProfiles","method":"Start",)"
              R"("returnCode":2,"payload":"102231"})");
    // The Start request: an empty meta-information map, then the 3-byte argument.
    EXPECT_EQ(routine.requests(2), std::vector<Payload>{(Payload{0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0})});
}

// The request's bytes, when a call gives them, go as they are.
TEST_F(VehiclePeerTest, ACallSendsTheRequestBytesItGives) {
    com_testing::Fake_provider routine(
        qel::services::diag::r_0300::RoutineService_ToskResetChargingStatistics::interface_name(), "1", transport);
    com_testing::Fake_provider identifier(
        qel::services::diag::d_1171::DataIdentifier_TOSKSomeipDataBusServiceErrorValueReceived::interface_name(), "1",
        transport);
    routine.answer_with(2, std::uint8_t{0});
    identifier.answer_with(0, std::uint8_t{0});
    routine.offer();
    identifier.offer();
    EXPECT_EQ(peer->Execute("routine statistics start 0000000000000003aabbcc").error, "");
    EXPECT_EQ(peer->Execute("identifier 1171 cancel 0102").error, "");
    EXPECT_EQ(routine.requests(2), std::vector<Payload>{(Payload{0, 0, 0, 0, 0, 0, 0, 3, 0xAA, 0xBB, 0xCC})});
    EXPECT_EQ(identifier.requests(0), std::vector<Payload>{(Payload{1, 2})});
}

// estimatedTimesAndInfos goes to the sync service with Set: "entries"
// writes the list it gives, also an empty one; "estimate" goes on from its
// first entry alone.
TEST_F(VehiclePeerTest, EntriesWriteEstimatedTimesAsTheListTheyGive) {
    com_testing::Fake_provider sync_service(
        generated::chargingmanagementextendedsync::ChargingManagementExtendedSync::interface_name(), kSyncInstance,
        transport);
    sync_service.answer(2, [](const Payload& request) {
        ac::com::runtime::Reply reply;
        reply.payload = request;
        return reply;
    });
    sync_service.offer();
    const auto estimate = [](std::uint32_t id, std::uint32_t reachable) {
        sync::DT_estimatedTimesAndInfos_struct entry;
        if (id != 0) {
            entry.id = id;
        }
        entry.targetReachable =
            sync::DT_ChargingManagementExtendedSync_estimatedTimesAndInfos_targetReachable{reachable};
        return entry;
    };
    using Entries = std::vector<sync::DT_estimatedTimesAndInfos_struct>;
    EXPECT_EQ(peer->Execute("entries estimatedTimesAndInfos").error, "");
    EXPECT_EQ(peer->Execute("entries estimatedTimesAndInfos id=7 targetReachable=5 / targetReachable=1").error, "");
    EXPECT_EQ(peer->Execute("estimate targetReachable=2").error, "");
    EXPECT_EQ(sync_service.requests(2),
              (std::vector<Payload>{Encode(Entries{}), Encode(Entries{estimate(7, 5), estimate(0, 1)}),
                                    Encode(Entries{estimate(7, 2)})}));
    const auto replies = output->WaitFor([](const Json& j) { return j.contains("call"); }, 3);
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[0].dump(), R"({"call":"estimate","method":"Set","returnCode":0,"value":[]})");
    EXPECT_EQ(replies[1]["value"].dump(), R"([{"id":7,"targetReachable":5},{"targetReachable":1}])");
}

// A call made before its service is found waits for the offer.
TEST_F(VehiclePeerTest, ACallWaitsForItsServiceToBeOffered) {
    com_testing::Fake_provider routine(
        qel::services::diag::r_0300::RoutineService_ToskResetChargingStatistics::interface_name(), "1", transport);
    routine.answer_with(1, std::uint8_t{0});
    posix::NamedThread offer("offer", [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        routine.offer();
    });
    EXPECT_EQ(peer->Execute("routine statistics results").error, "");
    offer.join();
    const auto replies = output->WaitFor([](const Json& j) { return j.contains("call"); });
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].value("returnCode", -1), 0);
    EXPECT_EQ(replies[0].value("result", -1), 0);
}

// "await subscribed" returns once each of the seven services has a new
// subscriber since it was last offered or the last await returned.
TEST_F(VehiclePeerTest, AwaitSubscribedWaitsForEveryService) {
    EXPECT_EQ(peer->Execute("await subscribed 0").error,
              "await: no subscription to ChargingManagementCore, SmartChargingStatisticSync, Time, UnitMaster, "
              "DisplaySpeed, Positioning, DiagnosticDataDistribution within 0 s");
    for (const auto& service : VehicleServices()) {
        if (std::string(service.name) != "Positioning") {
            Subscribe(service.interface_name, 0);
        }
    }
    EXPECT_EQ(peer->Execute("await subscribed 0").error, "await: no subscription to Positioning within 0 s");
    posix::NamedThread late("late", [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Subscribe(generated::positioning::Positioning::interface_name(), 1);
    });
    EXPECT_EQ(peer->Execute("await subscribed 5").error, "");
    late.join();
    // The next await waits for subscriptions after this one, as those of a
    // restarted application.
    EXPECT_NE(peer->Execute("await subscribed 0").error, "");
    for (const auto& service : VehicleServices()) {
        Subscribe(service.interface_name, 0);
    }
    EXPECT_EQ(peer->Execute("await subscribed 0").error, "");

    // Offered again, the subscribers must come again.
    for (const auto subscription : subscriptions) {
        transport->unsubscribe(subscription);
    }
    EXPECT_EQ(peer->Execute("withdraw").error, "");
    EXPECT_EQ(peer->Execute("offer").error, "");
    EXPECT_NE(peer->Execute("await subscribed 0").error, "");

    // Stop ends a wait at once.
    posix::NamedThread stopper("stopper", [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer->Stop();
    });
    EXPECT_EQ(peer->Execute("await subscribed 3600").error, "await: stopped");
    stopper.join();
    EXPECT_EQ(peer->Execute("wait 3600000").error, "");
}

// A call whose service is not offered ends on Stop, not only after the call
// timeout, so that SIGTERM ends the peer while the application is away.
TEST_F(VehiclePeerTest, StopEndsACallWaitingForItsService) {
    auto call = test_support::Async("peer-call", [&] { return peer->Execute("identifier 1170 read").error; });
    peer->Stop();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(call.get(), "identifier: stopped");
    EXPECT_EQ(peer->Execute("routine profiles start").error, "routine: stopped");
    EXPECT_EQ(peer->Execute("estimate targetReachable=1").error, "estimate: stopped");
    EXPECT_TRUE(output->Lines().empty());
}

}  // namespace
}  // namespace vehicle_peer
}  // namespace zul
