/*
 * Tests the ara::log front end. test_support::LogCapture collects what is emitted, so each test
 * can compare records by text, level and context id. The tests cover escaping of console lines,
 * the global level set by InitLogging, trimming of DLT ids, and when a LogStream emits: on Flush,
 * or when it goes if it was never flushed.
 */
#include "ara/log/logging.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using ara::log::ConsoleLine;

TEST(ConsoleLineTest, KeepsEveryMessageOnOneLine) {
    struct Case {
        std::string text;
        std::string line;
    };
    // Control bytes become \xNN with lower-case hex, and a backslash is doubled, so no message can
    // break the line or pass for an escape. DEL (0x7f) is escaped, but the byte 0xff is copied as
    // it is. The zero-byte text is built with an explicit length of 9 so the NUL stays in it.
    const Case cases[] = {
        {"plain text", "plain text"},     {"two\nlines", "two\\x0alines"},
        {"cr\rtab\t", "cr\\x0dtab\\x09"}, {std::string("zero\0byte", 9), "zero\\x00byte"},
        {"back\\slash", "back\\\\slash"}, {"\x7f\xff", "\\x7f\xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleLine(c.text), c.line);
    }
}

// The level given to InitLogging holds for every context, the default stream
// included.
TEST(LogLevelTest, MessagesLessSevereThanTheLevelAreDroppedInEveryContext) {
    test_support::LogCapture capture;
    ara::log::InitLogging("TEST", "test", ara::log::LogLevel::kWarn, ara::log::LogMode::kFile, "");
    ara::log::LogInfo() << "info on the default stream";
    ara::log::Logger& logger = ara::log::CreateLogger("Lvl", "context");
    logger.Emit(ara::log::LogLevel::kDebug, "debug");
    logger.Emit(ara::log::LogLevel::kWarn, "warn");
    logger.Emit(ara::log::LogLevel::kFatal, "fatal");
    // Puts the level back to kVerbose so the kWarn threshold, which holds for every context, does
    // not filter the tests that run after this one in the program.
    ara::log::InitLogging("TEST", "test", ara::log::LogLevel::kVerbose, ara::log::LogMode::kFile, "");
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"warn", "fatal"}));
}

TEST(DltIdTest, KeepsTheFirstFourCharacters) {
    // Only the first four characters are kept; shorter ids such as "ab" pass unchanged.
    EXPECT_EQ(ara::log::DltId("ZUL__OBRA1_Sys_Rudureve_01"), "ZUL_");
    EXPECT_EQ(ara::log::DltId("Adapter"), "Adap");
    EXPECT_EQ(ara::log::DltId("ab"), "ab");
}

TEST(LogStreamTest, FormatsPartsAndEmitsOnlyWhenFlushed) {
    test_support::LogCapture capture;
    ara::log::InitLogging("TEST", "test", ara::log::LogLevel::kVerbose, ara::log::LogMode::kFile, "");
    ara::log::Logger& logger = ara::log::CreateLogger("Ctx", "context");
    // A second CreateLogger with the same id returns the same Logger, whatever description it is
    // given.
    EXPECT_EQ(&logger, &ara::log::CreateLogger("Ctx", "again"));
    {
        ara::log::LogStream stream(ara::log::LogLevel::kWarn, logger);
        // Signed and unsigned integers print as decimals; LogHex64 prints 0x and 16 zero-padded
        // hex digits, so 0xab becomes 0x00000000000000ab.
        stream << "n=" << std::int32_t{-5} << " u=" << std::uint16_t{65535} << " h=" << ara::log::LogHex64{0xab};
        stream.Flush();
        // After Flush the stream emits no more: the single record shows that "dropped" was never
        // sent and that the flushed stream does not emit again when it goes.
        stream << "dropped";
    }
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "n=-5 u=65535 h=0x00000000000000ab");
    EXPECT_EQ(records[0].level, ara::log::LogLevel::kWarn);
    EXPECT_EQ(records[0].context_id, "Ctx");
}

// The default stream emits its one message at info level when it goes,
// also after being moved, and only once.
TEST(LogStreamTest, DefaultInfoStreamEmitsOnceWhenItGoes) {
    test_support::LogCapture capture;
    ara::log::InitLogging("TEST", "test", ara::log::LogLevel::kVerbose, ara::log::LogMode::kFile, "");
    ara::log::LogInfo() << "first " << std::uint8_t{1};
    {
        ara::log::LogStream stream = ara::log::LogInfo();
        stream << "second";
        // The moved-from stream must stay silent when it goes; only moved emits, once its block
        // ends, so the count is still 1 here.
        ara::log::LogStream moved(std::move(stream));
        moved << " moved";
        EXPECT_EQ(capture.Records().size(), 1u);
    }
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "first 1");
    EXPECT_EQ(records[1].text, "second moved");
    for (const auto& record : records) {
        EXPECT_EQ(record.level, ara::log::LogLevel::kInfo);
        EXPECT_EQ(record.context_id, "DFLT");
    }
}

}  // namespace
