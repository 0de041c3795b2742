#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/skeleton.h"
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "com/dm/diagnostic_monitor_skeleton.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy_impl.h"
#include "com/runtime/transport.h"
#include "com/testing/test_client.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace diag = qel::services::diag;
namespace cmes = qel::services::chargingmanagementextendedsync;
using ac::com::cpp_binding::proxy::encode_arguments;
using ac::com::runtime::Payload;
using ac::com::runtime::Reply;
using Estimates = std::vector<cmes::datatypes::DT_estimatedTimesAndInfos_struct>;
using Routine = diag::r_0301::RoutineService_ToskResetChargingProfiles;
using Data_identifier = diag::d_1170::DataIdentifier_TOSKSomeipDataBusServiceNotAvailable;

constexpr auto k_mode = ac::com::cpp_binding::Method_call_processing_mode::kEvent;
constexpr const char* k_sync_instance = "ChargingManagementExtendedSync_ProvidedSomeipServiceInstance";

class Routine_impl : public diag::r_0301::skeleton::RoutineService_ToskResetChargingProfilesSkeleton {
public:
    Routine_impl() : RoutineService_ToskResetChargingProfilesSkeleton(eb::com::runtime::Instance_id("1"), k_mode) {}
    ~Routine_impl() override { StopOfferService(); }
    eb::com::Future<void> Cancel(const diag::Meta_information&) override { return eb::com::make_ready_future(); }
    eb::com::Future<Routine::RequestResults::Output> RequestResults(const diag::Meta_information&) override {
        return eb::com::make_ready_future(Routine::RequestResults::Output{});
    }
    eb::com::Future<void> Start(const diag::Meta_information&, const diag::Routine_start_argument&) override {
        return eb::com::make_ready_future();
    }
    eb::com::Future<void> Stop(const diag::Meta_information&) override { return eb::com::make_ready_future(); }
};

class Data_identifier_impl
    : public diag::d_1170::skeleton::DataIdentifier_TOSKSomeipDataBusServiceNotAvailableSkeleton {
public:
    Data_identifier_impl()
        : DataIdentifier_TOSKSomeipDataBusServiceNotAvailableSkeleton(eb::com::runtime::Instance_id("1"), k_mode) {}
    ~Data_identifier_impl() override { StopOfferService(); }
    eb::com::Future<void> Cancel(const diag::Meta_information&) override { return eb::com::make_ready_future(); }
    eb::com::Future<Data_identifier::Read::Output> Read(const diag::Meta_information&) override {
        return eb::com::make_ready_future(Data_identifier::Read::Output{});
    }
};

class Monitor : public ac::dm::dem::skeleton::DiagnosticMonitorSkeleton {
public:
    Monitor() : DiagnosticMonitorSkeleton(eb::com::runtime::Instance_id("8516646"), k_mode) {}
    eb::com::Future<void> InitMonitor(ac::dm::types::InitMonitorReasonType) override {
        return eb::com::make_ready_future();
    }
};

Payload operator+(Payload a, const Payload& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One rule for the arguments of every method the process offers: bytes after
// them are not read (a peer of a later minor version may append arguments),
// and arguments that cannot be read are answered E_MALFORMED_MESSAGE. A Get
// takes none, so whatever it carries comes after them.
TEST(MethodArguments, BytesAfterThemAreNotReadAndArgumentsCutShortAreMalformed) {
    ac::com::runtime::Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    cmes::skeleton::ChargingManagementExtendedSyncSkeleton sync(eb::com::runtime::Instance_id(k_sync_instance), k_mode);
    sync.activeChargingProfiles.Update({});
    sync.estimatedTimesAndInfos.Update({});
    sync.nextChargingTimers.Update({});
    sync.preferredChargingTimes.Update({});
    sync.estimatedTimesAndInfos.RegisterSetHandler(
        [](const Estimates& value) { return eb::com::make_ready_future(value); });
    sync.OfferService();
    Routine_impl routine;
    routine.OfferService();
    Data_identifier_impl identifier;
    identifier.OfferService();
    Monitor monitor;
    monitor.OfferService();

    struct Case {
        const char* interface;
        const char* instance;
        std::uint16_t method;
        const char* name;
        Payload arguments;
    };
    const Payload meta = encode_arguments(diag::Meta_information{{"tester", "0x0E80"}});
    const Case cases[] = {
        {cmes::ChargingManagementExtendedSync::interface_name(), k_sync_instance, 0, "activeChargingProfiles.Get", {}},
        {cmes::ChargingManagementExtendedSync::interface_name(), k_sync_instance, 1, "estimatedTimesAndInfos.Get", {}},
        {cmes::ChargingManagementExtendedSync::interface_name(), k_sync_instance, 2, "estimatedTimesAndInfos.Set",
         encode_arguments(Estimates{})},
        {cmes::ChargingManagementExtendedSync::interface_name(), k_sync_instance, 3, "nextChargingTimers.Get", {}},
        {cmes::ChargingManagementExtendedSync::interface_name(), k_sync_instance, 4, "preferredChargingTimes.Get", {}},
        {Routine::interface_name(), "1", 0, "Cancel", meta},
        {Routine::interface_name(), "1", 1, "RequestResults", meta},
        {Routine::interface_name(), "1", 2, "Start", meta + encode_arguments(diag::Routine_start_argument{})},
        {Routine::interface_name(), "1", 3, "Stop", meta},
        {Data_identifier::interface_name(), "1", 0, "Cancel", meta},
        {Data_identifier::interface_name(), "1", 1, "Read", meta},
        {ac::dm::dem::DiagnosticMonitor::interface_name(), "8516646", 0, "InitMonitor", {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zul::com_testing::Test_client client(c.interface, c.instance);
        const Reply valid = client.call(c.method, c.arguments);
        ASSERT_EQ(valid.kind, Reply::Kind::ok);
        const Reply longer = client.call(c.method, c.arguments + Payload{0x00, 0xFF, 0x01});
        EXPECT_EQ(longer.kind, Reply::Kind::ok);
        EXPECT_EQ(longer.payload, valid.payload);
        if (!c.arguments.empty()) {
            const Reply shorter = client.call(c.method, Payload(c.arguments.begin(), c.arguments.end() - 1));
            EXPECT_EQ(shorter.kind, Reply::Kind::platform_error);
            EXPECT_EQ(shorter.return_code, 0x09) << "E_MALFORMED_MESSAGE";
        }
    }
}

}  // namespace
