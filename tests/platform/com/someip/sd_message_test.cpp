/*
 * Checks the SOME/IP service discovery codec. encode_sd turns an Sd_message of entries and options
 * into wire bytes. parse_sd reads them back and returns nullptr on success or a non-null result on
 * refusal. is_sd_header and check_sd_header judge the header that carries SD. Expected bytes are
 * spaced hex with bars between fields, turned into Bytes by Hex. Offer() builds by hand the
 * message that k_offer spells out, so both directions are checked against one layout.
 */
#include "com/someip/sd_message.h"

#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ac::com::someip::encode_sd;
using ac::com::someip::parse_sd;
using ac::com::someip::Sd_entry;
using ac::com::someip::Sd_message;
using ac::com::someip::Sd_option;
using zul::wire::Bytes;
using zul::wire::Hex;

// An OfferService of service 0x4001 instance 1, major 1, TTL 3, minor 0,
// with a UDP endpoint 127.0.0.1:30501; reboot and unicast flags set.
const char* const k_offer =
    "c0 00 00 00 | 00 00 00 10 |"
    "01 00 00 10 40 01 00 01 01 00 00 03 00 00 00 00 |"
    "00 00 00 0c | 00 09 04 00 7f 00 00 01 00 11 77 25";

// Sets fields directly: count_1 of 1, with the index fields left as constructed, ties the entry to
// the one option pushed below, as options_of confirms in the read-back test.
Sd_message Offer() {
    Sd_message message;
    message.reboot = true;
    message.unicast = true;
    Sd_entry entry;
    entry.type = 0x01;
    entry.count_1 = 1;
    entry.service_id = 0x4001;
    entry.instance_id = 0x0001;
    entry.major_version = 1;
    entry.ttl = 3;
    message.entries.push_back(entry);
    Sd_option option;
    option.type = 0x04;
    option.address = {127, 0, 0, 1};
    option.protocol = 0x11;
    option.port = 30501;
    message.options.push_back(option);
    return message;
}

TEST(SdMessageTest, OfferIsWrittenAsTheProtocolLaysItOut) {
    EXPECT_EQ(encode_sd(Offer()), Hex(k_offer));
}

TEST(SdMessageTest, BuiltEntriesAreWrittenAsTheProtocolLaysThemOut) {
    namespace sip = ac::com::someip;
    Sd_message offer;
    offer.reboot = true;
    // add appends the option and points the entry at it, so count_1 is not set by hand. unicast is
    // never set here, yet the bytes equal k_offer with both flags, so an Sd_message starts with
    // unicast on.
    offer.add(sip::service_entry(sip::Entry_type::offer_service, 0x4001, 0x0001, 1, 0, 3), Offer().options[0]);
    EXPECT_EQ(encode_sd(offer), Hex(k_offer));

    Sd_message subscribe;
    // With unicast cleared and reboot left unset the flags byte is 00, and the TTL of 0xFFFFFF
    // shows as ff ff ff.
    subscribe.unicast = false;
    subscribe.entries.push_back(
        sip::eventgroup_entry(sip::Entry_type::subscribe_eventgroup, 0x4001, 0x0002, 1, 0xFFFFFF, 0x0010));
    EXPECT_EQ(encode_sd(subscribe),
              Hex("00 00 00 00 | 00 00 00 10 | 06 00 00 00 40 01 00 02 01 ff ff ff 00 00 00 10 | 00 00 00 00"));
}

TEST(SdMessageTest, EntriesAndOptionsReadBack) {
    const Bytes bytes = Hex(std::string(k_offer));
    Sd_message message;
    // ASSERT stops the test on refusal, so the fields below are never read from a half-filled
    // message.
    ASSERT_EQ(parse_sd(bytes.data(), bytes.size(), message), nullptr);
    EXPECT_TRUE(message.reboot);
    EXPECT_TRUE(message.unicast);
    ASSERT_EQ(message.entries.size(), 1U);
    EXPECT_EQ(message.entries[0].service_id, 0x4001);
    EXPECT_EQ(message.entries[0].ttl, 3U);
    // options_of resolves the entry's option runs to handles into message.options, so the endpoint
    // is reached through the entry, not by position.
    const auto options = message.options_of(message.entries[0]);
    ASSERT_EQ(options.size(), 1U);
    EXPECT_EQ(options[0]->port, 30501);
    EXPECT_EQ(options[0]->address[0], 127);
}

TEST(SdMessageTest, EventgroupEntryCarriesCounterAndEventgroup) {
    Sd_message message;
    Sd_entry entry;
    entry.type = 0x06;
    entry.service_id = 0x4001;
    entry.instance_id = 0x0002;
    entry.major_version = 1;
    entry.ttl = 0xFFFFFF;
    entry.counter = 3;
    entry.eventgroup_id = 0x0010;
    message.entries.push_back(entry);
    // Only reboot is cleared and unicast keeps its default, so the flags byte reads 40 where
    // k_offer has c0. The round trip shows counter and eventgroup_id travel in the entry's last
    // four bytes, 00 03 00 10.
    message.reboot = false;
    const Bytes bytes = encode_sd(message);
    EXPECT_EQ(bytes, Hex("40 00 00 00 | 00 00 00 10 | 06 00 00 00 40 01 00 02 01 ff ff ff 00 03 00 10 | 00 00 00 00"));
    Sd_message read;
    ASSERT_EQ(parse_sd(bytes.data(), bytes.size(), read), nullptr);
    EXPECT_EQ(read.entries[0].counter, 3);
    EXPECT_EQ(read.entries[0].eventgroup_id, 0x0010);
    EXPECT_FALSE(read.reboot);
}

