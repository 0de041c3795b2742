/*
 * Tests the SOME/IP message codec. It writes and reads the 16-byte big-endian header and builds
 * headers from their fields. It splits a datagram into the messages it holds back to back, and it
 * names return codes. Malformed datagrams report an error but keep the messages read before the
 * fault.
 */
#include "com/someip/message.h"

#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ac::com::someip::Header;
using ac::com::someip::split_datagram;
using zul::wire::Bytes;
using zul::wire::Hex;

TEST(SomeipMessageTest, HeaderIsWrittenBigEndianWithTheLengthOfItsPayload) {
    Header header;
    header.service_id = 0x1234;
    header.method_id = 0x8005;
    header.client_id = 0x0101;
    header.session_id = 0x0203;
    header.interface_version = 0x07;
    header.message_type = 0x02;
    const Bytes payload = Hex("aa bb cc");
    Bytes out;
    ac::com::someip::append_message(out, header, payload.data(), payload.size());
    // The length 0x0b is 11: the eight header bytes after the length field plus three payload
    // bytes. The protocol version byte reads 01 though the test never set it.
    EXPECT_EQ(out, Hex("12 34 80 05 | 00 00 00 0b | 01 01 02 03 | 01 07 02 00 | aa bb cc"));

    const Header read = ac::com::someip::read_header(out.data());
    EXPECT_EQ(read.service_id, 0x1234);
    EXPECT_EQ(read.method_id, 0x8005);
    EXPECT_EQ(read.length, 11U);
    EXPECT_EQ(read.client_id, 0x0101);
    EXPECT_EQ(read.session_id, 0x0203);
    EXPECT_EQ(read.protocol_version, 1);
    EXPECT_EQ(read.interface_version, 7);
    EXPECT_EQ(read.message_type, 2);
    EXPECT_EQ(read.return_code, 0);

    Bytes built;
    // Message_type::notification gives the same byte, 0x02, as the header set by hand.
    const Header made =
        ac::com::someip::make_header(0x1234, 0x8005, ac::com::someip::Message_type::notification, 0x07, 0x0101, 0x0203);
    ac::com::someip::append_message(built, made, payload.data(), payload.size());
    EXPECT_EQ(built, out) << "the builder sets the same fields";
}

TEST(SomeipMessageTest, DatagramHoldsMessagesBackToBack) {
    // The first message has length 9, which is its eight header bytes and one payload byte ff. The
    // second has length 8 and no payload.
    const Bytes datagram =
        Hex("00 01 00 02 00 00 00 09 00 00 00 01 01 01 00 00 ff"
            "00 03 80 04 00 00 00 08 00 00 00 02 01 01 02 00");
    const auto split = split_datagram(datagram.data(), datagram.size());
    EXPECT_EQ(split.error, nullptr);
    ASSERT_EQ(split.messages.size(), 2U);
    EXPECT_EQ(split.messages[0].header.method_id, 0x0002);
    ASSERT_EQ(split.messages[0].payload_size, 1U);
    EXPECT_EQ(split.messages[0].payload[0], 0xff);
    EXPECT_EQ(split.messages[1].header.method_id, 0x8004);
    EXPECT_EQ(split.messages[1].payload_size, 0U);
}

TEST(SomeipMessageTest, MalformedDatagramsKeepTheMessagesBeforeTheFault) {
    struct Case {
        const char* name;
        std::string hex;
        std::size_t messages;
        // Whether a full 16-byte header was read before the fault.
        bool header_read;
    };
    // A complete message with length 8 and an empty payload.
    const std::string good = "00 01 00 02 00 00 00 08 00 00 00 01 01 01 00 00";
    const std::vector<Case> cases = {
        {"one byte", "00", 0, false},
        {"fifteen bytes", "00 01 00 02 00 00 00 08 00 00 00 01 01 01 00", 0, false},
        {"length below 8", "00 01 00 02 00 00 00 07 00 00 00 01 01 01 00 00", 0, true},
        {"length zero", "00 01 00 02 00 00 00 00 00 00 00 01 01 01 00 00", 0, true},
        {"length one beyond", "00 01 00 02 00 00 00 09 00 00 00 01 01 01 00 00", 0, true},
        {"length 4 GiB", "00 01 00 02 ff ff ff ff 00 00 00 01 01 01 00 00 aa", 0, true},
        {"good then a cut header", good + " 00 01 00", 1, false},
        {"good then a long length", good + "00 01 00 02 00 00 01 00 00 00 00 01 01 01 00 00", 1, true},
    };
    // Each case keeps the messages counted in `messages` and still reports an error. A length
    // below 8 cannot cover the rest of the header. Lengths of 9 and 0xffffffff reach past the end
    // of the datagram.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes datagram = Hex(c.hex);
        const auto split = split_datagram(datagram.data(), datagram.size());
        EXPECT_NE(split.error, nullptr);
        EXPECT_EQ(split.messages.size(), c.messages);
        EXPECT_EQ(split.bad_header_read, c.header_read);
    }
}

TEST(SomeipMessageTest, ReturnCodesHaveTheProtocolsNames) {
    EXPECT_STREQ(ac::com::someip::return_code_name(0x00), "E_OK");
    EXPECT_STREQ(ac::com::someip::return_code_name(0x07), "E_WRONG_PROTOCOL_VERSION");
    EXPECT_STREQ(ac::com::someip::return_code_name(0x0A), "E_WRONG_MESSAGE_TYPE");
    // 0x0B and 0x40 both come out as E_RESERVED.
    EXPECT_STREQ(ac::com::someip::return_code_name(0x0B), "E_RESERVED");
    EXPECT_STREQ(ac::com::someip::return_code_name(0x22), "E_APPLICATION_ERROR");
    EXPECT_STREQ(ac::com::someip::return_code_name(0x40), "E_RESERVED");
}

}  // namespace
