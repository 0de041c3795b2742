/*
 * Tests plom::log::Logger. It covers the prefix each line gets, the mapping from ara::log levels
 * to Logger levels, and that messages are dropped before the logger is initialised. It also covers
 * filtering by threshold or force, byte-exact streaming of values and strings, and per-statement
 * rate limiting through ara::log::LineRate. test_support::InitTestLogger sets the threshold and
 * the force flag, and LogCapture collects the records written while it exists.
 */
#include "logger.h"

#include "ara/log/line_rate.h"
#include "support/log_capture.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using plom::log::Logger;
using plom::log::LogLevel;

TEST(LoggerPrefixTest, BuildsLevelBaseNameLineAndFunction) {
    struct Case {
        LogLevel level;
        std::string file;
        std::string prefix;
    };
    // The prefix has the form "[LEVEL][basename:line]<function> ". The base name follows the last
    // '/' or '\\', so "dir/" and "" give an empty name. kOff and values outside the enum print
    // DEFAULT.
    const Case cases[] = {
        {LogLevel::kInfo, "a/b/c.x", "[INFO][c.x:5]<f> "},
        {LogLevel::kInfo, "a/b\\c.x", "[INFO][c.x:5]<f> "},
        {LogLevel::kError, "c.x", "[ERROR][c.x:5]<f> "},
        {LogLevel::kFatal, "dir/", "[FATAL][:5]<f> "},
        {LogLevel::kWarn, "", "[WARN][:5]<f> "},
        {LogLevel::kDebug, "/x", "[DEBUG][x:5]<f> "},
        {LogLevel::kVerbose, "x", "[VERBOSE][x:5]<f> "},
        {LogLevel::kOff, "x", "[DEFAULT][x:5]<f> "},
        {static_cast<LogLevel>(7), "x", "[DEFAULT][x:5]<f> "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Logger::LogPrefix(c.level, c.file, 5, "f"), c.prefix);
    }
}

TEST(LoggerConvertTest, MapsLevelsAboveVerboseToFatal) {
    EXPECT_EQ(plom::log::ConvertToPlomLogLevel(ara::log::LogLevel::kOff), LogLevel::kOff);
    EXPECT_EQ(plom::log::ConvertToPlomLogLevel(ara::log::LogLevel::kVerbose), LogLevel::kVerbose);
    // Any raw value above kVerbose, such as 7 or 255, maps to kFatal.
    EXPECT_EQ(plom::log::ConvertToPlomLogLevel(static_cast<ara::log::LogLevel>(7)), LogLevel::kFatal);
    EXPECT_EQ(plom::log::ConvertToPlomLogLevel(static_cast<ara::log::LogLevel>(255)), LogLevel::kFatal);
}

TEST(LoggerDeathTest, DropsMessagesBeforeInit) {
    // A fresh process: the logger of this one may already be initialised.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test_support::LogCapture capture;
            PLOM_LOG(LogLevel::kFatal) << "early";
            std::exit(capture.Records().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

struct ThresholdCase {
    ara::log::LogLevel threshold;
    bool force;
    LogLevel message;
    bool written;
    ara::log::LogLevel platform_level;
};

class LoggerThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(LoggerThresholdTest, WritesByThresholdOrForce) {
    const auto& c = GetParam();
    test_support::InitTestLogger(c.threshold, c.force);
    test_support::LogCapture capture;
    // A message that is not written does not even compute its parts.
    int evaluated = 0;
    auto part = [&evaluated] {
        ++evaluated;
        return 42;
    };
    PLOM_LOG(c.message) << "text " << part();
    // part() is called only when the message is written, so PLOM_LOG must skip the whole stream
    // expression for a message it drops.
    EXPECT_EQ(evaluated, c.written ? 1 : 0);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), c.written ? 1u : 0u);
    if (c.written) {
        EXPECT_EQ(records[0].level, c.platform_level);
        EXPECT_EQ(records[0].context_id, "Adapter");
        EXPECT_NE(records[0].text.find("> text 42"), std::string::npos);
    }
}

// Each row gives the threshold, the force flag, the message level, whether the message is written,
// and the platform level it is written at. A forced message below the threshold is written at
// kFatal. A kOff message under a kVerbose threshold is also written, at kFatal.
INSTANTIATE_TEST_SUITE_P(
    Levels, LoggerThresholdTest,
    ::testing::Values(
        ThresholdCase{ara::log::LogLevel::kInfo, false, LogLevel::kInfo, true, ara::log::LogLevel::kInfo},
        ThresholdCase{ara::log::LogLevel::kInfo, false, LogLevel::kDebug, false, {}},
        ThresholdCase{ara::log::LogLevel::kInfo, true, LogLevel::kDebug, true, ara::log::LogLevel::kFatal},
        ThresholdCase{ara::log::LogLevel::kOff, false, LogLevel::kFatal, false, {}},
        ThresholdCase{ara::log::LogLevel::kOff, true, LogLevel::kVerbose, true, ara::log::LogLevel::kFatal},
        ThresholdCase{ara::log::LogLevel::kVerbose, false, LogLevel::kOff, true, ara::log::LogLevel::kFatal},
        ThresholdCase{ara::log::LogLevel::kVerbose, false, LogLevel::kError, true, ara::log::LogLevel::kError}));