TEST(SdMessageTest, OptionsOfOtherKindsAreSkipped) {
    // A configuration option (type 0x01, 5 bytes) before the endpoint.
    const Bytes bytes =
        Hex("c0 00 00 00 | 00 00 00 10 | 01 01 00 10 40 01 00 01 01 00 00 03 00 00 00 00 |"
            "00 00 00 14 | 00 05 01 00 03 61 3d 62 | 00 09 04 00 7f 00 00 01 00 11 77 25");
    Sd_message message;
    ASSERT_EQ(parse_sd(bytes.data(), bytes.size(), message), nullptr);
    // Both options are kept in order, the configuration one included. options_of still yields the
    // endpoint, so the entry's index selects the second option rather than the first.
    ASSERT_EQ(message.options.size(), 2U);
    EXPECT_FALSE(message.options[0].is_ipv4_address_option());
    EXPECT_EQ(message.options_of(message.entries[0]).front()->port, 30501);
}

TEST(SdMessageTest, MalformedMessagesAreRefusedWhole) {
    struct Case {
        const char* name;
        const char* hex;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"flags only", "c0 00 00"},
        {"no entries length", "c0 00 00 00 00 00"},
        {"entries length not a multiple of 16",
         "c0 00 00 00 00 00 00 0f"
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"entries beyond the message", "c0 00 00 00 00 00 00 20 01 00 00 10 40 01 00 01 01 00 00 03 00 00 00 00"},
        {"entries length 4 GiB", "c0 00 00 00 ff ff ff f0 00 00 00 00"},
        {"options length missing", "c0 00 00 00 00 00 00 10 01 00 00 10 40 01 00 01 01 00 00 03 00 00 00 00"},
        {"options beyond the message", "c0 00 00 00 00 00 00 00 00 00 00 0c 00 09 04 00 7f 00 00 01"},
        {"bytes after the options", "c0 00 00 00 00 00 00 00 00 00 00 00 ff"},
        {"option header cut", "c0 00 00 00 00 00 00 00 00 00 00 02 00 09"},
        {"option length beyond the array", "c0 00 00 00 00 00 00 00 00 00 00 05 00 09 04 00 7f"},
        {"IPv4 option of length 8", "c0 00 00 00 00 00 00 00 00 00 00 0b 00 08 04 00 7f 00 00 01 00 11 77"},
        {"entry references a missing option",
         "c0 00 00 00 00 00 00 10 01 00 00 10 40 01 00 01 01 00 00 03 00 00 00 00 00 00 00 00"},
        {"second run beyond the options",
         "c0 00 00 00 00 00 00 10 01 00 01 11 40 01 00 01 01 00 00 03 00 00 00 00"
         "00 00 00 0c 00 09 04 00 7f 00 00 01 00 11 77 25"},
        {"index past the options",
         "c0 00 00 00 00 00 00 10 01 05 00 10 40 01 00 01 01 00 00 03 00 00 00 00"
         "00 00 00 0c 00 09 04 00 7f 00 00 01 00 11 77 25"},
    };
    // Each case makes a length or index disagree with the buffer. Only a non-null return is
    // checked, so what a refused parse leaves in message is not pinned down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Hex(c.hex);
        Sd_message message;
        EXPECT_NE(parse_sd(bytes.data(), bytes.size(), message), nullptr);
    }
}

// The base header passes both checks with protocol_version and return_code as constructed.
TEST(SdMessageTest, SdHeaderMustBeANotificationOfVersionOne) {
    ac::com::someip::Header header;
    header.service_id = 0xFFFF;
    header.method_id = 0x8100;
    header.interface_version = 1;
    header.message_type = 0x02;
    EXPECT_TRUE(ac::com::someip::is_sd_header(header));
    EXPECT_EQ(ac::com::someip::check_sd_header(header), nullptr);
    // Unary plus turns each captureless lambda into a plain function pointer, so all four share
    // one type in the braced list. Each changes one field, and that change alone must make the
    // check fail.
    for (auto change : {+[](ac::com::someip::Header& h) { h.protocol_version = 2; },
                        +[](ac::com::someip::Header& h) { h.interface_version = 2; },
                        +[](ac::com::someip::Header& h) { h.message_type = 0x00; },
                        +[](ac::com::someip::Header& h) { h.return_code = 1; }}) {
        auto changed = header;
        change(changed);
        EXPECT_NE(ac::com::someip::check_sd_header(changed), nullptr);
    }
}

}  // namespace
