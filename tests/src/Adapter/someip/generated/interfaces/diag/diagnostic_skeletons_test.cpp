/*
 * Implements two diagnostic skeletons, a data identifier and a routine, offers each over an
 * in-process transport, and calls them by method index through a test client. The checks cover
 * which index reaches which method, the bytes each reply carries, and what Start receives from the
 * wire. They also check how an error set on Stop's future comes back as an application-error
 * reply.
 */
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "com/runtime/component_singleton.h"
#include "com/runtime/proxy_impl.h"
#include "com/runtime/transport.h"
#include "com/testing/test_client.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

namespace diag = qel::services::diag;
using zul::wire::Hex;
using Reply = ac::com::runtime::Reply;
using Code = ac::dm::types::UDSResponseCodeType;

using Naro_data_identifier = diag::d_1173::DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable;
using Routine = diag::r_0301::RoutineService_ToskResetChargingProfiles;

// A minimal data identifier whose Read and Cancel succeed at once; Read returns a default-built
// output.
class Naro_data_identifier_impl
    : public diag::d_1173::skeleton::DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailableSkeleton {
public:
    Naro_data_identifier_impl()
        : DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailableSkeleton(
              eb::com::runtime::Instance_id("1"), ac::com::cpp_binding::Method_call_processing_mode{1}) {}
    // Withdraws the offer while the overriding methods still exist, before the base part is torn
    // down.
    ~Naro_data_identifier_impl() override { StopOfferService(); }
    eb::com::Future<void> Cancel(const diag::Meta_information&) override { return eb::com::make_ready_future(); }
    eb::com::Future<Naro_data_identifier::Read::Output> Read(const diag::Meta_information&) override {
        return eb::com::make_ready_future(Naro_data_identifier::Read::Output{});
    }
};

// Start records its arguments, Stop fails with the interface's error.
class Recording_routine_impl : public diag::r_0301::skeleton::RoutineService_ToskResetChargingProfilesSkeleton {
public:
    Recording_routine_impl()
        : RoutineService_ToskResetChargingProfilesSkeleton(eb::com::runtime::Instance_id("1"),
                                                           ac::com::cpp_binding::Method_call_processing_mode{1}) {}
    ~Recording_routine_impl() override { StopOfferService(); }
    eb::com::Future<void> Cancel(const diag::Meta_information&) override { return eb::com::make_ready_future(); }
    eb::com::Future<Routine::RequestResults::Output> RequestResults(const diag::Meta_information&) override {
        return eb::com::make_ready_future(Routine::RequestResults::Output{});
    }
    eb::com::Future<void> Start(const diag::Meta_information& meta,
                                const diag::Routine_start_argument& argument) override {
        start_meta = meta;
        start_argument = argument;
        return eb::com::make_ready_future();
    }
    eb::com::Future<void> Stop(const diag::Meta_information&) override {
        // The error is carried in the future rather than thrown, and the skeleton turns the failed
        // future into the application-error reply checked below.
        eb::com::Promise<void> promise;
        promise.set_exception(std::make_exception_ptr(Routine::UDSServiceFailed(Code{0x10}, Code{0x22}, Code{0x31})));
        return promise.get_future();
    }
    // Filled in by Start and read by the test once the Start reply has arrived.
    diag::Meta_information start_meta;
    diag::Routine_start_argument start_argument{};
};

class DiagnosticSkeletons : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test sets a new in-process transport before anything is offered on it.
        ac::com::runtime::Component_singleton::set_transport(
            std::make_shared<ac::com::runtime::In_process_transport>());
    }
};

TEST_F(DiagnosticSkeletons, DataIdentifierAnswersUnderItsIndices) {
    Naro_data_identifier_impl impl;
    impl.OfferService();
    zul::com_testing::Test_client client(Naro_data_identifier::interface_name(), "1");
    // Read and Cancel take the same Meta_information argument, so it is encoded once for both.
    const auto request = ac::com::cpp_binding::proxy::encode_arguments(diag::Meta_information{{"a", "b"}});
    // Index 1 is Read and index 0 is Cancel.
    const Reply read = client.call(1, request);
    EXPECT_EQ(read.kind, Reply::Kind::ok);
    // The default Read output comes back as nine bytes.
    EXPECT_EQ(read.payload, Hex("00 00 00 01 00 00 00 00 00"));
    const Reply cancel = client.call(0, request);
    EXPECT_EQ(cancel.kind, Reply::Kind::ok);
    // Cancel returns void, so its reply carries no bytes.
    EXPECT_TRUE(cancel.payload.empty());
    EXPECT_STREQ(Naro_data_identifier::interface_name(),
                 "qel::services::diag::d_1173::DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable");
}

TEST_F(DiagnosticSkeletons, RoutineAnswersUnderItsIndices) {
    Recording_routine_impl impl;
    impl.OfferService();
    zul::com_testing::Test_client client(Routine::interface_name(), "1");
    const diag::Meta_information meta{{"tester", "0x0E80"}};
    // Index 2 is Start; the meta and the argument are decoded into the members that the override
    // fills.
    const Reply start =
        client.call(2, ac::com::cpp_binding::proxy::encode_arguments(meta, diag::Routine_start_argument{{1, 2, 3}}));
    EXPECT_EQ(start.kind, Reply::Kind::ok);
    EXPECT_EQ(impl.start_meta, meta);
    EXPECT_EQ(impl.start_argument, (diag::Routine_start_argument{{1, 2, 3}}));

    const auto request = ac::com::cpp_binding::proxy::encode_arguments(meta);
    // Index 1 is RequestResults, whose default output is the single byte 00; index 0 is Cancel.
    const Reply results = client.call(1, request);
    EXPECT_EQ(results.kind, Reply::Kind::ok);
    EXPECT_EQ(results.payload, Hex("00"));
    EXPECT_EQ(client.call(0, request).kind, Reply::Kind::ok);

    // An error answer: return code 2, the three codes as the payload.
    const Reply stop = client.call(3, request);
    EXPECT_EQ(stop.kind, Reply::Kind::application_error);
    EXPECT_EQ(stop.return_code, 2);
    EXPECT_EQ(stop.payload, Hex("10 22 31"));
}

}  // namespace
