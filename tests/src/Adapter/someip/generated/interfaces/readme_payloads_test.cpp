#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "Adapter/someip/generated/interfaces/time/datatypes.h"
#include "com/runtime/proxy_impl.h"
#include "com/someip/message.h"
#include "support/wire_bytes.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zul::wire::Bytes;
using zul::wire::Hex;
namespace someip = ac::com::someip;

/// The code blocks of docs/payloads.md, in order, as bytes (a line's comment
/// after "#" left out).
std::vector<Bytes> PayloadExamples() {
    std::ifstream file(ZUL_PAYLOADS_DOC);
    std::vector<Bytes> blocks;
    std::string line;
    bool in_block = false;
    while (std::getline(file, line)) {
        if (line.rfind("```", 0) == 0) {
            in_block = !in_block;
            if (in_block) {
                blocks.emplace_back();
            }
            continue;
        }
        if (in_block) {
            const Bytes bytes = Hex(line.substr(0, line.find('#')));
            blocks.back().insert(blocks.back().end(), bytes.begin(), bytes.end());
        }
    }
    return blocks;
}

Bytes Message(std::uint16_t service, std::uint16_t method, std::uint16_t client, someip::Message_type type,
              const Bytes& payload) {
    someip::Header header;
    header.service_id = service;
    header.method_id = method;
    header.client_id = client;
    header.session_id = 1;
    header.interface_version = 1;
    header.message_type = static_cast<std::uint8_t>(type);
    Bytes message;
    someip::append_message(message, header, payload.data(), payload.size());
    return message;
}

// The payload document shows the meta-information map, a notification of
// Time's `times` and a routine's Start in bytes: the encoder writes the same.
TEST(PayloadsDoc, ExamplesAreWhatTheEncoderWrites) {
    const std::vector<Bytes> examples = PayloadExamples();
    ASSERT_EQ(examples.size(), 3U) << "docs/payloads.md holds three examples in bytes";

    namespace diag = qel::services::diag;
    using ac::com::cpp_binding::proxy::encode_arguments;
    EXPECT_EQ(examples[0], encode_arguments(diag::Meta_information{{"tester", "0x0E80"}}));

    qel::services::time::datatypes::DT_times_struct utc;
    utc.type = qel::services::time::datatypes::DT_Time_times_type{1};
    utc.timeZoneOffset = std::string("00:00:00+01:00");
    utc.unixTime = std::uint64_t{1700000000};
    EXPECT_EQ(examples[1],
              Message(0x5106, 0x8002, 0, someip::Message_type::notification,
                      encode_arguments(std::vector<qel::services::time::datatypes::DT_times_struct>{utc})));

    EXPECT_EQ(examples[2], Message(0x5302, 0x0003, 0x0100, someip::Message_type::request,
                                   encode_arguments(diag::Meta_information{}, diag::Routine_start_argument{})));
}

}  // namespace
