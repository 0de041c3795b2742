/*
 * Checks the application-error decoders of the diagnostic data-identifier and routine interfaces.
 * Each k_errors entry pairs one decoder with its interface's Cancel decoder, the number of codes
 * its error carries, and the error's text. Decode rethrows what a decoder returns and serializes
 * it back to bytes. The tests show that code 2 yields UDSServiceFailed built from the leading
 * payload bytes and that a payload one byte short throws. They also show that any other code, and
 * any Cancel decoder, yields a null pointer.
 */
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "com/serialization/serializer.h"
#include "support/wire_bytes.h"

#include <cstdint>
#include <exception>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace diag = qel::services::diag;
using zul::wire::Bytes;
using zul::wire::Hex;
using Decoder = std::exception_ptr (*)(std::uint8_t, const std::vector<std::uint8_t>&);
using Cancel_decoder = std::exception_ptr (*)(unsigned char, const std::vector<unsigned char>&);

struct Error_case {
    Decoder decoder;
    Cancel_decoder cancel;
    // How many one-byte codes the error reads from the payload: 1 for a data identifier, 3 for a
    // routine.
    std::size_t codes;
    const char* what;
};

// Data-identifier entry: its Read decoder, its Cancel decoder and one code.
#define QEL_DI(ns, Interface, text)                                                \
    {                                                                              \
        &diag::ns::Interface::Read::GetApplicationErrorExceptionPtr,               \
            &diag::ns::Interface::Cancel::GetApplicationErrorExceptionPtr, 1, text \
    }
// Routine entry: the named method's decoder, the Cancel decoder and three codes.
#define QEL_ROUTINE(ns, Interface, method, text)                                   \
    {                                                                              \
        &diag::ns::Interface::method::GetApplicationErrorExceptionPtr,             \
            &diag::ns::Interface::Cancel::GetApplicationErrorExceptionPtr, 3, text \
    }

const Error_case k_errors[] = {
    QEL_DI(d_1170, DataIdentifier_TOSKSomeipDataBusServiceNotAvailable,
           "DataIdentifier_TOSKSomeipDataBusServiceNotAvailable::UDSServiceFailed::2"),
    QEL_DI(d_1171, DataIdentifier_TOSKSomeipDataBusServiceErrorValueReceived,
           "DataIdentifier_TOSKSomeipDataBusServiceErrorValueReceived::UDSServiceFailed::2"),
    QEL_DI(d_1172, DataIdentifier_TOSKSomeipDataBusServiceImplausible,
           "DataIdentifier_TOSKSomeipDataBusServiceImplausible::UDSServiceFailed::2"),
    QEL_DI(d_1173, DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable,
           "DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable::UDSServiceFailed::2"),
    QEL_DI(d_1174, DataIdentifier_TOSKNaroHttpDataBusServiceImplausible,
           "DataIdentifier_TOSKNaroHttpDataBusServiceImplausible::UDSServiceFailed::2"),
    QEL_DI(d_1175, DataIdentifier_TOSKNaroHttpDataBusServiceServiceInccorectMissingEncoding,
           "DataIdentifier_TOSKNaroHttpDataBusServiceServiceInccorectMissingEncoding::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0300, RoutineService_ToskResetChargingStatistics, Start,
                "RoutineService_ToskResetChargingStatistics::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0300, RoutineService_ToskResetChargingStatistics, Stop,
                "RoutineService_ToskResetChargingStatistics::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0300, RoutineService_ToskResetChargingStatistics, RequestResults,
                "RoutineService_ToskResetChargingStatistics::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0301, RoutineService_ToskResetChargingProfiles, Start,
                "RoutineService_ToskResetChargingProfiles::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0301, RoutineService_ToskResetChargingProfiles, Stop,
                "RoutineService_ToskResetChargingProfiles::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0301, RoutineService_ToskResetChargingProfiles, RequestResults,
                "RoutineService_ToskResetChargingProfiles::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0302, RoutineService_ToskResetChargingTimers, Start,
                "RoutineService_ToskResetChargingTimers::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0302, RoutineService_ToskResetChargingTimers, Stop,
                "RoutineService_ToskResetChargingTimers::UDSServiceFailed::2"),
    QEL_ROUTINE(r_0302, RoutineService_ToskResetChargingTimers, RequestResults,
                "RoutineService_ToskResetChargingTimers::UDSServiceFailed::2"),
};

