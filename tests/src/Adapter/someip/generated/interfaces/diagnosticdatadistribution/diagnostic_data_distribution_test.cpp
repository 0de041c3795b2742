#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/proxy.h"
#include "com/runtime/exceptions.h"
#include "com/runtime/proxy_impl.h"
#include "support/proxy_field_check.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace ddd = qel::services::diagnosticdatadistribution;
namespace ser = ac::com::someip::serialization;
using namespace ddd::datatypes;
using zul::wire::Hex;

TEST(DiagnosticDataDistributionMethods, RequestBytes) {
    EXPECT_EQ(ac::com::cpp_binding::proxy::encode_arguments(std::uint32_t{0}, DT_ListOfIds{0x0442}),
              Hex("00 00 00 00 | 00 00 00 0C | 00 00 00 08 | 00 00 00 00 00 00 04 42"));
    EXPECT_EQ(ac::com::cpp_binding::proxy::encode_arguments(std::uint32_t{1}, DT_ListOfIds{}),
              Hex("00 00 00 01 | 00 00 00 04 | 00 00 00 00"));
}

TEST(DiagnosticDataDistributionProxy, ReadsADataIdentifier) {
    zul::wire::Provided_service<ddd::DiagnosticDataDistribution> service;
    ddd::proxy::DiagnosticDataDistributionProxy proxy(service.handle);
    EXPECT_EQ(ddd::DiagnosticDataDistribution::k_interface_description, 0x00030001U);

    // L = 31: four numbers, the 3 data bytes after their length, the code.
    const std::string result =
        "00 00 00 1F, 00 00 00 01, 00 00 00 02, 00 00 00 00 00 00 00 03, 00 00 00 04, "
        "00 00 00 03 0A 0B 0C, 00 00 00 00";
    service.provider.answer(1, [&](const ac::com::runtime::Payload&) {
        ac::com::runtime::Reply reply;
        reply.payload = Hex(result);
        return reply;
    });
    const auto output = zul::wire::Get_within_5s(proxy.getDiagnosticDataValues(0, DT_ListOfIds{0x0442}));
    EXPECT_EQ(output.result.value2, 3U);
    EXPECT_EQ(output.result.diagnosticData, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(output.result.diagReturnType, DT_DiagnosticValuesResultType_diagReturnType{0});
    ASSERT_EQ(service.provider.requests(1).size(), 1U);
    EXPECT_EQ(service.provider.requests(1).front(),
              Hex("00 00 00 00 | 00 00 00 0C | 00 00 00 08 | 00 00 00 00 00 00 04 42"));

    DT_dataValuesHash_struct hash;
    hash.hashPart3 = 0x0102030405060708U;
    zul::wire::Expect_readable_field(service.provider, proxy.dataValuesHash, 0, 0,
                                     std::vector<DT_dataValuesHash_struct>{hash});
}

TEST(DiagnosticDataDistributionProxy, RefusesBrokenReplies) {
    struct Case {
        const char* reply;
        const char* text;
    };
    const Case cases[] = {
        // A record that would end past the payload.
        {"00 00 00 40, 00 00 00 01", ser::k_invalid_end_position},
        // Members that take more than the record length.
        {"00 00 00 08, 00 00 00 01, 00 00 00 02, 00 00 00 00 00 00 00 03, 00 00 00 04, 00 00 00 00, 00 00 00 00",
         ser::k_record_length_too_small},
        // A record that ends where the payload does, whose members need more.
        {"00 00 00 18, 00 00 00 01, 00 00 00 02, 00 00 00 00 00 00 00 03, 00 00 00 04, 00 00 00 00",
         ser::k_read_beyond_end},
        // A data length whose end lies past the payload, in a record that ends
        // with it: an array's end, calculated before its bytes are read.
        {"00 00 00 1C, 00 00 00 01, 00 00 00 02, 00 00 00 00 00 00 00 03, 00 00 00 04, 00 00 00 FF, 00 00 00 00",
         ser::k_invalid_end_position},
        // A data length that runs past the record but not past the payload.
        {"00 00 00 18, 00 00 00 01, 00 00 00 02, 00 00 00 00 00 00 00 03, 00 00 00 04, 00 00 00 08, "
         "00 00 00 00 00 00 00 00",
         ser::k_record_length_too_small},
    };
    zul::wire::Provided_service<ddd::DiagnosticDataDistribution> service;
    ddd::proxy::DiagnosticDataDistributionProxy proxy(service.handle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        service.provider.answer(1, [&](const ac::com::runtime::Payload&) {
            ac::com::runtime::Reply reply;
            reply.payload = Hex(c.reply);
            return reply;
        });
        auto future = proxy.getDiagnosticDataValues(0, DT_ListOfIds{0x7224});
        ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), eb::com::future_status::ready);
        try {
            future.get();
            ADD_FAILURE() << "no error";
        } catch (const ac::com::Communication_exception& error) {
            // The binding names the reply before the decoder's text.
            EXPECT_EQ(std::string(error.what()), std::string("Invalid reply: ") + c.text);
        }
    }
}

}  // namespace