TEST(LoggerSessionTest, StreamsValueTypesAndStringsWithEveryByte) {
    test_support::InitTestLogger();
    test_support::LogCapture capture;
    int object = 0;
    // PrintData keeps the embedded NUL. The expected value is built with length 30 so that the
    // comparison includes the '\0'. The pointer is checked only for its "0x" start, since its
    // value changes from run to run.
    PLOM_LOG(LogLevel::kInfo) << plom::diag::PrintData({0x41, 0x00, 0x42}) << "|" << static_cast<unsigned short>(7)
                              << "|" << 18446744073709551615UL << "|" << -3L << "|" << &object;
    const auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The body is the text after the first "> ", that is, after the prefix.
    std::string const body = texts[0].substr(texts[0].find("> ") + 2);
    EXPECT_EQ(body.substr(0, body.rfind('|') + 1), std::string("A\0B|7|18446744073709551615|-3|", 30));
    EXPECT_EQ(body.substr(body.rfind('|') + 1, 2), "0x");
}

TEST(LoggerSessionTest, StreamsMutableCharacterPointersAsText) {
    test_support::InitTestLogger();
    test_support::LogCapture capture;
    char text[] = "abc";
    char* mutable_text = text;
    // A non-const char* must be streamed as text, not as a pointer value.
    PLOM_LOG(LogLevel::kInfo) << mutable_text << "|" << std::strerror(ENOENT);
    const auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(texts[0].find("> ") + 2), std::string("abc|") + std::strerror(ENOENT));
}

TEST(LoggerSessionTest, MessageWithNothingStreamedIsNotEmitted) {
    test_support::InitTestLogger(ara::log::LogLevel::kInfo);
    test_support::LogCapture capture;
    { auto session = Logger::Instance().Log(LogLevel::kDebug); }
    PLOM_LOG(LogLevel::kDebug) << "below";
    EXPECT_TRUE(capture.Records().empty());
}

// However often one statement runs, it writes a burst and then a few lines a
// second; before the next line that goes out, one note counts those left out.
TEST(LoggerRateTest, BoundsEachStatementAndCountsWhatItLeftOut) {
    test_support::InitTestLogger(ara::log::LogLevel::kInfo);
    test_support::LogCapture capture;
    auto flood = [](std::size_t lines) {
        for (std::size_t i = 0; i < lines; ++i) {
            PLOM_LOG(LogLevel::kInfo) << "line " << i;
        }
    };
    flood(1000);
    PLOM_LOG(LogLevel::kInfo) << "another statement";
    auto texts = capture.Texts();
    // At least the burst of the flood plus the other statement must go out, but fewer than half of
    // the 1000 lines.
    ASSERT_GE(texts.size(), ara::log::LineRate::kBurst + 1);
    EXPECT_LT(texts.size(), 1000u / 2);
    EXPECT_NE(texts.back().find("> another statement"), std::string::npos);
    // The text of each line that went out is as written.
    EXPECT_NE(texts[0].find("]<operator()> line 0"), std::string::npos);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> after;
    // Single lines are written until the rate lets one out again. The 10-second deadline bounds
    // this loop.
    while (after.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        capture.Clear();
        flood(1);
        after = capture.Texts();
    }
    ASSERT_EQ(after.size(), 2u);
    const std::string prefix = texts[0].substr(0, texts[0].find("> ") + 2);
    // The first line to go out after the pause is the suppression note, with the same prefix. Its
    // last word is the count of lines left out, which must be more than 500.
    EXPECT_EQ(after[0].rfind(prefix + "suppressed_all_peers: ", 0), 0u) << after[0];
    EXPECT_GT(std::stoul(after[0].substr(after[0].rfind(' ') + 1)), 1000u / 2);
    // The line that was let out follows the note unchanged.
    EXPECT_EQ(after[1], prefix + "line 0");
}

// A test that captures the log sees its own lines whatever the tests before it
// wrote: the rates are the process's, and a statement spent by an earlier test
// (or an earlier case of a table) would leave them out.
TEST(LoggerRateTest, ACaptureStartsFromFreshRates) {
    test_support::InitTestLogger(ara::log::LogLevel::kInfo);
    auto once = [] { PLOM_LOG(LogLevel::kInfo) << "a line"; };
    for (std::size_t i = 0; i < 2 * ara::log::LineRate::kBurst; ++i) {
        once();
    }
    // The burst is spent before the capture starts. The capture must reset the rates so that this
    // next line is written.
    test_support::LogCapture capture;
    once();
    EXPECT_EQ(capture.Texts().size(), 1u);
}

TEST(PrintDataTest, KeepsEveryByteAsIs) {
    // All 3 bytes are kept, including the NUL in the middle.
    std::string const data = plom::diag::PrintData({0x41, 0x00, 0x42});
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[1], '\0');
}

}  // namespace