// The error held by `error`: its text, code and serialized bytes.
struct Decoded {
    std::string what;
    std::uint8_t code;
    Bytes bytes;
};

// Only Application_error_exception is caught, so any other exception held in error leaves Decode
// as it was thrown; the caught error is serialized so the test sees exactly the codes it kept.
Decoded Decode(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ac::com::cpp_binding::Application_error_exception& e) {
        Decoded decoded{e.what(), e.error(), {}};
        ac::com::someip::serialization::Serializer out(decoded.bytes);
        e.serialize(out);
        return decoded;
    }
}

TEST(DiagnosticErrors, DecodersBuildTheErrorFromItsPayload) {
    const Bytes payload = Hex("10 22 31 44");  // bytes after the codes are not looked at
    for (const auto& c : k_errors) {
        SCOPED_TRACE(c.what);
        // Code 2 selects UDSServiceFailed; the other codes are tested further below.
        const auto error = c.decoder(2, payload);
        ASSERT_TRUE(error);
        const Decoded decoded = Decode(error);
        EXPECT_EQ(decoded.what, c.what);
        EXPECT_EQ(decoded.code, 2);
        // Only the first codes bytes survive: for a routine that is 10 22 31, for a data
        // identifier only 10.
        EXPECT_EQ(decoded.bytes, Bytes(payload.begin(), payload.begin() + static_cast<long>(c.codes)));
    }
}

TEST(DiagnosticErrors, ShortPayloadsThrow) {
    for (const auto& c : k_errors) {
        SCOPED_TRACE(c.what);
        // One byte fewer than the error needs: an empty payload for a data identifier, two bytes
        // for a routine.
        const Bytes short_payload(c.codes - 1, 0x22);
        try {
            c.decoder(2, short_payload);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            // Reading the missing code raises std::out_of_range with this text.
            EXPECT_STREQ(e.what(), "Read beyond the end of the data buffer");
        }
    }
}

TEST(DiagnosticErrors, OtherCodesAndCancelYieldNothing) {
    const Bytes payload = Hex("10 22 31");
    for (const auto& c : k_errors) {
        SCOPED_TRACE(c.what);
        for (const int code : {0, 1, 3, 255}) {
            // Each other code yields null with or without payload bytes; an empty payload would
            // throw under code 2, so the code is checked before any byte is read.
            EXPECT_FALSE(c.decoder(static_cast<std::uint8_t>(code), payload));
            EXPECT_FALSE(c.decoder(static_cast<std::uint8_t>(code), {}));
        }
        // Cancel yields null even for code 2.
        EXPECT_FALSE(c.cancel(2, payload));
    }
}

TEST(DiagnosticErrors, ConstructedFromCodes) {
    using Code = ac::dm::types::UDSResponseCodeType;
    // Built directly from codes, the error serializes to exactly those codes.
    const diag::d_1170::DataIdentifier_TOSKSomeipDataBusServiceNotAvailable::UDSServiceFailed one(Code{0x22});
    EXPECT_EQ(Decode(std::make_exception_ptr(one)).bytes, Hex("22"));
    const diag::r_0301::RoutineService_ToskResetChargingProfiles::UDSServiceFailed three(Code{0x10}, Code{0x22},
                                                                                         Code{0x31});
    EXPECT_EQ(Decode(std::make_exception_ptr(three)).bytes, Hex("10 22 31"));
    // codes() keeps the codes in the order the constructor was given them.
    EXPECT_EQ(three.codes()[2], Code{0x31});
}

}  // namespace
