/*
 * Tests the reader that assembles one message from a TCP stream. The caller writes the fixed-size
 * header into header() and calls begin to check the announced length. It then fills chunk() with
 * wanted() bytes and calls append until whole(), reads message(), and calls finish. Payload bytes
 * are charged to a Partial_message_budget shared by the readers built on it and come back on
 * finish, so one connection's unfinished message limits what others may hold. Failures return
 * false with text in the caller's error string.
 */
#include "com/someip/tcp_message_reader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace tcp_message_reader_test {

namespace sip = ac::com::someip;
using sip::Partial_message_budget;
using sip::Tcp_message_reader;

/// Puts a header announcing `payload` bytes into `reader`.
bool Begin(Tcp_message_reader& reader, std::size_t payload, std::string& error) {
    sip::Header header;
    header.service_id = 0x4001;
    sip::Bytes bytes;
    const sip::Bytes body(payload, 0x5A);
    // Only the first k_header_size serialized bytes are copied into the reader, so it learns the
    // length from the header; the payload itself is supplied later by Feed.
    sip::append_message(bytes, header, body.data(), body.size());
    std::copy_n(bytes.begin(), sip::k_header_size, reader.header().begin());
    return reader.begin(error);
}

/// Feeds the payload chunk by chunk as the reader asks for it; false when it refuses.
bool Feed(Tcp_message_reader& reader, std::string& error) {
    while (!reader.whole()) {
        // The reader picks the size of each piece; the loop stops when the message is whole or at
        // the first refused append, leaving the error set.
        const std::size_t size = reader.wanted();
        std::fill_n(reader.chunk(), size, std::uint8_t{0x5A});
        if (!reader.append(size, error)) {
            return false;
        }
    }
    return true;
}

TEST(TcpMessageReaderTest, AMessageIsReadInChunksAndItsBytesGoBackToTheBudget) {
    Partial_message_budget budget(1 << 20);
    Tcp_message_reader reader(budget, 1 << 20);
    std::string error;
    ASSERT_TRUE(Begin(reader, 40000, error)) << error;
    EXPECT_EQ(reader.wanted(), Tcp_message_reader::k_chunk);
    ASSERT_TRUE(Feed(reader, error)) << error;
    const sip::Message_view message = reader.message();
    EXPECT_EQ(message.header.service_id, 0x4001);
    EXPECT_EQ(message.payload_size, 40000U);
    EXPECT_EQ(message.payload[39999], 0x5A);
    // While the message is held, the budget counts at least its 40000 payload bytes; finish
    // returns all of them, so held drops to zero.
    EXPECT_GE(budget.held(), 40000U);
    reader.finish();
    EXPECT_EQ(budget.held(), 0U);

    // The same reader takes a new message after finish.
    ASSERT_TRUE(Begin(reader, 0, error)) << "an empty payload is whole at once";
    EXPECT_TRUE(reader.whole());
}

TEST(TcpMessageReaderTest, ALengthBeyondTheLargestMessageEndsTheStream) {
    struct Case {
        std::size_t payload;
        bool followed;
    };
    // With a 100-byte largest message, a payload of 100 minus the header size makes exactly 100
    // bytes and passes; one byte more makes 101 and begin fails with an error.
    for (const Case& c : {Case{100 - sip::k_header_size, true}, Case{100 - sip::k_header_size + 1, false}}) {
        Partial_message_budget budget(1000);
        Tcp_message_reader reader(budget, 100);
        std::string error;
        EXPECT_EQ(Begin(reader, c.payload, error), c.followed) << c.payload;
        EXPECT_EQ(error.empty(), c.followed) << error;
    }
    Partial_message_budget budget(1000);
    Tcp_message_reader reader(budget, 100);
    std::fill(reader.header().begin(), reader.header().end(), 0);  // length 0: below the 8 it always counts
    std::string error;
    EXPECT_FALSE(reader.begin(error));
    EXPECT_NE(error.find("beyond tcp_max_message_size"), std::string::npos) << error;
}

TEST(TcpMessageReaderTest, BegunMessagesOfAllConnectionsShareOneBudget) {
    Partial_message_budget budget(50000);
    Tcp_message_reader first(budget, 1 << 20);
    Tcp_message_reader second(budget, 1 << 20);
    std::string error;
    ASSERT_TRUE(Begin(first, 30000, error));
    ASSERT_TRUE(Feed(first, error)) << error;
    ASSERT_TRUE(Begin(second, 30000, error));
    // begin accepted the second message, so the budget is charged as the payload is appended:
    // 30000 held by the first plus the growing second passes 50000 partway through.
    EXPECT_FALSE(Feed(second, error)) << "the payload grows beyond what the first leaves";
    EXPECT_NE(error.find("over 50000 bytes"), std::string::npos) << error;
    // finish releases both the complete message and the refused one, after which the refused
    // reader can take 30000 bytes again.
    first.finish();
    second.finish();
    EXPECT_EQ(budget.held(), 0U);
    ASSERT_TRUE(Begin(second, 30000, error));
    EXPECT_TRUE(Feed(second, error)) << error;
}

}  // namespace tcp_message_reader_test
